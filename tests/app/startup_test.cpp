#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <numeric>
#include <optional>

#include "app/startup.h"
#include "common/text/chunk.h"
#include "options/opt_files.h"
#include "options/opt_hooks.h"
#include "options/opt_proxy.h"
#include "pages/pg_show.h"
#include "tests/app/app_fixture.h"

namespace velto::testing {
namespace {

class StartupTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    InstallPrograms(VELTO_PAGEGRABBER_EXE, VELTO_LOCALISER_EXE);
    ::setenv("VELTO_PREFIX", prefix_.root().c_str(), 1);
    const std::string rslt = std::string(kParamDir) + "DC_RsltGetURL.ini";
    INI_PutV("Main", "PingAfter", 1, rslt, kIniWriteDefault);
    INI_PutV("Main", "KillNRestartIfNoRespAfter", 3, rslt, kIniWriteDefault);
    // The start sets these again itself.
    PAFN_State().reset();
    START_Paths().reset();
  }
  void TearDown() override {
    // The one way out: both background programs are asked to quit.
    EndStartedVelto();
    AppFixture::TearDown();
  }
};

TEST_F(StartupTest, RunsItsStepsInOrderStartsBothProgramsAndKeepsThemAnswering) {
  START_Main("");
  std::vector<int> all(58);
  std::iota(all.begin(), all.end(), 1);
  EXPECT_EQ(START_State().steps, all);
  EXPECT_FALSE(START_State().gStartupRunning);
  EXPECT_FALSE(START_State().gStartupLoading);
  // The start-up's status window is gone once the sets are loaded.
  EXPECT_FALSE(MSE_State().InfoMsgWin && MSE_State().InfoMsgWin->IsLoaded());
  EXPECT_NE(platform::FindWindow("", kMarkerCaption), 0);
  EXPECT_NE(platform::FindWindow("", kFetcherCaption), 0);
  EXPECT_NE(platform::FindWindow("", kLocaliserCaption), 0);
  // This run's client is registered with its reply queue.
  const std::string id = START_State().gClientID;
  ASSERT_TRUE(id.starts_with("Hoard"));
  EXPECT_EQ(INI_GetV("Main", id, DC_State().req_queue, INI_MissingMode::kEmpty), DC_Sup().get2locl);
  EXPECT_EQ(INI_GetV("Main", "CDSwwwgetClients", MainIni(), INI_MissingMode::kEmpty), "{" + id + "}");
  // The clean-up waits its 120 s; the continuous actions and the watchdog run.
  EXPECT_TRUE(DOAC_IsQueued(MainTmr(), "5"));
  EXPECT_TRUE(DOAC_IsQueued(MainTmr(), "-41"));
  EXPECT_TRUE(DOAC_IsQueued(MainTmr(), "-31"));
  // The watchdog's pings of the fetcher and of the localiser are answered,
  // round after round (bounded with room for a loaded machine).
  EXPECT_TRUE(platform::RunNestedUntil([] { return DC_Sup().answers >= 4; }, 90000))
      << ::testing::PrintToString(errors_);
  EXPECT_TRUE(DOAC_IsQueued(MainTmr(), "-42"));
  EXPECT_EQ(DC_Sup().restart_count, 0);
}

// The real programs: a page fetcher killed with SIGKILL is started again
// within a watchdog pass or two, and the localiser, alive throughout, is left
// running (same process) and never reported.
TEST_F(StartupTest, AKilledFetcherIsRestartedAndTheLiveLocaliserIsLeftAlone) {
  START_Main("");
  const auto pid_of = [](std::string_view caption) {
    std::int32_t pid = 0;
    const platform::Hwnd w = platform::FindWindow("", caption);
    if (w != 0) platform::GetWindowThreadProcessId(w, &pid);
    return pid;
  };
  ASSERT_TRUE(platform::RunNestedUntil([] { return DC_Sup().answers >= 2; }, 60000)) << ::testing::PrintToString(errors_);
  const std::int32_t fetcher = pid_of(kFetcherCaption);
  const std::int32_t localiser = pid_of(kLocaliserCaption);
  ASSERT_GT(fetcher, 0);
  ASSERT_GT(localiser, 0);
  // Killed in the localiser's part of a watchdog round.
  ASSERT_TRUE(platform::RunNestedUntil([] { return CHUNK_Get(1, DC_Sup().awaited_key) == kQLetterLocaliser; }, 60000));
  ASSERT_EQ(::kill(fetcher, SIGKILL), 0);
  // Seen and started again (PingAfter 1 s, answer wait 3 s; room for a
  // loaded machine).
  EXPECT_TRUE(platform::RunNestedUntil(
      [&] {
        const std::int32_t now = pid_of(kFetcherCaption);
        return now > 0 && now != fetcher;
      },
      60000))
      << ::testing::PrintToString(errors_);
  // Two more rounds are answered by both programs.
  const std::int32_t answers = DC_Sup().answers;
  EXPECT_TRUE(platform::RunNestedUntil([&] { return DC_Sup().answers >= answers + 4; }, 90000))
      << ::testing::PrintToString(errors_);
  EXPECT_EQ(pid_of(kLocaliserCaption), localiser);
  EXPECT_EQ(DC_Sup().restart_count, 1);
  for (const std::string& e : errors_) EXPECT_NE(e, std::to_string(kErrLocaliserDead) + "@DC_WatchHelpers");
}

