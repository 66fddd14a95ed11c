// Downloads that are not HTML on the whole result road, with the shipped
// request-queue settings: a PDF, a ZIP and a PNG fetched by the real page
// fetcher and passed through the real localiser are kept byte for byte as
// the server sent them, while the HTML page beside them is localised.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/sets/road/set_road_fixture.h"

namespace velto::testing {
namespace {

namespace fs = std::filesystem;

// Small files of each kind; each holds markup a localiser could mistake for
// links, so a file taken for HTML would change.
const std::string kPdf = std::string("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj <</Type /Catalog>> endobj\n", 47) +
                         "<a href=\"http://x.test/\">x</a>\n%%EOF\n";
const std::string kZip = std::string("PK\x03\x04\x14\x00\x00\x00\x00\x00", 10) + "<img src=\"a.png\">" +
                         std::string("\x00\x01\x02\xFF", 4) + "PK\x05\x06" + std::string(18, '\0');
const std::string kPng = std::string("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR", 16) + "<a href=\"b.htm\">" +
                         std::string(32, '\x7F');

HttpServer::Reply Site(const HttpServer::Request& req, HttpServer&) {
  HttpServer::Reply r;
  if (req.path == "/doc.pdf") {
    r.headers.push_back({"Content-Type", "application/pdf"});
    r.body = kPdf;
  } else if (req.path == "/files.zip") {
    r.headers.push_back({"Content-Type", "application/zip"});
    r.body = kZip;
  } else if (req.path == "/pic.png") {
    r.headers.push_back({"Content-Type", "image/png"});
    r.body = kPng;
  } else {
    r.headers.push_back({"Content-Type", "text/html; charset=utf-8"});
    r.body = "<html><body><a href=\"/doc.pdf\">doc</a></body></html>";
  }
  return r;
}

// Every file below `folder` whose bytes hold `body`.
std::vector<std::string> Holding(const std::string& folder, const std::string& body) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.find(body) != std::string::npos) out.push_back(e.path().string());
  }
  return out;
}

std::string Read(const std::string& native) {
  std::ifstream in(native, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(SetRoadTest, PdfZipAndPngArriveByteForByteAndOnlyTheHtmlPageIsLocalised) {
  HttpServer server(Site);
  START_Main("");
  BlocksSetfrm& w = Window("S1", server, {"/doc.pdf", "/files.zip", "/pic.png", "/page.htm"});
  ASSERT_TRUE(platform::RunNestedUntil([&] { return !Waiting(""); }, kRoadWaitMs)) << ::testing::PrintToString(errors_);
  EXPECT_EQ(Listed(w, kColGreen), (Paths{"/doc.pdf", "/files.zip", "/pic.png", "/page.htm"}))
      << ::testing::PrintToString(Listed(w, kColRed));

  const std::string pages = prefix_.drive_c() + "/Velto Data/pages";
  for (const auto& [name, body] : {std::pair<std::string, std::string>{"pdf", kPdf}, {"zip", kZip}, {"png", kPng}}) {
    SCOPED_TRACE(name);
    const std::vector<std::string> files = Holding(pages, body);
    ASSERT_FALSE(files.empty());
    for (const std::string& f : files) EXPECT_EQ(Read(f), body) << f;
  }
  // The page itself went through the localiser: its copy is no longer the
  // server's text.
  const std::string html = "<html><body><a href=\"/doc.pdf\">doc</a></body></html>";
  EXPECT_TRUE(Holding(pages, html).empty());
}

}  // namespace
}  // namespace velto::testing
