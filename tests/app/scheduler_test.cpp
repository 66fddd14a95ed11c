#include <gtest/gtest.h>

#include "platform/forms/input_codes.h"
#include "platform/forms/screen.h"
#include "runtime/clock.h"
#include "runtime/convert.h"
#include "tests/app/app_fixture.h"

#include "pages/sets_settings.h"
#include "sets/window/blockssetfrm.h"
#include "sets/store/set_delete.h"
#include "sets/startup/set_startup.h"
#include "sets/menus/set_defaults.h"
#include "sets/state/set_state.h"
#include "sets/window/set_status.h"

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
  INI_PutV("Main", "MinCleanupInterval", 60, MainIni(), kIniWriteDefault);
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
  INI_PutV("Main", "StartupSelSets", "False", MainIni(), kIniWriteDefault);
  INI_PutV("Main", "LeftTop", "0|0", MainIni(), kIniWriteDefault);
  INI_State().INI_CurMode = INI_MissingMode::kEmpty;
  SET_ResetForTest();
  SET_LoadAtStart(false);
  std::vector<std::string> dialog_on;
  SET_Ops().SET_SetsMenuAc = [&] { dialog_on.push_back(SET_CurrentWin()->dSetSecName); };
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

// Action 9 puts off hiding the status window while the current set window
// runs a key action or has one queued; then it hides and unloads it.
TEST_F(SchedulerWindowTest, StatusWindowStaysUntilTheSetWindowsKeyActionsAreDone) {
  MainTmrfrm& m = LoadScheduler();
  auto set = platform::NewForm<BlocksSetfrm>();
  set->Load();
  SET_SetCurrentWin(set);
  SET_ShowStatusInfo("Processing Key. Please Wait.");
  ASSERT_NE(MSE_State().InfoMsgWin, nullptr);
  auto run9 = [&] {
    std::int32_t ac = kMtAcCloseStatus;
    std::string parm;
    m.pDoAcFromTmr(ac, parm);
  };
  std::int32_t used = 0;
  DOAC_Queue(*set, "-1|EZ", "", used, -1);
  run9();
  EXPECT_NE(MSE_State().InfoMsgWin, nullptr);
  EXPECT_TRUE(DOAC_IsQueued(m, std::to_string(kMtAcCloseStatus)));
  DOAC_Cancel(*set, "-1");
  set->dProcessingAc = -1;
  run9();
  EXPECT_NE(MSE_State().InfoMsgWin, nullptr);
  set->dProcessingAc = 0;
  run9();
  EXPECT_EQ(MSE_State().InfoMsgWin, nullptr);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  SET_ResetForTest();
}

// Action 8 brings the set window back under a pointer that left it, keeps
// half of it on the screen, records the place, and looks again while the
// button is held.
TEST_F(SchedulerWindowTest, DragBringsTheSetWindowUnderThePointerWhileTheButtonIsHeld) {
  MainTmrfrm& m = LoadScheduler();
  auto set = platform::NewForm<BlocksSetfrm>();
  set->Load();
  set->Move(0, 0, 3000, 1500);
  SET_SetCurrentWin(set);
  auto run8 = [&] {
    DOAC_Cancel(m, std::to_string(kMtAcDrag));
    std::int32_t ac = kMtAcDrag;
    std::string parm;
    m.pDoAcFromTmr(ac, parm);
  };
  auto& screen = platform::Screen();
  const float tpp = static_cast<float>(screen.TwipsPerPixelX());
  struct Case {
    const char* name;
    std::int32_t x_px, y_px;
    std::int16_t buttons;
    float left, top;  // expected; -1: kept at least half on the screen
    bool again;
  };
  const Case cases[] = {
      {"outside, held: centred on the pointer", 600, 400, platform::vbLeftButton, 600 * tpp - 1500, 400 * tpp - 750,
       true},
      {"inside, released: nothing moves", 600, 400, 0, 600 * tpp - 1500, 400 * tpp - 750, false},
      {"far corner: half stays on the screen", 1023, 767, platform::vbLeftButton, -1, -1, true},
  };
  for (const Case& c : cases) {
    screen.SetCursorPos(c.x_px, c.y_px);
    screen.SetMouseButtons(c.buttons);
    run8();
    if (c.left >= 0) {
      EXPECT_EQ(set->Left(), c.left) << c.name;
      EXPECT_EQ(set->Top(), c.top) << c.name;
    } else {
      EXPECT_LE(set->Left() + set->Width() / 2, screen.Width()) << c.name;
      EXPECT_LE(set->Top() + set->Height() / 2, screen.Height()) << c.name;
    }
    EXPECT_EQ(DOAC_IsQueued(m, std::to_string(kMtAcDrag)), c.again) << c.name;
    platform::ProfileClearCache();
    EXPECT_EQ(INI_GetV("Main", "LeftTop", MainIni(), INI_MissingMode::kEmpty),
              runtime::CStr(set->Left()) + "|" + runtime::CStr(set->Top()))
        << c.name;
  }
  screen.SetMouseButtons(0);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  SET_ResetForTest();
}

}  // namespace
}  // namespace velto::testing