TEST_F(StartupTest, AFreshStartAppliesTheOptionsAndShowsTheNextTip) {
  // Only PDF and ZIP applications are fetched; the fetch time-out is 42 s.
  // (The start sets the main settings path itself.)
  const std::string main_ini = std::string(kParamDir) + "Hoardix.ini";
  INI_PutV("Main", "18", false, main_ini, kIniWriteDefault);
  INI_PutV("Main", "17", "PDF|zip|Pdf", main_ini, kIniWriteDefault);
  INI_PutV("Main", "TimeOutSecs", 42, main_ini, kIniWriteDefault);
  INI_PutV("Main", "CDSFTypRename2Show", "pdf|txt", main_ini, kIniWriteDefault);
  INI_PutV("Main", "Rename2ShowIfWinAsso", true, main_ini, kIniWriteDefault);
  prefix_.WriteFile(std::string(kParamDir) + "tips.ini", "[Tips]\r\nT0=first\r\nT1=second\r\nCurr No=1\r\nShow At Start=True\r\n");
  START_Main("");
  const std::string& queue = DC_State().req_queue;
  EXPECT_EQ(INI_GetV("Media Types Dflt", "CDSTypes", queue, INI_MissingMode::kMarker), "application");
  EXPECT_EQ(INI_GetV("application", "download", queue, INI_MissingMode::kMarker), "False");
  EXPECT_EQ(INI_GetV("application", "CDSSubTypeExcpns", queue, INI_MissingMode::kMarker), "pdf|zip");
  EXPECT_EQ(INI_GetV("application/pdf", "download", queue, INI_MissingMode::kMarker), "True");
  EXPECT_EQ(INI_GetV("Main", "TimeOutSecs", queue, INI_MissingMode::kMarker), "42");
  // The options dialogs use this run's files and scheduler window.
  EXPECT_EQ(OPT_ScreensIni(), START_Paths().screens);
  EXPECT_EQ(OPT_FtrIni(), START_Paths().ftr);
  ASSERT_TRUE(OPT_Hooks().SchedulerForm);
  EXPECT_EQ(OPT_Hooks().SchedulerForm().get(), MT_State().main.get());
  EXPECT_TRUE(OPT_Hooks().RequestVersionCheck);
  // The rules for showing cached files through a page copy.
  EXPECT_EQ(PG_ShowState().CDSFTypRename2Show, "|pdf|txt|");
  EXPECT_TRUE(PG_ShowState().Rename2ShowIfWinAsso);
  // The tip of the day was shown at start (and closed), the next one is due.
  EXPECT_EQ(INI_GetV("Tips", "Curr No", START_Paths().tips, INI_MissingMode::kMarker), "2");
}

TEST_F(StartupTest, TheInstallStepTakesOverTheSystemProxyAndEnds) {
  const OptEnvReader saved = OPT_EnvReader();
  OPT_EnvReader() = [](const std::string& name) -> std::optional<std::string> {
    if (name == "http_proxy") return "http=proxy.example:3128;https=secure.example:443";
    return std::nullopt;
  };
  int code = -1;
  try {
    START_Main("/1INST");
  } catch (const platform::ProgramEnded& e) {
    code = e.code;
  }
  OPT_EnvReader() = saved;
  EXPECT_EQ(code, 0);
  const std::string& queue = DC_State().req_queue;
  EXPECT_EQ(INI_GetV("Main", "ProxyAddress", queue, INI_MissingMode::kMarker), "proxy.example");
  EXPECT_EQ(INI_GetV("Main", "ProxyPort", queue, INI_MissingMode::kMarker), "3128");
  // No background program was started for it.
  EXPECT_EQ(platform::FindWindow("", kFetcherCaption), 0);
}

TEST_F(StartupTest, AnUnansweredQuitRequestIsTakenBack) {
  // A window with the fetcher's caption that never reads its queue.
  START_SetDataDir();
  DC_InitRsltQueue(kParamDir);
  const platform::Hwnd silent = platform::CreateWindow("Test", kFetcherCaption);
  ASSERT_NE(silent, 0);
  EXPECT_FALSE(DC_QuitHelperAndWait(kFetcherCaption));
  // The request is gone from the queue, so a program that was only busy
  // does not quit later.
  std::string maxno, section;
  const std::int32_t next = Q_NextNo(DC_State().req_queue, 1, maxno, section);
  ASSERT_GE(next, 2);
  for (std::int32_t n = 1; n < next; ++n) {
    EXPECT_TRUE(INI_GetV(section, std::to_string(n), Q_SideFileName(n, 1, DC_State().req_queue, kQSideFileSize), INI_MissingMode::kMarker)
                    .starts_with(INI_NotFound));
  }
  platform::DestroyWindow(silent);
  // Nothing with the caption: true at once.
  EXPECT_TRUE(DC_QuitHelperAndWait(kFetcherCaption));
}

}  // namespace
}  // namespace velto::testing
