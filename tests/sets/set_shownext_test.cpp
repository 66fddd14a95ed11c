// The show-next choice through the user's hands: counter clicks under the
// configured modifier keys, the F8 colour cycle with the menu's check marks,
// Show Next steps from the chosen lists, the pause dialog of a press while
// the sets load, the label buttons, and the user menu copies' check marks.
#include <gtest/gtest.h>

#include "common/ui/mse.h"
#include "pages/sets_settings.h"
#include "platform/controls/menu.h"
#include "sets/window/set_counters.h"
#include "sets/window/set_menu_handlers.h"
#include "tests/sets/set_fixture.h"

namespace velto::testing {
namespace {

class SetShowNextTest : public SetWinTest {
 protected:
  void SetUp() override {
    SetWinTest::SetUp();
    SET_State().reset();
    SET_State().HoardSetsIni = "C:\\Velto Data\\param\\HoardSets.ini";
    Settings("ClkF8Sel=Ctrl\r\nClkLst=not press\r\n");
    // The window's own operations live; those of other parts recorded.
    ResetStandIns();
    // Those of other parts stay recorded: the browser's status line, the set
    // for saved pages and the tips.
    for (const char* name : {"IE_QueueStatusMsg", "SETS_SetSaveSet", "fMnu_HT_Click"}) Record(name);
    for (const char* name :
         {"IE_StartQuitBlank", "SET_IndexPage", "DC_FetcherDiagDlg", "OPT_SetFltrMnuChecks", "fMnu_EIS_Click",
          "fMnu_X_Click", "fMnu_EZ_Click", "fMnu_EIB_Click", "fMnu_EIJ_Click", "fMnu_EIA_Click", "fMnu_EIG_Click", "fMnu_EIP_Click"}) {
      Record(name);
    }
    SET_Hooks().ShowNext = [this](BlocksSetfrm&, std::int16_t colour, bool new_win) {
      calls_.push_back("ShowNext(" + std::to_string(colour) + (new_win ? ",new" : "") + ")");
      return shown_;
    };
    w_ = NewWindow();
    w_->dSetSecName = "1";
    w_->Show();
    w_->pSetCnt(0, 1, 2, 3, 5);
    Calls();
  }
  void TearDown() override {
    MSE_State().MSE_EventsOff = kFalse;
    w_.reset();
    SET_State().reset();
    SetWinTest::TearDown();
  }
  void Settings(const std::string& clicks) {
    WriteSettings("CntRows=3\r\nMinWd=300\r\nET=False\r\n" + clicks);
  }
  void Fill(std::int16_t colour, std::int32_t items) {
    for (std::int32_t i = 1; i <= items; ++i) {
      w_->pPutArr_Inx(-3, -1, std::to_string(40000 + i) + "|" + std::to_string(i) + "|1;1", 0, colour);
    }
  }
  // The calls that show what a step chose, without the status-text and
  // check-mark refreshes every press makes.
  std::vector<std::string> Chosen() {
    std::vector<std::string> out;
    for (const std::string& c : Calls()) {
      if (c.rfind("IE_QueueStatusMsg(|", 0) == 0 || c == "OPT_SetFltrMnuChecks") continue;
      out.push_back(c);
    }
    return out;
  }
  std::string Checked() {
    std::string out;
    for (const char* code : {"EOT", "EON", "EOE", "EOQ"}) {
      if (w_->MenuOf(code)->Checked()) out += std::string(out.empty() ? "" : " ") + code;
    }
    return out;
  }
  using Calls_ = std::vector<std::string>;
  std::shared_ptr<BlocksSetfrm> w_;
  bool shown_ = false;
};

TEST_F(SetShowNextTest, CounterClickChoosesTheF8ListOrOpensTheListAsTheSettingsSay) {
  const std::string changed = "IE_QueueStatusMsg(Velto Selected List Changed.|True)";
  struct Case {
    const char* settings;
    std::int16_t counter;
    std::int16_t shift;
    const char* marks;  // after the click, from none
    Calls_ calls;
  };
  const Case cases[] = {
      {"ClkF8Sel=Ctrl\r\nClkLst=not press\r\n", kColGreen, 2, "3", {changed}},
      {"ClkF8Sel=Ctrl\r\nClkLst=not press\r\n", kColBlue, 2, "2|3", {changed}},
      {"ClkF8Sel=Ctrl\r\nClkLst=not press\r\n", kColAmber, 2, "2", {changed}},
      {"ClkF8Sel=Ctrl\r\nClkLst=not press\r\n", kColPurple, 2, "5", {changed}},
      {"ClkF8Sel=Ctrl\r\nClkLst=not press\r\n", kColSets, 2, "", {changed}},
      {"ClkF8Sel=Ctrl\r\nClkLst=not press\r\n", kColRed, 2, "", {}},
      {"ClkF8Sel=Ctrl\r\nClkLst=not press\r\n", kColGreen, 0, "", {"fMnu_EIG_Click"}},
      {"ClkF8Sel=Ctrl\r\nClkLst=not press\r\n", kColSets, 0, "", {"fMnu_EIS_Click"}},
      {"ClkF8Sel=Ctrl\r\nClkLst=not press\r\n", kColRed, 4, "", {}},
      // A missing or unrecognised setting never matches a click.
      {"ClkLst=not press\r\n", kColGreen, 2, "", {}},
      {"ClkF8Sel=Control key\r\nClkLst=none\r\n", kColGreen, 0, "", {}},
      // Both run when both settings name the same keys.
      {"ClkF8Sel=Alt+Ctrl\r\nClkLst=ctrl alt\r\n", kColAmber, 6, "2", {changed, "fMnu_EIA_Click"}},
  };
  for (const Case& c : cases) {
    Settings(c.settings);
    LST_MarkShowNextColour(*w_, -1, false);  // no mark
    Calls();
    user_.Click(w_->fCnt(c.counter), c.shift);
    EXPECT_EQ(LST_MarkedColours(*w_), c.marks) << c.settings << c.counter;
    EXPECT_EQ(Chosen(), c.calls) << c.settings << c.counter;
  }
}

TEST_F(SetShowNextTest, SwitchColourCyclesAndTheMenuChecksTheMatchingF8Item) {
  const std::pair<const char*, const char*> cycle[] = {
      {"3", "EON"}, {"2", "EOE"}, {"5", "EOQ"}, {"2|3", "EOT"}, {"3", "EON"}};
  for (const auto& [marks, item] : cycle) {
    w_->DoMnuKeys("-SwtchColr", "-1", false);
    EXPECT_EQ(LST_MarkedColours(*w_), marks);
    EXPECT_NE(prefix_.ReadFile(SET_SetsIni()).find(std::string("CDSSelInx=") + marks + "\r\n"), std::string::npos);
    w_->RunHandler(fMnu_E_Click);
    EXPECT_EQ(Checked(), item) << marks;
  }
  // Marks on two colours other than Amber and Green check none of the four.
  LST_MarkShowNextColour(*w_, kColBlue, false);
  LST_MarkShowNextColour(*w_, kColPurple, true);
  w_->RunHandler(fMnu_E_Click);
  EXPECT_EQ(Checked(), "");
}

TEST_F(SetShowNextTest, ShowNextTakesTheChosenListsAndKeepsAmberOrGreen) {
  w_->DoMnuKeys("EOT", "-1", false);
  Fill(kColAmber, 2);
  Calls();
  // Amber or Green with an empty Green list walks Amber, and the choice stays.
  w_->DoMnuKeys("-ShwNxt", "-1", false);
  EXPECT_EQ(Chosen(), Calls_{"ShowNext(2)"});
  EXPECT_EQ(LST_MarkedColours(*w_), "2|3");
  w_->DoMnuKeys("-ShwNxtNewWin", "-1", false);
  EXPECT_EQ(Chosen(), Calls_{"ShowNext(2,new)"});
  // With a Green item it walks Green; a shown Green item moved to Purple, so
  // the next one sits at the old index.
  Fill(kColGreen, 2);
  w_->dNxtInxGtoShow = 1;
  shown_ = true;
  w_->DoMnuKeys("EOO", "-1", false);
  EXPECT_EQ(Chosen(), (Calls_{"IE_StartQuitBlank", "ShowNext(3)"}));
  EXPECT_EQ(w_->dNxtInxGtoShow, 0);
  EXPECT_EQ(LST_MarkedColours(*w_), "2|3");
  EXPECT_EQ(SET_Hooks().GetLastFnCode(), "EOO");
  // Purple always marks itself alone; Amber then replaces a choice without it.
  w_->DoMnuKeys("EOP", "-1", false);
  EXPECT_EQ(LST_MarkedColours(*w_), "5");
  EXPECT_EQ(Chosen(), (Calls_{"IE_StartQuitBlank", "ShowNext(5)"}));
  w_->DoMnuKeys("EOA", "-1", false);
  EXPECT_EQ(LST_MarkedColours(*w_), "2");
  Calls();
  // No mark: nothing to show.
  LST_MarkShowNextColour(*w_, -1, false);
  w_->DoMnuKeys("-ShwNxt", "-1", false);
  EXPECT_EQ(Chosen(), Calls_{});
}

TEST_F(SetShowNextTest, ListOfTheChosenColourSaysWhenGreenAndAmberAreEmpty) {
  w_->DoMnuKeys("EOT", "-1", false);
  user_.Answer("OK");
  w_->DoMnuKeys("-LstItms", "-1", false);
  ASSERT_EQ(user_.PendingAnswers(), 0u);
  Fill(kColAmber, 1);
  Calls();
  w_->DoMnuKeys("-LstItms", "-1", false);
  EXPECT_EQ(Chosen(), Calls_{"fMnu_EIA_Click"});
  Fill(kColGreen, 1);
  Calls();
  w_->DoMnuKeys("-LstItms", "-1", false);
  EXPECT_EQ(Chosen(), Calls_{"fMnu_EIG_Click"});
  w_->DoMnuKeys("EOQ", "-1", false);
  Calls();
  w_->DoMnuKeys("-LstItms", "-1", false);
  EXPECT_EQ(Chosen(), Calls_{"fMnu_EIP_Click"});
}

TEST_F(SetShowNextTest, ShowListSetsTheIndexOnlyWhenGiven) {
  w_->pShowList(kColAmber, 40000);
  EXPECT_EQ(w_->dNxtInxAtoShow, 40000);
  w_->pShowList(kColAmber);
  EXPECT_EQ(w_->dNxtInxAtoShow, 40000);
  w_->pShowList(kColSets, 3);
  w_->pShowList(9, 3);
  EXPECT_EQ(Chosen(), (Calls_{"fMnu_EIA_Click", "fMnu_EIA_Click", "fMnu_EIS_Click"}));
}

TEST_F(SetShowNextTest, RightPressWhileSetsLoadOffersToPauseAbortOrSkipChecks) {
  bool faster = false;
  SET_Hooks().StartupRunning = [] { return true; };
  SET_Hooks().LoadFaster = [&] { faster = true; };
  MSE_State().MSE_EventsOff = kTrue;  // the loading pumps events
  user_.Answer("No - Continue");
  user_.PressMouse(w_->fCnt(kColGreen), platform::vbRightButton);
  EXPECT_EQ(user_.PendingAnswers(), 0u);
  EXPECT_FALSE(faster);
  EXPECT_EQ(Chosen(), Calls_{});
  user_.Answer("No - Continue but Skip page checks");
  user_.PressMouse(w_->fCnt(kColGreen), platform::vbRightButton);
  EXPECT_TRUE(faster);
  user_.Answer("Yes - Abort");
  user_.PressMouse(w_->fCnt(kColGreen), platform::vbRightButton);
  EXPECT_EQ(MSE_State().MSE_EventsOff, kFalse);
  EXPECT_EQ(Chosen(), Calls_{"fMnu_X_Click"});
  // Once the sets are loaded a right press is the menu again.
  SET_Hooks().StartupRunning = [] { return false; };
  user_.AnswerPopup("");
  user_.PressMouse(w_->fCnt(kColGreen), platform::vbRightButton);
  EXPECT_EQ(user_.PendingAnswers(), 0u);
}

TEST_F(SetShowNextTest, DiagnosticsOpenOnlyForAllModifiersOnTheRedCounter) {
  const std::tuple<std::int16_t, std::int16_t, bool> cases[] = {
      {kColRed, 7, true}, {kColRed, 6, false}, {kColGreen, 7, false}};
  for (const auto& [counter, shift, opens] : cases) {
    user_.AnswerPopup("");
    user_.PressMouse(w_->fCnt(counter), platform::vbRightButton, shift);
    const Calls_ expected = opens ? Calls_{"DC_FetcherDiagDlg"} : Calls_{};
    EXPECT_EQ(Chosen(), expected) << counter << " " << shift;
  }
}

TEST_F(SetShowNextTest, LabelButtonsRunTheirItems) {
  SETW_State().Showbu = true;
  LST_LayoutCounters(*w_);
  user_.Click(w_->fButt(0));
  user_.Click(w_->fButt(1));
  EXPECT_EQ(Chosen(), (Calls_{"SET_IndexPage(1)", "fMnu_EZ_Click"}));
  user_.AnswerPopup("");
  user_.Click(w_->fButt(2));
  EXPECT_EQ(user_.PendingAnswers(), 0u);
}

TEST_F(SetShowNextTest, UserMenuCopiesFollowTheCheckMarksOfTheirItems) {
  auto& z = dynamic_cast<platform::Menu&>(w_->ControlByName("fMnu_z_", 0));
  auto& zz1 = dynamic_cast<platform::ControlArray<platform::Menu>&>(*w_->ArrayByName("fMnu_zz1_"));
  zz1.Load(1);
  z.SetTag("EM|Show Images");
  zz1(1).SetTag("EM");
  platform::Menu& images = *w_->MenuOf("EM");
  // The copy takes the real item's mark when the menu pops up.
  images.SetChecked(true);
  user_.AnswerPopup("");
  user_.PressForm(*w_, platform::vbRightButton, 0, 600, 600);
  EXPECT_TRUE(z.Checked());
  // Element 1 lies past the bound an empty dUbnd_Mnu_z_ gives.
  EXPECT_FALSE(zz1(1).Checked());
  w_->dUbnd_Mnu_z_ = "1";
  SET_Ops().SetUserMnuChecks(*w_);
  EXPECT_TRUE(zz1(1).Checked());
  // Switched off, the copies lose their marks; so does a non-menu code's copy.
  images.SetChecked(false);
  SET_Ops().SetUserMnuChecks(*w_);
  EXPECT_FALSE(z.Checked());
  EXPECT_FALSE(zz1(1).Checked());
  z.SetTag("-ShwNxt");
  z.SetChecked(true);
  SET_Ops().SetUserMnuChecks(*w_);
  EXPECT_FALSE(z.Checked());
  // Last, the filter items' marks from the main settings.
  EXPECT_EQ(Calls().back(), "OPT_SetFltrMnuChecks");
}

}  // namespace
}  // namespace velto::testing
