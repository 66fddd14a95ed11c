// A fixture for tests of the forms toolkit: a temporary prefix, a fresh loop,
// forms collection and window list before and after each test, the headless
// backend kept quiet, and a virtual clock.
#pragma once

#include <gtest/gtest.h>

#include "platform/forms/form.h"
#include "platform/headless.h"
#include "platform/loop.h"
#include "testing/test_user.h"
#include "platform/window.h"
#include "runtime/clock.h"
#include "tests/support/error_of.h"
#include "tests/support/temp_prefix.h"

namespace velto::testing {

class HeadlessFormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetLoopForTest();
    platform::ResetFormsForTest();
    platform::HeadlessBackend::Instance().SetQuiet(true);
  }
  void TearDown() override {
    platform::ResetFormsForTest();
    platform::ResetLoopForTest();
    platform::DestroyAllWindowsForTest();
  }

  TempPrefix prefix_;
  runtime::ScopedVirtualClock clock_;
};

}  // namespace velto::testing
