// Shared set-up of the file layer's tests: a fresh prefix with the installed
// layout's folders, clean module state, and the message hook routed to the
// headless message box, so that TestUser answers the file layer's dialogs by
// button caption and the tests can read every text that was shown.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/text/chunk.h"
#include "common/core/err.h"
#include "common/files/fm.h"
#include "common/files/fn.h"
#include "common/files/fo.h"
#include "common/core/host_hooks.h"
#include "common/ini/ini.h"
#include "common/files/pafn.h"
#include "common/system/sysinfo.h"
#include "common/text/txt.h"
#include "platform/forms/backend.h"
#include "platform/forms/form.h"
#include "platform/forms/msg_box.h"
#include "platform/headless.h"
#include "platform/loop.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "testing/test_user.h"
#include "runtime/module_state.h"
#include "runtime/vbfile.h"
#include "tests/support/temp_prefix.h"

namespace velto::testing {

// One call of the message hook.
struct ShownMessage {
  std::string msg, buttons, options, title;
};

class FileLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetStates();
    platform::ResetFormsForTest();
    platform::ResetLoopForTest();
    platform::HeadlessBackend::Instance().SetQuiet(true);
    user_.Reset();
    prefix_.MakeDir("C:\\Velto Data\\param");
    prefix_.MakeDir("C:\\Program Files\\Velto");
    prefix_.MakeDir("C:\\Windows");
    saved_app_ = platform::App();
    platform::App().Path = "C:\\Program Files\\Velto";
    platform::App().EXEName = "velto";
    platform::App().Title = "Velto";
    PAFN_State().gPAFN_MainDataDir = "C:\\Velto Data";
    HostHookSet hooks = SilentHostHooks();
    hooks.MB_Msg = [this](const std::string& msg, const std::string& buttons,
                          const std::string& options, const std::string& title, std::string&,
                          std::string&, std::string&, std::string&, std::string&,
                          std::string&) { return ShowThroughBackend(msg, buttons, options, title); };
    hooks.MB_InxCancel = [this] { return cancel_number_; };
    HostHooks() = hooks;
  }
  void TearDown() override {
    runtime::CloseAll();
    platform::App() = saved_app_;
    HostHooks() = SilentHostHooks();
    user_.Reset();
    platform::ResetFormsForTest();
    platform::ResetLoopForTest();
    ResetStates();
  }

  static void ResetStates() {
    runtime::ResetModuleStates();
    TXT_InitConsts();
    platform::ProfileClearCache();
  }

  // Buttons are a "|" caption list or a style number; the answer is the
  // 1-based number of the button the test user pressed (OK when the test
  // queued nothing).
  std::int32_t ShowThroughBackend(const std::string& msg, const std::string& buttons,
                                  const std::string& options, const std::string& title) {
    shown_.push_back({msg, buttons, options, title});
    if (on_show_) on_show_(static_cast<int>(shown_.size()));
    static const char* const kStyles[] = {"&OK", "&OK|&Cancel", "&Abort|&Retry|&Ignore",
                                          "&Yes|&No|&Cancel", "&Yes|&No", "&Retry|&Cancel"};
    std::string list = buttons;
    if (buttons.size() == 1 && buttons[0] >= '0' && buttons[0] <= '5') {
      list = kStyles[buttons[0] - '0'];
      cancel_number_ = (buttons == "0" || buttons == "2") ? -99
                                                          : static_cast<std::int16_t>(
                                                                CHUNK_Count(list));
    }
    platform::MsgBoxRequest request;
    request.prompt = msg;
    request.title = title;
    std::int16_t n = 0;
    std::size_t pos = 0;
    for (;;) {
      const auto bar = list.find('|', pos);
      request.buttons.emplace_back(list.substr(pos, bar == std::string::npos ? bar : bar - pos),
                                   ++n);
      if (bar == std::string::npos) break;
      pos = bar + 1;
    }
    request.default_answer = 1;
    return platform::Backend().ShowMessageBox(request);
  }

  TempPrefix prefix_;
  platform::TestUser user_;
  std::vector<ShownMessage> shown_;
  std::int16_t cancel_number_ = -99;
  // Runs before each message is answered (with its 1-based call number).
  std::function<void(int)> on_show_;
  platform::AppObject saved_app_;
};

}  // namespace velto::testing
