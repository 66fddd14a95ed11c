// A fixture for tests that drive forms through TestUser: a temporary prefix,
// a fresh loop, forms collection and screen, a virtual clock, and the
// program-wide state of the form discipline reset before and after.
#pragma once

#include <gtest/gtest.h>

#include "common/ctl.h"
#include "common/frm.h"
#include "common/mse.h"
#include "common/txt.h"
#include "platform/controls.h"
#include "platform/forms.h"
#include "platform/loop.h"
#include "platform/test_user.h"
#include "platform/window.h"
#include "runtime/clock.h"
#include "runtime/vb_error.h"
#include "tests/support/temp_prefix.h"

namespace velto::testing {

class FormsFixture : public ::testing::Test {
 protected:
  FormsFixture() {
    platform::ResetLoopForTest();
    platform::ResetFormsForTest();
    platform::HeadlessBackend::Instance().SetQuiet(true);
    MSE_State().reset();
    FRM_State().reset();
    CTL_State().reset();
    TXT_InitConsts();
  }
  ~FormsFixture() override {
    platform::ResetFormsForTest();
    platform::ResetLoopForTest();
    platform::DestroyAllWindowsForTest();
    user_.Reset();
    MSE_State().reset();
    FRM_State().reset();
    CTL_State().reset();
  }

  template <class F>
  static int ErrOf(F&& f) {
    try {
      f();
    } catch (const runtime::VbError& e) {
      return e.Number();
    }
    return 0;
  }

  TempPrefix prefix_;
  runtime::ScopedVirtualClock clock_;
  platform::TestUser user_;
};

}  // namespace velto::testing
