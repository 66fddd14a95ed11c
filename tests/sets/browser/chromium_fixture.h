// The set window of the list tests with Velto's browser a real headless
// Chromium: each case starts the browser after the list fixture has set up
// its event loop (whose reset would drop the browser's channel) and ends it
// after. Skipped when Chromium is missing.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "pages/pg_show.h"
#include "platform/loop.h"
#include "runtime/clock.h"
#include "tests/sets/list_items_fixture.h"
#include "web/browser_host.h"
#include "web/ie_access.h"

namespace velto::testing {

// Generous: a loaded two-core machine starts and loads slowly.
inline constexpr std::int64_t kWaitMs = 60000;

using web::BrowserHost;
using web::BrowserRef;
using web::JsonValue;

// Each case starts the browser after the fixture has set up its event loop
// (whose reset would drop the browser's channel) and ends it after.
class InChromiumTest : public ListItemsTest {
 protected:
  void SetUp() override {
    if (::access(web::kBrowserProgram, X_OK) != 0) GTEST_SKIP() << "no Chromium at " << web::kBrowserProgram;
    ListItemsTest::SetUp();
    // The browser answers in real time.
    runtime::SetClock(nullptr);
    web::IE_SetAccess(nullptr);
    PG_ShowState().reset();
    web::BrowserLaunch launch;
    launch.headless = headless_;
    BrowserHost::Get().SetLaunch(launch);
    std::string reason;
    ASSERT_TRUE(BrowserHost::Get().EnsureStarted(reason)) << reason;
    // As root the start logs that the sandbox is off; that is no failure here.
    handler_errors_.clear();
  }
  void TearDown() override {
    BrowserHost::Get().Stop();
    BrowserHost::Get().SetLaunch(web::BrowserLaunch());
    PG_ShowState().reset();
    ListItemsTest::TearDown();
  }
  // Cases that need the browser's windows on a display clear this in their
  // constructor (and set DISPLAY before the set-up).
  bool headless_ = true;

  // An expression's value in the page's own world (where the page's scripts
  // run); "" when it cannot be read.
  static std::string Eval(const BrowserRef& page, const std::string& expression) {
    JsonValue p = JsonValue::MakeObject();
    p.Set("expression", JsonValue::Str("String(" + expression + ")"));
    p.Set("returnByValue", JsonValue::Boolean(true));
    web::PageCall r = BrowserHost::Get().Call(page, "Runtime.evaluate", p);
    return r.ok() ? r.result.Get("result").Get("value").AsString() : std::string();
  }
  // Until the page shows `url` (its start) loaded.
  static bool WaitLoaded(const BrowserRef& page, const std::string& url) {
    platform::LoopTimer look([] {});
    look.SetInterval(50);
    look.SetEnabled(true);
    return platform::RunNestedUntil(
        [&] {
          const std::string s = Eval(page, "document.readyState + ' ' + location.href");
          return s.rfind("complete " + url, 0) == 0;
        },
        kWaitMs);
  }
  static void Settle(std::int64_t ms) {
    platform::LoopTimer look([] {});
    look.SetInterval(50);
    look.SetEnabled(true);
    platform::RunNestedUntil([] { return false; }, ms);
  }
};

}  // namespace velto::testing
