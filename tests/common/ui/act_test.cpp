#include "common/ui/act.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "common/ui/frm.h"
#include "common/text/txt.h"
#include "platform/loop.h"
#include "platform/process.h"
#include "platform/window.h"
#include "runtime/clock.h"
#include "runtime/module_state.h"
#include "runtime/paths.h"
#include "runtime/vb_error.h"
#include "tests/support/temp_prefix.h"

namespace velto {
namespace {

using Clock = std::chrono::steady_clock;

const std::string kHolder = VELTO_CHILD_PREFIX "act_holder";

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

class ActTest : public ::testing::Test {
 protected:
  ActTest() {
    runtime::ResetModuleStates();
    TXT_InitConsts();
    platform::ResetLoopForTest();
    ::setenv("VELTO_PREFIX", prefix_.root().c_str(), 1);
    folder_ = runtime::ToWindows(VELTO_CHILD_DIR);
    ACT_State().program_folder = folder_;
    prefix_.WriteFile("C:\\Windows\\Hoardorl.ini",
                      "[fetchpage]\r\nRDXexe=" + folder_ + "\\" + kHolder + ".exe\r\n[elsewhere]\r\nRDXexe=Z:\\bin\\true\r\n");
  }
  ~ActTest() override {
    // Nothing started here may outlive the test.
    for (const char* c : {"Velto.acttest", "Velto.acttest.slow", "Velto.acttest.stubborn"}) {
      platform::Hwnd h = platform::FindWindow("", c);
      platform::WindowEntryInfo info;
      if (h != 0 && platform::GetWindowEntryInfo(h, info) && info.pid != platform::CurrentProcessId()) {
        platform::TerminateProcess(info.pid, -1);
      }
    }
    for (const char* v : {"VELTO_ACT_CAPTION", "VELTO_ACT_DELAY_MS", "VELTO_ACT_IGNORE_CLOSE",
                          "VELTO_ACT_GIVE_UP_MS", "VELTO_PREFIX"}) {
      ::unsetenv(v);
    }
    runtime::ResetModuleStates();
    platform::ResetLoopForTest();
    platform::DestroyAllWindowsForTest();
  }
  static void Child(const std::string& caption, int delay_ms, bool ignore_close, int give_up_ms = 20000) {
    ::setenv("VELTO_ACT_CAPTION", caption.c_str(), 1);
    ::setenv("VELTO_ACT_DELAY_MS", std::to_string(delay_ms).c_str(), 1);
    ::setenv("VELTO_ACT_IGNORE_CLOSE", ignore_close ? "1" : "0", 1);
    ::setenv("VELTO_ACT_GIVE_UP_MS", std::to_string(give_up_ms).c_str(), 1);
  }
  // The owner's pid of the window with the caption, 0 when none.
  static std::int32_t OwnerOf(const std::string& caption) {
    platform::WindowEntryInfo info;
    platform::Hwnd h = platform::FindWindow("", caption);
    return h != 0 && platform::GetWindowEntryInfo(h, info) ? info.pid : 0;
  }

