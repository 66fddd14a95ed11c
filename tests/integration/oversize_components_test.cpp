// Pages whose components have addresses of a megabyte, among ordinary pages,
// on the road of the real fetcher and localiser (the test acting as Velto)
// and with Velto itself supervising: every page comes back, the two hostile
// ones with the reason of what was left out or cut, and no queue file ever
// holds an entry stored in parts (half-written entries that no reader takes
// and no erase removes).
#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "channel/dc_bounds.h"
#include "tests/integration/fetcher_harness.h"
#include "tests/integration/http_server.h"
#include "tests/integration/velto_harness.h"
#include "tests/support/queue_waiting.h"

namespace velto::testing {
namespace {

constexpr int kPages = 6;
constexpr std::size_t kHugeUrl = 1 << 20;
// Generous bounds for a loaded 2-core machine; the outcome is what counts.
constexpr int kWaitMs = 120000;

// Page 2 names an image whose src never closes; page 3 one whose closed src
// is a megabyte long; every other page names one ordinary image.
HttpServer::Reply Site(const HttpServer::Request& req, HttpServer&) {
  HttpServer::Reply r;
  if (req.path.rfind("/img/", 0) == 0 || req.path == "/x.png") {
    r.headers.push_back({"Content-Type", "image/png"});
    r.body = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(32, 'x');
    return r;
  }
  r.headers.push_back({"Content-Type", "text/html"});
  if (req.path == "/p2.htm") {
    r.body = "<html><body><p>two</p><img src=\"/x.png" + std::string(kHugeUrl, 'a');
  } else if (req.path == "/p3.htm") {
    r.body = "<html><body><p>three</p><img src=\"/" + std::string(kHugeUrl, 'b') + ".png\"></body></html>";
  } else {
    r.body = "<html><body><p>page " + req.path + "</p><img src=\"/img" + req.path + ".png\"></body></html>";
  }
  return r;
}

std::string PagePath(int i) { return "/p" + std::to_string(i) + ".htm"; }

// The queue files of the param folder (with their side files) that hold a
// line of an entry stored in parts; empty when there is none.
std::string FilesWithPartEntries(const std::string& param_dir) {
  std::string found;
  std::error_code ec;
  for (const auto& f : std::filesystem::directory_iterator(param_dir, ec)) {
    const std::string name = f.path().filename().string();
    if (!name.starts_with("DC_") || !f.is_regular_file()) continue;
    std::ifstream in(f.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (text.str().find(kIniSplitPrefix) != std::string::npos) found += name + " ";
  }
  return found;
}

class OversizeComponents : public ::testing::Test {
 protected:
  FetcherHarness h;
  std::string result_queue = h.ParamPath("DC_locl2velto.ini");
  std::string param_dir = h.prefix().drive_c() + "/Velto Data/param";

  std::vector<DCReqRec> Records() const {
    std::vector<DCReqRec> out;
    for (const auto& e : h.Entries(result_queue)) out.push_back(DC_TextToRec(e.text));
    return out;
  }
  static DCReqOpts PageOpts() { return FetcherHarness::LocalisedPageOpts(); }
};

TEST_F(OversizeComponents, EveryPageComesBackAndTheHostileOnesSayWhatWasLeftOut) {
  HttpServer server(Site);
  h.Start();
  h.StartLocaliser();
  for (int i = 1; i <= kPages; ++i) {
    h.Request(i, server.Url(PagePath(i)), h.OutFile("p" + std::to_string(i) + ".htm"), PageOpts());
  }
  std::map<std::int32_t, DCReqRec> pages;
  const bool all = h.WaitFor(
      [&] {
        pages.clear();
        for (const DCReqRec& r : Records()) {
          if (r.ReqId >= 1 && r.ReqId <= kPages) pages[r.ReqId] = r;
        }
        return pages.size() == kPages;
      },
      kWaitMs);
  ASSERT_TRUE(all) << pages.size() << " of " << kPages << " pages came back";

  for (int i = 1; i <= kPages; ++i) {
    SCOPED_TRACE(PagePath(i));
    const DCReqRec& r = pages[i];
    const std::string file = "C:\\Velto Data\\pages\\p" + std::to_string(i) + ".htm";
    EXPECT_TRUE(r.State.FollowUp & kDCFollowFinished);
    EXPECT_EQ(r.LastEvent, kDCEventComplete);
    EXPECT_TRUE(r.State.FollowUp & kDCFollowLocalised);
    EXPECT_TRUE(h.prefix().Exists(file));
    // The download goes once its entry is finished.
    EXPECT_TRUE(h.WaitFor([&] { return !h.prefix().Exists(file + ".###"); }, kWaitMs));
    const bool hostile = i == 2 || i == 3;
    // The hostile pages say why their image is not asked for.
    EXPECT_EQ(r.State.ExtraInfo.find("too long") != std::string::npos, hostile) << r.State.ExtraInfo;
  }
  // The ordinary pages' images are asked for; nothing posted names an
  // address beyond what the fetcher fetches, and every record fits.
  std::set<std::string> asked;
  for (const auto& e : h.Entries(result_queue)) {
    EXPECT_LE(DC_StoredSize(e.text), kDCResultMaxStored);
    const DCReqRec r = DC_TextToRec(e.text);
    EXPECT_LE(r.URL.size(), kDCMaxUrlChars);
    if (r.ReqId == -1) asked.insert(r.URL);
  }
  for (int i : {1, 4, 5, 6}) EXPECT_EQ(asked.count(server.Url("/img" + PagePath(i) + ".png")), 1U) << i;
  EXPECT_EQ(asked.size(), 4U);
  // The input queue is worked off, and no queue file holds a part entry.
  EXPECT_TRUE(h.WaitFor([&] { return h.Entries(h.ReplyQueue()).empty(); }, kWaitMs));
  EXPECT_EQ(FilesWithPartEntries(param_dir), "");
}

#ifdef VELTO_VELTO_EXE
// The same pages as a set that Velto loads and fetches with its own fetcher
// and localiser.
TEST(OversizeComponentsWithVelto, EveryPageOfTheSetIsFetchedAndLocalisedAndTheQueuesStayWhole) {
  HttpServer server(Site);
  VeltoHarness h;
  std::string text = "[Main]\r\nEN=True\r\nEP=True\r\nEM=True\r\nAbsURLs=";
  for (int i = 1; i <= kPages; ++i) text += (i > 1 ? "|" : "") + std::to_string(i);
  text += "\r\nMaxNo=" + std::to_string(kPages) + "\r\n";
  for (int i = 1; i <= kPages; ++i) {
    text += "[" + std::to_string(i) + "]\r\nAbsURLs=" + server.Url(PagePath(i)) + "\r\nLnkTxts=p" + std::to_string(i) +
            "\r\n";
  }
  h.prefix().MakeDir("C:\\Velto Data\\req");
  h.prefix().MakeDir("C:\\Velto Data\\pages");
  h.prefix().WriteFile("C:\\Velto Data\\req\\pages.ini", text);
  h.prefix().WriteFile("C:\\Velto Data\\param\\HoardSets.ini",
                       "[Main]\r\nMaxSetNo=1\r\nSetsLdd=1\r\n[1]\r\nDisplayInx=0|0|0|0|0\r\nCDSSelInx=2|3\r\n"
                       "SrcPAFNs4Hoardix=C:\\Velto Data\\req\\pages.ini\r\n");
  INI_PutV("Main", "StartupSelSets", "False", VeltoHarness::Param("Hoardix.ini"), 0);
  const std::string data = h.prefix().drive_c() + "/Velto Data";
  auto page_file = [&](int i) {
    std::error_code ec;
    for (const auto& dir : std::filesystem::directory_iterator(data + "/pages", ec)) {
      const auto path = dir.path() / ("p" + std::to_string(i) + ".htm");
      if (dir.is_directory() && std::filesystem::exists(path)) return path.string();
    }
    return std::string();
  };
  auto worked_off = [] {
    for (const char* q : {"DC_ReqURL.ini", "DC_get2locl.ini", "DC_locl2velto.ini"}) {
      if (QueueEntriesUnfinished(VeltoHarness::Param(q), kDCReqChannel) != 0) return false;
    }
    return true;
  };

  const pid_t velto = h.Start();
  ASSERT_TRUE(h.WaitUp()) << h.Stderr(velto);
  const bool done = VeltoHarness::WaitFor(
      [&] {
        for (int i = 1; i <= kPages; ++i) {
          if (page_file(i).empty()) return false;
        }
        return server.Count("/img/p6.htm.png") > 0 && worked_off();
      },
      kWaitMs);
  std::string missing;
  for (int i = 1; i <= kPages; ++i) missing += page_file(i).empty() ? PagePath(i) + " " : "";
  ASSERT_TRUE(done) << "pages missing: " << missing << h.Stderr(velto);
  for (int i = 1; i <= kPages; ++i) {
    SCOPED_TRACE(PagePath(i));
    EXPECT_FALSE(std::filesystem::exists(page_file(i) + ".###"));
    std::ifstream in(page_file(i), std::ios::binary);
    std::stringstream body;
    body << in.rdbuf();
    EXPECT_NE(body.str().find(i == 2 ? "two" : i == 3 ? "three" : "page"), std::string::npos);
  }
  // The ordinary pages' images were fetched.
  for (int i : {1, 4, 5, 6}) EXPECT_GE(server.Count("/img" + PagePath(i) + ".png"), 1) << i;
  EXPECT_EQ(FilesWithPartEntries(data + "/param"), "");
  ::kill(velto, SIGTERM);
  EXPECT_EQ(VeltoHarness::WaitExit(velto), 0) << h.Stderr(velto);
}
#endif

}  // namespace
}  // namespace velto::testing
