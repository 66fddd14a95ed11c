// Hot keys on a real X server (Xvfb), with real key events typed through
// the server's test extension (xdotool). The window manager's part (the
// active-window property of the root window, and the process property of
// the active window) is played by xprop.
//
// The key source: every tap is one press, however short, with the modifiers
// and the window in front of its moment. The poll, with Chromium in front:
// a 50 ms tap of the grab key runs its request once; the same tap with
// another window in front runs nothing, even when the browser is in front
// by the poll.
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

namespace velto::testing {
namespace {

constexpr std::int32_t kVkShift = 16;
constexpr std::int32_t kVkCtrl = 17;
constexpr std::int32_t kVkF7 = 118;
constexpr std::int32_t kVkF9 = 120;

// Key events typed through xdotool: "keydown F7 sleep 0.05 keyup F7".
void Type(const std::string& steps) { ShellOutput("xdotool " + steps + " 2>&1"); }

std::string Tap(const std::string& key, int ms) {
  return "keydown " + key + " sleep " + std::to_string(ms / 1000.0) + " keyup " + key + " ";
}

// The root window as the active window, owned by process `pid` (the
// window manager's part, without a window manager).
void SetActiveRootOf(std::int64_t pid) {
  const std::string info = ShellOutput("xwininfo -root 2>/dev/null");
  const std::size_t at = info.find("Window id: ");
  ASSERT_NE(at, std::string::npos);
  const std::string root = info.substr(at + 11, info.find(' ', at + 11) - at - 11);
  ShellOutput("xprop -root -f _NET_WM_PID 32c -set _NET_WM_PID " + std::to_string(pid) + " 2>&1");
  XvfbDisplay::SetActive(root);
}

class KeySourceX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!XvfbDisplay::ToolsPresent() || !OnPath("xwininfo")) GTEST_SKIP() << "Xvfb, xdotool, xprop or xwininfo missing";
    ASSERT_TRUE(display_.Start()) << "Xvfb did not start";
    platform::ResetKeyStateForTest();
  }
  void TearDown() override { platform::ResetKeyStateForTest(); }

  XvfbDisplay display_;
};

TEST_F(KeySourceX11Test, EveryTapIsOnePressWithTheModifiersAndWindowOfItsMoment) {
  platform::KeyStateSource& keys = platform::KeyState();
  ASSERT_TRUE(keys.SeesOtherPrograms());
  SetActiveRootOf(1111);
  keys.TakePresses();
  struct Case {
    const char* name;
    std::string steps;
    std::vector<std::set<std::int32_t>> held;  // per press, in order
  };
  const Case cases[] = {
      {"20 ms", Tap("F7", 20), {{kVkF7}}},
      {"50 ms", Tap("F7", 50), {{kVkF7}}},
      {"100 ms", Tap("F7", 100), {{kVkF7}}},
      {"two taps before one poll", Tap("F7", 20) + Tap("F7", 20), {{kVkF7}, {kVkF7}}},
      {"Ctrl+Shift+F9", "keydown ctrl keydown shift " + Tap("F9", 30) + "keyup shift keyup ctrl",
       {{kVkCtrl}, {kVkCtrl, kVkShift}, {kVkCtrl, kVkShift, kVkF9}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Type(c.steps);
    const std::vector<platform::KeyStroke> presses = keys.TakePresses();
    ASSERT_EQ(presses.size(), c.held.size());
    for (std::size_t i = 0; i < presses.size(); ++i) {
      EXPECT_EQ(presses[i].held, c.held[i]);
      EXPECT_EQ(presses[i].foreground.pid, 1111);
    }
    // Each press is taken once, and after its release the key is up.
    EXPECT_TRUE(keys.TakePresses().empty());
    EXPECT_EQ(keys.AsyncKeyState(kVkF7) & 0x8000, 0);
  }
  // A key held over several reads: one press; down now until released.
  Type("keydown F9");
  EXPECT_EQ(keys.TakePresses().size(), 1u);
  EXPECT_NE(keys.AsyncKeyState(kVkF9) & 0x8000, 0);
  usleep(50000);
  EXPECT_TRUE(keys.TakePresses().empty());
  Type("keyup F9");
  EXPECT_TRUE(keys.TakePresses().empty());
  // The window in front is the one of the press, not of the read.
  Type(Tap("F7", 20));
  SetActiveRootOf(2222);
  Type(Tap("F7", 20));
  const std::vector<platform::KeyStroke> presses = keys.TakePresses();
  ASSERT_EQ(presses.size(), 2u);
  EXPECT_EQ(presses[0].foreground.pid, 1111);
  EXPECT_EQ(presses[1].foreground.pid, 2222);
}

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
  // A tap of the grab key between two polls, then two more polls.
  void TapF7(int ms) {
    CHKKY_PollKeys();
    Type(Tap("F7", ms));
    for (int i = 0; i < 3; ++i) CHKKY_PollKeys();
  }

  XvfbDisplay display_;
  TempPrefix prefix_;
  ScopedHostHooks hooks_{SilentHostHooks()};
  const std::string req_ = "C:\\Velto Data\\chkky.ini";
  std::vector<std::string> ran_;
};

TEST_F(HotKeysX11Test, AShortTapOfTheGrabKeyRunsOnceOnlyWhenTheBrowserWasInFront) {
  ASSERT_TRUE(platform::KeyState().SeesOtherPrograms());
  web::BrowserHost& host = web::BrowserHost::Get();
  web::BrowserRef page;
  ASSERT_TRUE(host.CreatePage("data:text/html,<title>Hot</title>", page).ok());
  // The browser's top-level window, once it is mapped.
  const std::string window = XvfbDisplay::WindowOf(host.ProcessId());
  ASSERT_FALSE(window.empty()) << "no browser window on the display";

  INI_PutV("K1", "ChkForeground", kChkAnyIE, req_, kIniWriteDefault);
  CHKKY_RegisterCombo("-16|-18|-17|118", "K1");

  XvfbDisplay::SetActive(window);
  ASSERT_EQ(platform::KeyState().Foreground().pid, host.ProcessId());
  TapF7(50);
  EXPECT_EQ(ran_, (std::vector<std::string>{"K1 found"}));
  TapF7(20);
  EXPECT_EQ(ran_.size(), 2u);

  // Another window active (one no browser owns): nothing.
  ran_.clear();
  XvfbDisplay::SetActive("0x1");
  TapF7(50);
  EXPECT_TRUE(ran_.empty());
  // Tapped there, the browser in front by the poll: still nothing.
  Type(Tap("F7", 50));
  XvfbDisplay::SetActive(window);
  for (int i = 0; i < 3; ++i) CHKKY_PollKeys();
  EXPECT_TRUE(ran_.empty());
}

}  // namespace
}  // namespace velto::testing
