// Capturing a page of 20,000 links into a page-info file (location, browser
// and document lines, form contents, selection, the page's HTML and its
// frames) beside a single DOM.getOuterHTML of the same page, in one headless
// Chromium in the same run. Each side runs five times; the best pass counts.
// Prints both times and their ratio. The prefix (profile, page, captures)
// is a temporary folder removed at the end.
//
// Usage: browse_capture_bench [links]   (default 20000)
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/support/browser_bench.h"
#include "browse/chkky_pages.h"
#include "runtime/paths.h"
#include "web/browser_host.h"

namespace {

using velto::bench::Seconds;
using velto::web::BrowserHost;
using velto::web::JsonValue;

}  // namespace

int main(int argc, char** argv) {
  const int links = argc > 1 ? std::max(1, atoi(argv[1])) : 20000;
  velto::bench::TempPrefix prefix;
  if (!prefix.ok()) return 1;
  const std::string root = prefix.root();
  std::filesystem::create_directories(root + "/drive_c/pages");
  const std::string page_path = root + "/drive_c/pages/links.htm";
  std::ofstream(page_path, std::ios::binary)
      << velto::bench::LinkPage(links, "<form action='/f'><input name='q' value='x'></form>");

  velto::web::BrowserRef page;
  if (!velto::bench::ShowHeadless("file://" + page_path, page)) return 1;

  velto::AcReqRec rec;
  rec.SaveMode = "c";
  rec.InfoFile = "C:\\pages\\capture.txt";
  rec.ReplaceFile = true;
  rec.WantFormContents = rec.WantSelection = rec.WantBrowserProps = rec.WantDocProps = true;
  rec.WantFrames = "True";
  double capture = 1e9, outer = 1e9;
  std::size_t capture_bytes = 0, outer_bytes = 0;
  for (int pass = 0; pass < 5; ++pass) {
    auto t0 = std::chrono::steady_clock::now();
    std::string files;
    velto::CHKKY_WritePageFile(rec, page, files);
    capture = std::min(capture, Seconds(t0));
    capture_bytes = std::filesystem::file_size(velto::runtime::ToNative(files));

    t0 = std::chrono::steady_clock::now();
    velto::web::PageCall doc = BrowserHost::Get().Call(page, "DOM.getDocument", JsonValue::MakeObject());
    JsonValue p = JsonValue::MakeObject();
    p.Set("nodeId", doc.result.Get("root").Get("nodeId"));
    velto::web::PageCall html = BrowserHost::Get().Call(page, "DOM.getOuterHTML", p);
    outer = std::min(outer, Seconds(t0));
    outer_bytes = html.result.Get("outerHTML").AsString().size();
  }
  std::printf("page: %d links, %zu bytes of HTML\n", links, outer_bytes);
  std::printf("capture (page-info file, %zu bytes): %.1f ms\n", capture_bytes, capture * 1000);
  std::printf("DOM.getOuterHTML:                  %.1f ms\n", outer * 1000);
  std::printf("ratio capture / getOuterHTML:      %.2f\n", capture / outer);
  return 0;
}
