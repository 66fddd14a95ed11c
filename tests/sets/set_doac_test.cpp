// The set window as a host of deferred actions: run, describe and list
// codes, the modal-dialog wait, the key delay, and what an error leaves.
#include <gtest/gtest.h>

#include "common/system/timeout.h"
#include "common/ui/mse.h"
#include "runtime/vb_error.h"
#include "sets/blockssetfrm.h"
#include "tests/sets/set_fixture.h"

namespace velto::testing {
namespace {

class SetDoAcTest : public SetWinTest {
 protected:
  void SetUp() override {
    SetWinTest::SetUp();
    w_ = NewWindow();
    main_->processing = &w_->dProcessingAc;
    Calls();
  }
  std::shared_ptr<BlocksSetfrm> w_;
};

TEST_F(SetDoAcTest, EveryActionQueuesOnTheBaseElementDueAtOnceAndNeverInsideAPump) {
  for (std::int32_t ac : {-1, -2, -3, 7}) {
    DOAC_State().parms = DoAcParms{5, kTrue, kFalse, kTrue};
    w_->pGetDoAcParms(ac);
    const DoAcParms& p = DOAC_State().parms;
    EXPECT_EQ(p.TmrInx, 0);
    EXPECT_EQ(p.RunInDoEvents, kFalse);
    EXPECT_EQ(p.Reserved, kTrue);
    EXPECT_EQ(p.NotDue, kFalse);
  }
}

TEST_F(SetDoAcTest, RunDescribeAndListEachLeaveTheirTraces) {
  // -3: the full list for the key screens, no result.
  EXPECT_EQ(w_->pDoAcFromTmr(-3), "");
  EXPECT_EQ(SETW_State().AllCodesText, w_->AllMnuKeys());
  // -2: the row (E's handler runs first), the key delay, no action 9.
  EXPECT_EQ(w_->pDoAcFromTmr(-2, "EZ"),
            "Hoardix - Gra&b Links - &Z  [F7]|-1|2|-1|-1||Hoardix and Sav&ePage menu items|False|False");
  EXPECT_EQ(SETW_State().LastKeyCode, "EZ");
  EXPECT_FALSE(TO_IsUpOnce(SETW_State().KeyDelay));
  EXPECT_TRUE(main_->ran.empty());
  // -1 forced: a disabled item runs; action 9 sees this window still busy.
  w_->MenuOf("EZ")->SetEnabled(false);
  EXPECT_EQ(w_->pDoAcFromTmr(-1, "EZ|True"), "");
  EXPECT_EQ(main_->ran, (std::vector<std::string>{"9| while -1"}));
  EXPECT_EQ(w_->dProcessingAc, 0);
  // Not forced, the disabled item does not run (E's handler does).
  EXPECT_EQ(w_->pDoAcFromTmr(-1, "EZ|False"), "");
  EXPECT_EQ(Calls(), (std::vector<std::string>{"fMnu_E_Click", "fMnu_E_Click", "fMnu_EZ_Click", "fMnu_E_Click"}));
  // Any other action changes nothing.
  main_->ran.clear();
  EXPECT_EQ(w_->pDoAcFromTmr(7, "x"), "");
  EXPECT_EQ(w_->dProcessingAc, 0);
  EXPECT_TRUE(Calls().empty());
  EXPECT_TRUE(main_->ran.empty());
}

TEST_F(SetDoAcTest, WhileAModalDialogIsOpenTheCodeGoesBackToTheHeadOfTheQueue) {
  std::int32_t used = 0;
  DOAC_Queue(*w_, "-1|EK", "", used, -1);
  MSE_State().MSE_ModalOpen = kTrue;
  EXPECT_EQ(w_->pDoAcFromTmr(-1, "EZ|True"), "");
  MSE_State().MSE_ModalOpen = kFalse;
  EXPECT_EQ(w_->fDoActmrArr(0).Tag(), std::string("-1|EZ|True") + std::string(DOAC_Sep) + "-1|EK");
  EXPECT_TRUE(Calls().empty());
}

TEST_F(SetDoAcTest, AnErrorAlwaysPutsTheWindowBackToIdleAndWithoutTrappingReachesTheCaller) {
  SetStandIn("ShowNextSelected", [this](BlocksSetfrm*, const std::string&) {
    EXPECT_EQ(w_->dProcessingAc, -1);
    runtime::Raise(5);
  });
  std::vector<std::string> errors;
  HostHooks().ErrorHandler = [&](std::int32_t err_no, HookForm, std::string& proc, std::string&) {
    errors.push_back(proc + ": " + std::to_string(err_no));
  };
  const std::int16_t ptr = MSE_State().MSE_CurPtr;
  // Trapped: reported under the operation's name, an empty result.
  EXPECT_EQ(w_->pDoAcFromTmr(-1, "-ShwNxt"), "");
  EXPECT_EQ(errors, (std::vector<std::string>{"pDoAcFromTmr: 5"}));
  EXPECT_EQ(w_->dProcessingAc, 0);
  // Not trapped (debug mode): the caller gets the error, and still the
  // window is idle again and the pointer is back.
  trap_ = false;
  EXPECT_THROW(w_->pDoAcFromTmr(-1, "-ShwNxt"), runtime::VbError);
  EXPECT_EQ(w_->dProcessingAc, 0);
  EXPECT_EQ(MSE_State().MSE_CurPtr, ptr);
  EXPECT_EQ(errors.size(), 1u);
}

// Through the user: a bound key queues "-1|<code>" on the window, which runs
// it on a later tick of its timer, and not while a modal dialog is open.
class SetKeyActionTest : public SetDoAcTest {
 protected:
  void SetUp() override {
    SetDoAcTest::SetUp();
    WriteKeys("Reqd Key defns={}|{}|{}|{}|{}\r\nKC120=[EZ|True];[ 0];[ 0]\r\n");
    KEYS_BuildMap();
    w_->Show();
    Calls();
  }
  bool RanEZ() {
    for (const std::string& c : calls_) {
      if (c == "fMnu_EZ_Click") return true;
    }
    return false;
  }
};

TEST_F(SetKeyActionTest, ABoundKeyRunsOnALaterTickAndWaitsOutAModalDialog) {
  user_.PressKey(120);
  // Queued, not run inside the key event.
  EXPECT_EQ(w_->fDoActmrArr(0).Tag(), "-1|EZ|True");
  EXPECT_FALSE(RanEZ());
  // A modal dialog opens before the tick: the code waits for it.
  auto dialog = platform::NewForm<platform::Form>("Dialog");
  bool waited = false;
  user_.AnswerWith([&](platform::Form& f) {
    platform::RunNestedUntil([] { return false; }, 400);
    waited = !RanEZ() && w_->fDoActmrArr(0).Tag() == "-1|EZ|True";
    f.Hide();
  });
  MSE_ShowModal(*dialog);
  EXPECT_TRUE(waited);
  platform::RunNestedUntil([&] { return RanEZ(); }, 3000);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"IE_QueueStatusMsg(|True)", "fMnu_E_Click", "fMnu_EZ_Click"}));
  EXPECT_EQ(w_->fDoActmrArr(0).Tag(), "");
  EXPECT_EQ(main_->ran, (std::vector<std::string>{"9| while -1"}));
  EXPECT_EQ(SET_Hooks().GetLastFnCode(), "EZ");
}

}  // namespace
}  // namespace velto::testing
