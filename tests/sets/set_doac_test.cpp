// The set window as a host of deferred actions: run, describe and list
// codes, the modal-dialog wait, the key delay, and what an error leaves;
// the key definition dialogs on a real set window, whose menu they list.
#include <gtest/gtest.h>

#include <algorithm>
#include <type_traits>

#include "common/system/timeout.h"
#include "common/ui/mse.h"
#include "keys/kdef_dialogs.h"
#include "platform/controls/check_box.h"
#include "platform/controls/command_button.h"
#include "platform/controls/list_box.h"
#include "runtime/vb_error.h"
#include "sets/window/blockssetfrm.h"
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

// The key definition dialogs on the real window: the menu-item list holds the
// window's menu (its code list comes through action -3), a key bound there
// is written, and once the key map is rebuilt the key runs its item.
TEST_F(SetKeyActionTest, AKeyDefinedThroughTheDialogsRunsItsMenuItemAtOnce) {
  WriteKeys("Reqd Key defns={}|{}|{}|{}|{}\r\n");
  KEYS_BuildMap();
  KDEF_State().MenuCodes = [](std::string& tree, std::string& user) {
    tree.clear();
    user = "|Z_(0)|ZZ1|ZZ1_(0)|ZZ2|ZZ2_(0)|ZZ3|ZZ3_(0)|ZZ4|ZZ4_(0)|ZZ5|ZZ5_(0)|";
  };
  auto controls = [](platform::Form& f, auto* kind) {
    std::vector<std::remove_pointer_t<decltype(kind)>*> out;
    for (platform::Control* c : f.Controls()) {
      auto* k = dynamic_cast<std::remove_pointer_t<decltype(kind)>*>(c);
      if (k != nullptr && k->IsLoaded() && k->Visible()) out.push_back(k);
    }
    return out;
  };
  auto press = [&](platform::Form& f, const std::string& caption) {
    for (auto* b : controls(f, static_cast<platform::CommandButton*>(nullptr))) {
      if (b->Caption() == caption) {
        user_.Click(*b);
        return;
      }
    }
    ADD_FAILURE() << "no button " << caption;
  };
  std::int32_t menu_rows = 0;
  // The definitions dialog: the set window's screen, New.
  user_.AnswerWith([&](platform::Form& f) {
    auto lists = controls(f, static_cast<platform::ListBox*>(nullptr));
    ASSERT_EQ(lists.size(), 1u);
    for (std::int32_t i = 0; i < lists[0]->ListCount(); ++i) {
      if (lists[0]->List(i) == KEYS_FormDescs()[kKeysScreenSet]) user_.ClickItem(*lists[0], i);
    }
    press(f, "Ne&w");
  });
  // The menu items: "Show Next Green" with no modifier.
  user_.AnswerWith([&](platform::Form& f) {
    auto lists = controls(f, static_cast<platform::ListBox*>(nullptr));
    ASSERT_EQ(lists.size(), 1u);
    platform::ListBox& l = *lists[0];
    menu_rows = l.ListCount();
    for (std::int32_t i = 0; i < l.ListCount(); ++i) {
      const std::string row = l.List(i);
      if (row.size() >= 15 && row.compare(row.size() - 15, 15, "Show Next Green") == 0) user_.ClickItem(l, i);
    }
    auto boxes = controls(f, static_cast<platform::CheckBox*>(nullptr));
    ASSERT_FALSE(boxes.empty());
    user_.Click(*boxes.front());
    press(f, "&OK");
  });
  ASSERT_TRUE(KDEF_DefineKey(*w_, 115));
  EXPECT_EQ(user_.PendingAnswers(), 0u);
  EXPECT_GT(menu_rows, 60) << "the window's menu items are listed";
  EXPECT_NE(Raw().find("KC115=[EOG|True];[ 0];[ 0]"), std::string::npos) << Raw();
  // The caller rebuilds the map; the key then runs the item on the window.
  KEYS_BuildMap();
  Calls();
  user_.PressKey(115);
  EXPECT_EQ(w_->fDoActmrArr(0).Tag(), "-1|EOG|True");
  platform::RunNestedUntil(
      [&] { return std::find(calls_.begin(), calls_.end(), "fMnu_EOG_Click") != calls_.end(); }, 3000);
  EXPECT_NE(std::find(calls_.begin(), calls_.end(), "fMnu_EOG_Click"), calls_.end());
}

}  // namespace
}  // namespace velto::testing
