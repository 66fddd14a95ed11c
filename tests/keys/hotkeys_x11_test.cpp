// Hot keys end to end on a real X server (Xvfb) with Chromium in front: an
// F9 typed through the X server's test extension (xdotool) while the
// browser's window is the active one runs its request once per press; the
// same key with another window active runs nothing. The window manager's
// part (the active-window property of the root window) is played by xprop.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
#include "web/browser_host.h"
#include "web/ie_access.h"

namespace velto::testing {
namespace {

std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p) != nullptr) out += buf;
    pclose(p);
  }
  return out;
}

bool OnPath(const char* program) { return !Shell(std::string("command -v ") + program + " 2>/dev/null").empty(); }

class HotKeysX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("Xvfb") || !OnPath("xdotool") || !OnPath("xprop")) GTEST_SKIP() << "Xvfb, xdotool or xprop missing";
    // A display number of our own.
    for (int n = 90 + (getpid() % 50); n < 200; ++n) {
      if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)) &&
          !std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock")) {
        display_ = ":" + std::to_string(n);
        break;
      }
    }
    xvfb_ = fork();
    if (xvfb_ == 0) {
      execlp("Xvfb", "Xvfb", display_.c_str(), "-nolisten", "tcp", "-screen", "0", "1024x768x24",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    const std::string socket = "/tmp/.X11-unix/X" + display_.substr(1);
    for (int i = 0; i < 300 && !std::filesystem::exists(socket); ++i) usleep(50000);
    ASSERT_TRUE(std::filesystem::exists(socket)) << "Xvfb did not start";
    saved_display_ = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    setenv("DISPLAY", display_.c_str(), 1);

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
    if (xvfb_ > 0) {
      kill(xvfb_, SIGTERM);
      waitpid(xvfb_, nullptr, 0);
    }
    if (!saved_display_.empty()) {
      setenv("DISPLAY", saved_display_.c_str(), 1);
    } else {
      unsetenv("DISPLAY");
    }
  }
  void SetActive(const std::string& window) {
    Shell("xprop -root -f _NET_ACTIVE_WINDOW 32x -set _NET_ACTIVE_WINDOW " + window + " 2>&1");
  }
  // The key down over a few polls, then up, then one poll.
  void TypeF9() {
    Shell("xdotool keydown F9");
    for (int i = 0; i < 3; ++i) {
      usleep(20000);
      CHKKY_PollKeys();
    }
    Shell("xdotool keyup F9");
    usleep(20000);
    CHKKY_PollKeys();
  }

  TempPrefix prefix_;
  ScopedHostHooks hooks_{SilentHostHooks()};
  const std::string req_ = "C:\\Velto Data\\chkky.ini";
  std::string display_ = ":97";
  std::string saved_display_;
  pid_t xvfb_ = -1;
  std::vector<std::string> ran_;
};

TEST_F(HotKeysX11Test, F9RunsOncePerPressOnlyWithTheBrowserInFront) {
  ASSERT_TRUE(platform::KeyState().SeesOtherPrograms());
  web::BrowserHost& host = web::BrowserHost::Get();
  web::BrowserRef page;
  ASSERT_TRUE(host.CreatePage("data:text/html,<title>Hot</title>", page).ok());
  const std::string pid = std::to_string(host.ProcessId());
  // The browser's top-level window, once it is mapped.
  std::string window;
  for (int i = 0; i < 600 && window.empty(); ++i) {
    const std::string ids = Shell("xdotool search --onlyvisible --pid " + pid + " 2>/dev/null");
    window = ids.substr(0, ids.find('\n'));
    if (window.empty()) usleep(100000);
  }
  ASSERT_FALSE(window.empty()) << "no browser window on " << display_;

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
