// The fixture of the browser-window suites that run on both backends: the
// parameter is false for the fake browser and true for a real headless
// Chromium. SetUp silences the host hooks and points the browser access at
// the backend; TearDown stops the browser and resets what a case changed.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "common/core/err.h"
#include "common/core/host_hooks.h"
#include "platform/loop.h"
#include "testing/ie_access_fake.h"
#include "tests/support/temp_prefix.h"
#include "web/browser_host.h"
#include "web/ie_access.h"

namespace velto::web {

class IeBackendTest : public ::testing::TestWithParam<bool> {
 protected:
  bool Real() const { return GetParam(); }
  void SetUp() override {
    platform::ResetLoopForTest();
    hooks_ = std::make_unique<ScopedHostHooks>(SilentHostHooks());
    BrowserLaunch launch;
    launch.headless = true;
    BrowserHost::Get().SetLaunch(launch);
    IE_SetAccess(Real() ? nullptr : &fake_);
  }
  void TearDown() override {
    IE_SetAccess(nullptr);
    BrowserHost::Get().Stop();
    hooks_.reset();
    ERR_State().reset();
    platform::ResetLoopForTest();
  }

  velto::testing::TempPrefix prefix_;
  FakeIeAccess fake_;
  std::unique_ptr<ScopedHostHooks> hooks_;
};

}  // namespace velto::web
