/*
 * Checks how DOS jobs are started, numbered and marked done, how their files are cleared and how
 * win.ini is read. A job takes the next number, MaxNo in the status file holds the highest one
 * given, and a Done entry with that number tells whether the job has finished. The cases either
 * install a launcher that records calls and starts nothing, or run real programs to see completion
 * and time-out.
 */
#include "common/system/dosjob.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "common/ini/ini.h"
#include "common/ui/mse.h"
#include "common/files/pafn.h"
#include "common/files/shell.h"
#include "common/text/txt.h"
#include "platform/loop.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "runtime/clock.h"
#include "runtime/module_state.h"
#include "runtime/vb_error.h"
#include "tests/support/temp_prefix.h"

namespace velto {
namespace {

// Start stores its arguments at the same index in three vectors and then runs on_start, so a test
// can play the job's part before the start call returns.
class RecordingLauncher final : public ShellLauncher {
 public:
  std::int32_t Start(const std::string& program, const std::vector<std::string>& args, int show) override {
    programs.push_back(program);
    arguments.push_back(args);
    shows.push_back(show);
    events_off_seen = MSE_State().MSE_EventsOff;
    if (on_start) on_start(args);
    return 0;
  }
  std::int32_t ShellExecute(platform::Hwnd, const std::string&, const std::string&, const std::string&,
                            const std::string&, int) override {
    // Windows reports success from this call with values above 32, so 31 reads as a failure.
    return 31;
  }
  std::vector<std::string> programs;
  std::vector<std::vector<std::string>> arguments;
  std::vector<int> shows;
  VbBool events_off_seen = kFalse;
  std::function<void(const std::vector<std::string>&)> on_start;
};

class DosJobTest : public ::testing::Test {
 protected:
  DosJobTest() {
    runtime::ResetModuleStates();
    TXT_InitConsts();
    PAFN_State().gPAFN_MainDataDir = "C:\\Velto Data";
    prefix_.MakeDir("C:\\Velto Data");
    prefix_.MakeDir("C:\\Windows");
    saved_app_ = platform::App();
    platform::App().Path = "C:\\Program Files\\Velto";
    platform::App().EXEName = "velto";
  }
  ~DosJobTest() override {
    // launcher_ is destroyed after this body, so the global pointer to it has to be dropped here
    // first.
    SHL_SetLauncher(nullptr);
    platform::App() = saved_app_;
    runtime::ResetModuleStates();
  }
  std::string Status(const std::string& key) {
    // Reads through the platform profile calls and not INI_GetV; the fallback text tells an absent
    // entry from an empty one.
    return platform::ProfileGet("Status", key, SYS_DosJobIniPath()).value_or("<missing>");
  }

