// A real headless Chromium behind Velto's browser access, for tests that
// drive live pages: made after the test has reset its event loop (a reset
// would drop the browser's channel), the browser stopped when it goes.
// WaitForPage pumps the event loop until the condition holds or a minute has
// passed, so a slow start on a loaded machine still passes.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/loop.h"
#include "tests/support/loop_wait.h"
#include "web/browser_host.h"
#include "web/ie_access.h"
#include "web/ie_objs.h"

namespace velto::testing {

inline bool WaitForPage(const std::function<bool()>& cond) { return WaitOnLoop(cond); }

class ChromiumPages {
 public:
  ChromiumPages() {
    web::BrowserLaunch launch;
    launch.headless = true;
    web::BrowserHost::Get().SetLaunch(launch);
    web::IE_SetAccess(nullptr);
  }
  ~ChromiumPages() { web::BrowserHost::Get().Stop(); }
  ChromiumPages(const ChromiumPages&) = delete;
  ChromiumPages& operator=(const ChromiumPages&) = delete;

  // A new browser window showing `url`, once it has loaded.
  web::BrowserRef Open(const std::string& url) {
    bool created = false;
    web::BrowserRef own, result, browser;
    EXPECT_TRUE(web::IE_OpenWindow(url, created, own, false, false, result, browser, "", -1, -1, -1, -1));
    EXPECT_TRUE(WaitForPage([&] { return web::IE_DocHref(result) == url && !web::IE_IsBusy(result, true); })) << url;
    return result;
  }
};

}  // namespace velto::testing
