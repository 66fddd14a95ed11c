#include <gtest/gtest.h>

#include "runtime/clock.h"
#include "tests/app/app_fixture.h"

#include "pages/sets_settings.h"
#include "sets/blockssetfrm.h"
#include "sets/set_delete.h"
#include "sets/set_startup.h"
#include "sets/set_state.h"

namespace velto::testing {
namespace {

class SchedulerWindowTest : public AppFixture {};

TEST_F(SchedulerWindowTest, UnknownCodeIsReportedWhenQueuedAndWhenRunAndDoesNothingElse) {
  MainTmrfrm& m = LoadScheduler();
  MT_Queue("11", "");
  EXPECT_EQ(errors_, std::vector<std::string>{"8655@pGetDoAcParms"});
  EXPECT_EQ(m.fDoAcTmr(0).Tag(), "11");
  std::int32_t code = 0;
  DOAC_OnTimer(m, 0, code);
  EXPECT_EQ(code, 11);
  EXPECT_EQ(errors_, (std::vector<std::string>{"8655@pGetDoAcParms", "8655@pGetDoAcParms"}));
  EXPECT_EQ(m.fDoAcTmr(0).Tag(), "");
  EXPECT_EQ(m.NestingCount(), 0);
  EXPECT_FALSE(m.Visible());
}

TEST_F(SchedulerWindowTest, EndRequestedInsideANestedLoopWaitsUntilItReturns) {
  MainTmrfrm& m = LoadScheduler();
  m.fDoAcTmr(0).SetEnabled(true);
  {
    // A handler processing events: the close request must not destroy the
    // scheduler window under it.
    MseEventsOff off;
    EXPECT_FALSE(m.Unload(platform::vbFormControlMenu));
    EXPECT_TRUE(m.IsLoaded());
    std::int32_t code = 0;
    DOAC_OnTimer(m, 0, code);
    EXPECT_TRUE(m.IsLoaded());
    EXPECT_TRUE(DOAC_IsQueued(m, std::to_string(kMtAcEnd)));
  }
  // Back in the outer loop the end runs: one explicit path, exit code 0.
  int ended = -1;
  try {
    platform::RunNestedUntil([] { return false; }, 5000);
  } catch (const platform::ProgramEnded& e) {
    ended = e.code;
  }
  EXPECT_EQ(ended, 0);
  EXPECT_TRUE(MT_State().ending);
}

TEST_F(SchedulerWindowTest, CleanUpQueuedBeforeMidnightRunsJustAfterIt) {
  // 23:59:10 on a day after every file of the fixture was written.
  runtime::ScopedVirtualClock clock(47000.0 + 86350.0 / 86400.0);
  INI_PutV("Main", "MinCleanupInterval", 60, MainIni(), -1);
  CLN_SetFolders();
  prefix_.WriteFile("C:\\Velto Data\\pages\\old.htm", "x");
  MainTmrfrm& m = LoadScheduler();
  m.fDoAcTmr(0).SetEnabled(true);
  MT_Queue(DOAC_WaitUntilText(120, std::to_string(kMtAcCleanup)), DOAC_Flags(true, false, false));
  const bool ran = platform::RunNestedUntil(
      [&] { return !prefix_.Exists("C:\\Velto Data\\pages\\old.htm"); }, 10LL * 60 * 1000);
  ASSERT_TRUE(ran);
  // 120 s after 23:59:10 is 00:01:10 of the next day, not a day later.
  EXPECT_NEAR(runtime::Timer(), 70.0, 2.0);
  // The next clean-up waits on its own element.
  EXPECT_TRUE(DOAC_IsQueued(m, std::to_string(kMtAcCleanup)));
}

// Action 1 runs the sets dialog on the current set window, action 2 closes
// the set its text names.
TEST_F(SchedulerWindowTest, SetActionsRunTheSetsDialogAndCloseASet) {
  MainTmrfrm& m = LoadScheduler();
  prefix_.WriteFile(std::string(kParamDir) + "HoardSets.ini", "[Main]\r\nMaxSetNo=2\r\nSetsLdd=1|2\r\n");
  INI_PutV("Main", "StartupSelSets", "False", MainIni(), -1);
  INI_PutV("Main", "LeftTop", "0|0", MainIni(), -1);
  INI_State().INI_CurMode = INI_MissingMode::kEmpty;
  SET_ResetForTest();
  SET_LoadAtStart(false);
  std::vector<std::string> dialog_on;
  SET_Entries()["SET_SetsMenuAc"] = [&](BlocksSetfrm& w, const std::string&) { dialog_on.push_back(w.dSetSecName); };
  std::int32_t ac = kMtAcSets;
  std::string parm;
  m.pDoAcFromTmr(ac, parm);
  EXPECT_EQ(dialog_on, std::vector<std::string>{"2"});
  ac = kMtAcCloseSet;
  parm = "2";
  m.pDoAcFromTmr(ac, parm);
  auto wins = SET_LoadedWins();
  ASSERT_EQ(wins.size(), 1u);
  EXPECT_EQ(wins[0]->dSetSecName, "1");
  EXPECT_EQ(SET_CurrentWin(), wins[0]);
  EXPECT_EQ(INI_GetV("Main", "SetsLdd", SET_SetsIni(), INI_MissingMode::kEmpty), "1");
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  SET_ResetForTest();
}

}  // namespace
}  // namespace velto::testing
