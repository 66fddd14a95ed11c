// What the benchmarks that drive a real browser share: a temporary prefix
// folder (the C: drive of the run) removed at the end, the clock and the
// median of passes, and a page shown in one headless Chromium through the
// browser-access layer, as the program itself opens it.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bench/support/median.h"
#include "common/text/txt.h"
#include "runtime/paths.h"
#include "web/browser_host.h"
#include "web/ie_objs.h"

namespace velto::bench {

// A fresh folder under /tmp made the prefix of the run's Windows paths
// (C:\ is <root>/drive_c); the browser is stopped and the folder removed
// when it goes.
class TempPrefix {
 public:
  TempPrefix() {
    char folder[] = "/tmp/velto-bench-XXXXXX";
    if (!mkdtemp(folder)) return;
    root_ = folder;
    std::filesystem::create_directories(root_ + "/drive_c");
    runtime::SetPrefix(root_);
    TXT_InitConsts();
  }
  ~TempPrefix() {
    web::BrowserHost::Get().Stop();
    if (root_.empty()) return;
    runtime::SetPrefix("");
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  TempPrefix(const TempPrefix &) = delete;
  TempPrefix &operator=(const TempPrefix &) = delete;

  bool ok() const { return !root_.empty(); }
  // The native path of the prefix folder.
  const std::string &root() const { return root_; }

 private:
  std::string root_;
};

// Starts a headless Chromium showing `url` in a window of its own and waits
// until the page is loaded (two minutes at most); false, with a line on
// stderr, when the browser does not show it.
inline bool ShowHeadless(const std::string &url, web::BrowserRef &page_OUT) {
  web::BrowserLaunch launch;
  launch.headless = true;
  web::BrowserHost::Get().SetLaunch(launch);
  bool created = false;
  web::BrowserRef own, browser;
  if (!web::IE_OpenWindow(url, created, own, false, false, page_OUT, browser, "", -1, -1, -1, -1) ||
      !web::IE_WaitNotBusy(page_OUT, 0.2f, 120)) {
    std::fprintf(stderr, "the browser did not show %s\n", url.c_str());
    return false;
  }
  return true;
}

// A page of `links` links to example.com pages, `before_links` at the top
// of its body.
inline std::string LinkPage(int links, std::string_view before_links = {}) {
  std::string page = "<html><head><title>Links</title></head><body>" + std::string(before_links) + "\n";
  for (int i = 0; i < links; ++i) {
    page += "<p><a href=\"http://example.com/a/" + std::to_string(i) + ".htm\">link number " + std::to_string(i) +
            "</a></p>\n";
  }
  return page + "</body></html>\n";
}

}  // namespace velto::bench
