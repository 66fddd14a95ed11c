// Hot keys end to end on a real X server (Xvfb) with Chromium in front: an
// F9 typed through the X server's test extension (xdotool) while the
// browser's window is the active one runs its request once per press; the
// same key with another window active runs nothing. The window manager's
// part (the active-window property of the root window) is played by xprop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "browse/chkky_state.h"
#include "common/core/host_hooks.h"
#include "common/ini/ini.h"
#include "common/text/txt.h"
#include "keys/chkky_poll.h"
#include "keys/chkky_server.h"
#include "keys/chkky_tables.h"
#include "platform/key_state.h"
#include "platform/loop.h"
#include "platform/profile.h"
#include "tests/support/temp_prefix.h"
#include "tests/support/xvfb_display.h"
#include "web/browser_host.h"
#include "web/ie_access.h"

namespace velto::testing {
namespace {

class HotKeysX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!XvfbDisplay::ToolsPresent()) GTEST_SKIP() << "Xvfb, xdotool or xprop missing";
    ASSERT_TRUE(display_.Start()) << "Xvfb did not start";
    platform::ResetLoopForTest();
    platform::ResetKeyStateForTest();
    INI_State().reset();
    TXT_InitConsts();
    platform::ProfileClearCache();
    prefix_.MakeDir("C:\\Velto Data");
    CHKKY_State().reset();
    CHKKY_Tables().reset();
    CHKKY_State().KeyReqIni = req_;
    CHKKY_Tables().RunKeyActions = [this](const std::string& section, bool found, std::int32_t,
                                         const std::vector<web::BrowserRef>&) {
      ran_.push_back(section + (found ? " found" : " none"));
    };
    web::BrowserLaunch launch;
    launch.headless = false;
    web::BrowserHost::Get().SetLaunch(launch);
  }
  void TearDown() override {
    web::BrowserHost::Get().Stop();
    platform::ResetKeyStateForTest();
    CHKKY_State().reset();
    CHKKY_Tables().reset();
    INI_State().reset();
    platform::ResetLoopForTest();
  }
  static void SetActive(const std::string& window) { XvfbDisplay::SetActive(window); }
  // The key down over a few polls, then up, then one poll.
  void TypeF9() {
    ShellOutput("xdotool keydown F9");
    for (int i = 0; i < 3; ++i) {
      usleep(20000);
      CHKKY_PollKeys();
    }
    ShellOutput("xdotool keyup F9");
    usleep(20000);
    CHKKY_PollKeys();
  }

  XvfbDisplay display_;
  TempPrefix prefix_;
  ScopedHostHooks hooks_{SilentHostHooks()};
  const std::string req_ = "C:\\Velto Data\\chkky.ini";
  std::vector<std::string> ran_;
};

TEST_F(HotKeysX11Test, F9RunsOncePerPressOnlyWithTheBrowserInFront) {
  ASSERT_TRUE(platform::KeyState().SeesOtherPrograms());
  web::BrowserHost& host = web::BrowserHost::Get();
  web::BrowserRef page;
  ASSERT_TRUE(host.CreatePage("data:text/html,<title>Hot</title>", page).ok());
  // The browser's top-level window, once it is mapped.
  const std::string window = XvfbDisplay::WindowOf(host.ProcessId());
  ASSERT_FALSE(window.empty()) << "no browser window on the display";

  INI_PutV("K1", "ChkForeground", kChkAnyIE, req_, -1);
  CHKKY_RegisterCombo("-16|-18|-17|120", "K1");

  SetActive(window);
  ASSERT_EQ(platform::KeyState().Foreground().pid, host.ProcessId());
  TypeF9();
  EXPECT_EQ(ran_, (std::vector<std::string>{"K1 found"}));
  TypeF9();
  EXPECT_EQ(ran_.size(), 2u);

  // Another window active (one no browser owns): nothing.
  ran_.clear();
  SetActive("0x1");
  TypeF9();
  EXPECT_TRUE(ran_.empty());
}

}  // namespace
}  // namespace velto::testing
