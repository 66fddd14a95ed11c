// A fixture for tests of the Qt backend: Qt's offscreen platform (no display
// needed), a temporary prefix, a fresh loop and forms model with the Qt
// backend installed, and everything closed again afterwards. Time is real:
// Qt's own timers and the loop's run on the same clock.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/forms/form.h"
#include "platform/headless.h"
#include "platform/loop.h"
#include "platform/qt/qt_backend.h"
#include "testing/test_user.h"
#include "platform/window.h"
#include "tests/support/temp_prefix.h"

namespace velto::testing {

class QtFormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::ResetLoopForTest();
    platform::ResetFormsForTest();
    platform::HeadlessBackend::Instance().SetQuiet(true);
    ASSERT_TRUE(platform::qt::InstallQtBackend());
  }
  void TearDown() override {
    platform::qt::UninstallQtBackend();
    platform::ResetFormsForTest();
    platform::ResetLoopForTest();
    platform::DestroyAllWindowsForTest();
  }

  TempPrefix prefix_;
};

}  // namespace velto::testing