  testing::TempPrefix prefix_;
  RecordingLauncher launcher_;
  platform::AppObject saved_app_;
};

TEST_F(DosJobTest, JobsRunTheirArgumentVectorAndCountUp) {
  SHL_SetLauncher(&launcher_);
  EXPECT_TRUE(SYS_DoDosCmd("C:\\Velto Data\\VeltoSetup.exe,/SILENT,/SP-,/Components=\"regryonly\"", 6,
                           "doscmd.bat", kTrue, kTrue, "", "tempbat", 3));
  EXPECT_TRUE(SYS_DoDosCmd("C:\\Tools\\x.exe -a \"b c\"", 1, "doscmd.bat", kTrue, kFalse, "C:\\pre.exe /w",
                           "tempbat", 0));
  ASSERT_EQ(launcher_.programs.size(), 2u);
  EXPECT_EQ(launcher_.programs[0], "C:\\Velto Data\\VeltoSetup.exe");
  // Commas separate the arguments in the first command, and its inner quotes are dropped. The
  // second command splits at blanks, with the quotes holding "b c" together.
  EXPECT_EQ(launcher_.arguments[0], (std::vector<std::string>{"/SILENT", "/SP-", "/Components=regryonly"}));
  EXPECT_EQ(launcher_.shows[0], 6);
  EXPECT_EQ(launcher_.programs[1], "C:\\pre.exe");
  // The program given to run first is the one started, and the job's own program and arguments
  // follow its /w.
  EXPECT_EQ(launcher_.arguments[1], (std::vector<std::string>{"/w", "C:\\Tools\\x.exe", "-a", "b c"}));
  EXPECT_EQ(SYS_DosJobIniPath(), "C:\\Velto Data\\TmpIx");
  EXPECT_EQ(Status("MaxNo"), "2");
  EXPECT_EQ(Status("Done1"), "True");
  EXPECT_EQ(Status("Done2"), "True");
}

TEST_F(DosJobTest, ReadyMadeJobProgramMarksItselfDone) {
  SHL_SetLauncher(&launcher_);
  launcher_.on_start = [](const std::vector<std::string>& args) {
    // The job program calls this program back with the job number.
    ASSERT_EQ(args.size(), 2u);
    ASSERT_EQ(args[1].rfind("DoDosCmd_Done", 0), 0u);
    // DoDosCmd_Done is 13 characters long, so DoDosCmd_Done1 leaves the job number 1.
    SYS_DosCmdDone(args[1].substr(13));
  };
  EXPECT_TRUE(SYS_DoDosCmd("ignored", 6, "job.exe", kFalse, kTrue, "", "tempbat", 3));
  EXPECT_EQ(launcher_.programs[0], "C:\\Velto Data\\job.exe");
  EXPECT_EQ(launcher_.arguments[0],
            (std::vector<std::string>{"C:\\Program Files\\Velto\\velto.exe", "DoDosCmd_Done1"}));
  EXPECT_EQ(Status("Done1"), "True");
}

TEST_F(DosJobTest, RealJobsFinishOrTimeOut) {
  // No launcher is installed here, so a real process runs.
  EXPECT_TRUE(SYS_DoDosCmd("Z:\\bin\\true", 6, "doscmd.bat", kTrue, kTrue, "", "tempbat", 5));
  EXPECT_EQ(Status("Done1"), "True");
  const auto start = std::chrono::steady_clock::now();
  // The limit of 0.3 seconds is far below the 3-second sleep, so returning within 2 seconds shows
  // that the wait ended at the limit and not with the program.
  EXPECT_FALSE(SYS_DoDosCmd("Z:\\bin\\sleep,3", 6, "doscmd.bat", kTrue, kTrue, "", "tempbat", 0.3f));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(Status("Done2"), "False");
  // A program that cannot be started reaches the caller.
  try {
    SYS_DoDosCmd("Z:\\no\\such\\program", 6, "doscmd.bat", kTrue, kTrue, "", "tempbat", 1);
    ADD_FAILURE();
  } catch (const runtime::VbError& e) {
    // 53 is Visual Basic's "File not found" error.
    EXPECT_EQ(e.Number(), 53);
  }
}

TEST_F(DosJobTest, MarkingDoneGivesUpWhenTheStatusCannotBeWritten) {
  runtime::ScopedVirtualClock clock;
  PAFN_State().gPAFN_MainDataDir = "C:\\No Such Folder";
  // The give-up bound is measured on the (virtual) clock: returning at all
  // proves the loop is bounded, and the clock shows it waited that long.
  SYS_DosCmdDone("7");
  EXPECT_GE(runtime::MonoSeconds(), kDosDoneGiveUpSeconds);
  EXPECT_LT(runtime::MonoSeconds(), kDosDoneGiveUpSeconds + 2.0);
  PAFN_State().gPAFN_MainDataDir = "C:\\Velto Data";
  // With the folder back the mark can be written, and the blanks around the number are trimmed,
  // giving Done7.
  SYS_DosCmdDone(" 7 ");
  EXPECT_EQ(Status("Done7"), "True");
}

TEST_F(DosJobTest, ClearingJobFilesNeverClearsTheDataFolder) {
  prefix_.WriteFile("C:\\Velto Data\\keep.txt", "k");
  prefix_.WriteFile("C:\\Velto Data\\TmpIx", "[Status]\r\nMaxNo=3\r\n");
  prefix_.WriteFile("C:\\Velto Data\\tempbat\\doscmd.bat", "x");
  SYS_DelDosTemp("", "");
  EXPECT_EQ(prefix_.ReadFile("C:\\Velto Data\\keep.txt"), "k");
  // Without a folder name the status file loses its content, while the job folder and other data
  // stay.
  EXPECT_EQ(prefix_.ReadFile("C:\\Velto Data\\TmpIx"), "");
  EXPECT_EQ(prefix_.ReadFile("C:\\Velto Data\\tempbat\\doscmd.bat"), "x");
  SYS_DelDosTemp("tempbat", "");
  EXPECT_EQ(prefix_.ReadFile("C:\\Velto Data\\tempbat\\doscmd.bat"), "");
  EXPECT_EQ(prefix_.ReadFile("C:\\Velto Data\\keep.txt"), "k");
}

TEST_F(DosJobTest, WinIniValuesAndTheMissingEntryMode) {
  prefix_.WriteFile("C:\\Windows\\win.ini", "[windows]\r\ndevice=P,D,LPT1:\r\n");
  EXPECT_EQ(SYS_GetWinIni("windows", "device"), "P,D,LPT1:");
  EXPECT_EQ(SYS_GetWinIni("windows", "missing"), "");
  INI_State().INI_CurMode = INI_MissingMode::kMarker;
  EXPECT_EQ(SYS_GetWinIni("windows", "missing"), "*** not found ***");
  // The marker mode lasts for one read: the call puts the mode back to kMessage.
  EXPECT_EQ(INI_State().INI_CurMode, INI_MissingMode::kMessage);
  prefix_.WriteFile("C:\\Windows\\win.ini", "[windows]\r\nbig=" + std::string(64000, 'x') + "\r\n");
  try {
    // A value of 64000 characters must raise an error and not come back cut short.
    SYS_GetWinIni("windows", "big");
    ADD_FAILURE();
  } catch (const runtime::VbError& e) {
    EXPECT_EQ(e.Number(), kErrIniValueTooLong);
  }
}

}  // namespace
}  // namespace velto
