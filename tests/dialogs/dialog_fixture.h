// A fixture for the dialog engine's tests: the headless forms toolkit driven
// through TestUser, a temporary prefix with a param folder, fresh module
// states, the dialog engine installed in the host hooks, and errors of the
// form's handlers recorded (a handler failure fails the test that caused it).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/core/err.h"
#include "common/core/host_hooks.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/text/txt.h"
#include "common/ui/ctl.h"
#include "common/ui/frm.h"
#include "common/ui/mse.h"
#include "dialogs/ctl_table.h"
#include "dialogs/mb_dialog.h"
#include "dialogs/mb_install.h"
#include "dialogs/mb_state.h"
#include "dialogs/mbx_viewer.h"
#include "dialogs/pis.h"
#include "platform/controls/text_box.h"
#include "platform/profile.h"
#include "testing/test_user.h"
#include "runtime/module_state.h"
#include "tests/platform/forms_fixture.h"

namespace velto::testing {

class DialogTest : public HeadlessFormsTest {
 protected:
  void SetUp() override {
    HeadlessFormsTest::SetUp();
    ResetStates();
    prefix_.MakeDir("C:\\Velto Data\\param");
    HostHookSet hooks = SilentHostHooks();
    // "::*" (the main settings file) is the test's settings file.
    hooks.INI_SectFile = [this](const std::string&, const std::string&) { return settings_; };
    hooks.ErrorHandler = [this](std::int32_t err_no, HookForm, std::string& proc, std::string& extra) {
      handler_errors_.push_back(proc + ": " + std::to_string(err_no) + " " + extra);
    };
    HostHooks() = hooks;
    MB_InstallHooks();
  }
  void TearDown() override {
    EXPECT_TRUE(handler_errors_.empty()) << handler_errors_.front();
    user_.Reset();
    HeadlessFormsTest::TearDown();
    HostHooks() = saved_hooks_;
    ResetStates();
  }
  static void ResetStates() {
    runtime::ResetModuleStates();
    MBX_State().reset();
    platform::TextBoxRefuseLongerThan() = -1;
    TXT_InitConsts();
    platform::ProfileTesting() = platform::ProfileTestSwitches();
    platform::ProfileClearCache();
  }

  // A table with no controls.
  struct Table {
    VbArray<std::string> defs{0, 0};
    VbArray<std::string> vals{0, 0};
    ARR_Tbl lists{0, 0, 0, 0};
  };
  std::int16_t Show(const std::string& msg, const runtime::Variant& buttons,
                    const std::string& options, Table& t, std::string title = "") {
    details_.clear();
    return MB_Dialog(msg, buttons, runtime::Variant(options), title, t.defs, t.vals, t.lists,
                     details_, dialog_);
  }
  std::int16_t Show(const std::string& msg, const runtime::Variant& buttons,
                    const std::string& options = "") {
    Table t;
    return Show(msg, buttons, options, t);
  }

  const std::string settings_ = "C:\\Velto Data\\param\\Hoardix.ini";
  platform::TestUser user_;
  std::string details_;
  std::shared_ptr<Msgbxform> dialog_;
  std::vector<std::string> handler_errors_;
  HostHookSet saved_hooks_ = HostHooks();
};

}  // namespace velto::testing