  testing::TempPrefix prefix_;
  std::string folder_;
};

TEST_F(ActTest, StartWaitsForTheCaptionThatComesUpLate) {
  Child("Velto.acttest", 400, false);
  float timeout = 10;
  std::string exe;
  const auto t = Clock::now();
  ASSERT_EQ(ACT_StartAndWait("fetchpage", "Velto.acttest", timeout, exe), kTrue);
  EXPECT_GE(Since(t), 0.3);
  EXPECT_EQ(exe, folder_ + "\\" + kHolder + ".exe");
  const std::int32_t pid = OwnerOf("Velto.acttest");
  EXPECT_TRUE(platform::IsProcessAlive(pid));
  // Bringing another process's window forward joins the two input queues.
  FRM_State().reset();
  WIN_ToForeground(platform::FindWindow("", "Velto.acttest"));
  WIN_AttachByCaption(0, "Velto.acttest");
  WIN_AttachByCaption(0, "Velto.nothing");
  EXPECT_EQ(FRM_State().attach_calls, 2);

  // Already running: nothing more is started, even without a path.
  prefix_.WriteFile("C:\\Windows\\Hoardorl.ini", "[fetchpage]\r\nRDXexe=" + folder_ + "\\" + kHolder + ".exe\r\n");
  EXPECT_EQ(ACT_StartAndWait("fetchpage", "Velto.acttest", timeout, exe), kTrue);
  EXPECT_EQ(OwnerOf("Velto.acttest"), pid);

  // A close request it honours: gone after one pass.
  EXPECT_EQ(ACT_CloseByCaption("Velto.acttest", 4), kTrue);
  platform::Hwnd h = 0;
  EXPECT_FALSE(HvWinWithCap("Velto.acttest", h));
  EXPECT_TRUE(platform::WaitForProcess(pid, 5000));
}

TEST_F(ActTest, StartGivesUpAtTheTimeOut) {
  Child("Velto.acttest.slow", 3000, false, 2500);
  float timeout = 0.3f;
  std::string exe;
  const auto t = Clock::now();
  EXPECT_EQ(ACT_StartAndWait("fetchpage", "Velto.acttest.slow", timeout, exe), kFalse);
  EXPECT_LT(Since(t), 2.0);
  EXPECT_GE(Since(t), 0.25);
  // A time-out of 0 waits a tenth of a second and says so.
  timeout = 0;
  EXPECT_EQ(ACT_StartAndWait("fetchpage", "Velto.acttest.slow", timeout, exe), kFalse);
  EXPECT_FLOAT_EQ(timeout, 0.1f);
}

TEST_F(ActTest, StartRefusesProgramsOutsideTheProgramFolder) {
  float timeout = 1;
  std::string exe;
  try {
    ACT_StartAndWait("elsewhere", "Velto.acttest", timeout, exe);
    ADD_FAILURE() << "started a program outside the program folder";
  } catch (const runtime::VbError& e) {
    EXPECT_EQ(e.Number(), kErrActOutsideProgramFolder);
  }
  EXPECT_EQ(exe, "Z:\\bin\\true");
}

TEST_F(ActTest, CloseKillsAProgramThatIgnoresTheRequest) {
  Child("Velto.acttest.stubborn", 0, true);
  float timeout = 10;
  std::string exe;
  ASSERT_EQ(ACT_StartAndWait("fetchpage", "Velto.acttest.stubborn", timeout, exe), kTrue);
  const std::int32_t pid = OwnerOf("Velto.acttest.stubborn");
  const auto t = Clock::now();
  EXPECT_EQ(ACT_CloseByCaption("Velto.acttest.stubborn", 4), kTrue);
  EXPECT_GE(Since(t), 1.9);  // 1 s close wait and 1 s fixed wait before the kill
  EXPECT_TRUE(platform::WaitForProcess(pid, 2000));
  EXPECT_EQ(OwnerOf("Velto.acttest.stubborn"), 0);
}

TEST_F(ActTest, WindowsOfDeadOrForeignOwnersAreLeftAlone) {
  Child("Velto.acttest", 0, false);
  float timeout = 10;
  std::string exe;
  ASSERT_EQ(ACT_StartAndWait("fetchpage", "Velto.acttest", timeout, exe), kTrue);
  const std::int32_t pid = OwnerOf("Velto.acttest");

  // Seen from a program folder the owner does not come from: not ours.
  ACT_State().program_folder = "C:\\Program Files\\Velto";
  const auto t = Clock::now();
  EXPECT_EQ(ACT_CloseByCaption("Velto.acttest", 4), kTrue);
  EXPECT_LT(Since(t), 1.5);  // no close wait (that alone would take 1 s)
  EXPECT_TRUE(platform::IsProcessAlive(pid));
  ACT_KillWindowProcess(platform::FindWindow("", "Velto.acttest"));
  EXPECT_TRUE(platform::IsProcessAlive(pid));

  // A dead owner leaves only a stale entry, which is never taken as running.
  ACT_State().program_folder = folder_;
  platform::TerminateProcess(pid, -1);
  ASSERT_TRUE(platform::WaitForProcess(pid, 5000));
  EXPECT_EQ(ACT_FindOwnWindow("Velto.acttest"), 0);
  const auto t2 = Clock::now();
  EXPECT_EQ(ACT_CloseByCaption("Velto.acttest", 4), kTrue);
  EXPECT_LT(Since(t2), 1.5);
  EXPECT_EQ(ACT_CloseByCaption("Velto.never", 0), kTrue);
}

TEST_F(ActTest, AWindowThatSurvivesAPassEndsTheCloseWithFalse) {
  runtime::ScopedVirtualClock clock;
  int close_requests = 0;
  // A window of this very process that ignores close requests; its owner is
  // never ended (that would end the caller), so it survives the pass.
  platform::Hwnd h = platform::CreateWindow("Stubborn", "Velto.acttest", [&](platform::Hwnd, std::uint32_t msg,
                                                                             platform::WParam, platform::LParam) {
    if (msg == platform::WM_CLOSE) ++close_requests;
    return platform::LResult{0};
  });
  ASSERT_NE(h, 0);
  EXPECT_EQ(ACT_CloseByCaption("Velto.acttest", 0), kFalse);
  EXPECT_EQ(close_requests, 1);  // one pass only
  EXPECT_TRUE(platform::IsWindow(h));
  platform::DestroyWindow(h);
}

}  // namespace
}  // namespace velto
