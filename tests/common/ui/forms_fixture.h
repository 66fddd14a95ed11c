// A fixture for tests that drive the form discipline through TestUser: the
// forms toolkit's headless fixture plus the program-wide state of the busy
// pointer, form and control helpers reset before and after.
#pragma once

#include "common/ui/ctl.h"
#include "common/ui/frm.h"
#include "common/ui/mse.h"
#include "common/text/txt.h"
#include "testing/test_user.h"
#include "runtime/module_state.h"
#include "tests/platform/forms_fixture.h"
#include "tests/support/error_of.h"

namespace velto::testing {

class FormsFixture : public HeadlessFormsTest {
 protected:
  void SetUp() override {
    HeadlessFormsTest::SetUp();
    ResetState();
    TXT_InitConsts();
  }
  void TearDown() override {
    HeadlessFormsTest::TearDown();
    user_.Reset();
    ResetState();
  }

  template <class F>
  static int ErrOf(F&& f) {
    return ErrorOf(std::forward<F>(f));
  }

  platform::TestUser user_;

 private:
  static void ResetState() {
    runtime::ResetModuleStates();
  }
};

}  // namespace velto::testing
