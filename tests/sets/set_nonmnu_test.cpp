// The non-menu codes: the row each describes, what running each does, and
// that a code in another case or with another action is not run.
#include <gtest/gtest.h>

#include "sets/window/blockssetfrm.h"
#include "tests/sets/set_fixture.h"

namespace velto::testing {
namespace {

// Each test gets one shown window and drives it through DoMnuKeys, whose second argument picks the
// mode: "-2" returns the code's row, "-1" runs it, "-3" does nothing. Operations are not run for
// real: with no Record calls here, the recording comes from the base fixture, and Calls() hands
// back what was recorded since it was last asked.
class SetNonMnuTest : public SetWinTest {
 protected:
  void SetUp() override {
    SetWinTest::SetUp();
    w_ = NewWindow();
    w_->Show();
    // Drops whatever creating and showing the window recorded, so a test's first Calls() holds
    // only its own work.
    Calls();
  }
  std::shared_ptr<BlocksSetfrm> w_;
};

TEST_F(SetNonMnuTest, EveryCodeDescribesItselfWithItsCategory) {
  // A row is split by "|": the text, four "-1" fields, an empty field, then the category. "-HL"
  // thus has seven fields ending in "Help", while the dummy entry stops after its four "-1" fields
  // and has no category.
  const std::pair<const char*, const char*> rows[] = {
      {"Dummy add split at End list", "-|-1|-1|-1|-1"},
      {"-HL", "Show Help for Last Function Used|-1|-1|-1|-1||Help"},
      {"-ShwNxtNewWin", "Show Next Item (from selected list) in new window|-1|-1|-1|-1||Navigation keys"},
      {"-ShwNxt", "Show Next Item (from selected list)|-1|-1|-1|-1||Navigation keys"},
      {"LookUnder", "Look Under (View Source Formatted)|-1|-1|-1|-1||Special Keys"},
      {"-togadr", "Show address bar in current IE window|-1|-1|-1|-1||Special Keys"},
      {"RClick", "Show Velto Menu|-1|-1|-1|-1||Navigation keys"},
      {"DblClick", "Double Click (Lists only)|-1|-1|-1|-1||Mouse Keys"},
      {"88", "Sort by selected Col (Lists only)|-1|-1|-1|-1||Mouse Keys"},
      {"-LstItms", "Select Item from List (for selected list)|-1|-1|-1|-1||Navigation keys"},
      {"-SwtchColr", "Switch selected List Color (for Show Next Item [F8])|-1|-1|-1|-1||Navigation keys"},
      {"-redspcur",
       "Re-Display Page to Apply Show Images/Scripts (Page on a Velto list ONLY)|-1|-1|-1|-1||Velto Keys"},
      {"-GrabByNmr", "Browsing By Numbers - Enter numbers of links to grab or surf to|-1|-1|-1|-1||Velto Keys"},
      {"-U", "Refresh Page using IE (Page on a Velto list ONLY)|-1|-1|-1|-1||Velto Keys"},
      {"-R", "Refresh Page - Send To Blue (Page on a Velto list ONLY)|-1|-1|-1|-1||Velto Keys"},
      {"-L", "List Items Reqd (Page on a Velto list ONLY)|-1|-1|-1|-1||Velto Keys"},
      {"-S", "Show Link Source (Page on a Velto list ONLY)|-1|-1|-1|-1||Velto Keys"},
      {"-E", "Delete from List (Page on a Velto list ONLY)|-1|-1|-1|-1||Velto Keys"},
      {"-V", "Add Saved Pages to Current Set when press F2|-1|-1|-1|-1||Save Page"},
      {"FA", "Save Form Contents|-1|-1|-1|-1||Save Page"},
      {"-SelSvdForms", "Load Saved Form Data|-1|-1|-1|-1||Save Page"},
      {"-GrabSel", "Grab Selected Links.|-1|-1|-1|-1||Velto Keys"},
      {"-GrabAll", "Grab All Links.|-1|-1|-1|-1||Velto Keys"},
      {"-GrabList", "Select Links to Grab from a List.|-1|-1|-1|-1||Velto Keys"},
      {"-GrabImgs", "Grab All/Selected Images from the page.|-1|-1|-1|-1||Velto Keys"},
      {"-FFGr", "Open all Pages from Green List in FireFox tabs.|-1|-1|-1|-1||Velto Keys"},
      {"-FFPu", "Open all Pages from Purple List in FireFox tabs.|-1|-1|-1|-1||Velto Keys"},
      {"-FFAm", "Open all Pages from Amber List in FireFox tabs.|-1|-1|-1|-1||Velto Keys"},
      {"-K", "Edit Link or Saved Page.|-1|-1|-1|-1||Velto Keys"},
  };
  for (const auto& [code, row] : rows) {
    EXPECT_EQ(w_->DoMnuKeys(code, "-2", false), row) << code;
    // "-3" does nothing, and the menu is never asked.
    EXPECT_EQ(w_->DoMnuKeys(code, "-3", false), "") << code;
  }
  // Checked once after the loop, so a single recorded call from any code in either mode fails
  // here: asking for a description must not start the operation.
  EXPECT_TRUE(Calls().empty());
  // Codes compare exactly.
  EXPECT_EQ(w_->DoMnuKeys("-graball", "-2", false), "");
}

TEST_F(SetNonMnuTest, RunningACodeCallsItsOperationAndRecordsTheLastFunction) {
  struct Case {
    const char* code;
    std::vector<std::string> calls;
    const char* last_fn;  // nullptr: unchanged
  };
  // Two purple entries and no amber one give the list-opening codes something to tell apart:
  // "-FFPu" must pass on "1|2", while "-FFAm" ends with an empty list.
  w_->pPutArr_Inx(-3, -1, "1|1|1;a", 0, kColPurple);
  w_->pPutArr_Inx(-3, -1, "2|2|1;b", 0, kColPurple);
  // "-V" hands this section name on, hence SETS_SetSaveSet(7) below.
  w_->dSetSecName = "7";
  // The recorded last function is often not the code that ran: "-ShwNxt" leaves "EON" and
  // "-togadr" leaves "EID". Entries with no calls and nullptr must leave no trace at all.
  const std::vector<Case> cases = {
      {"Dummy add split at End list", {}, nullptr},
      {"DblClick", {}, nullptr},
      {"88", {}, nullptr},
      {"FA", {}, nullptr},
      {"-HL", {"HLP_ShowFnHelp(before)"}, nullptr},
      {"-ShwNxtNewWin", {"ShowNextSelected(True)"}, "EON"},
      {"-ShwNxt", {"ShowNextSelected(False)"}, "EON"},
      {"LookUnder", {}, "LookUnder"},
      {"-togadr", {}, "EID"},
      {"-LstItms", {"ListSelectedColour"}, "EIG"},
      {"-SwtchColr", {"SwitchF8Colour"}, "EON"},
      {"-redspcur", {"LST_DoPageKeyAc(-redspcur)"}, nullptr},
      {"-GrabByNmr", {"LST_DoPageKeyAc(-GrabByNmr)"}, nullptr},
      {"-E", {"LST_DoPageKeyAc(-E)"}, nullptr},
      {"-V", {"SETS_SetSaveSet(7)"}, nullptr},
      {"-SelSvdForms", {"SAV_LoadFormData"}, nullptr},
      {"-GrabAll", {"CHKKY_ReqAction(-GrabAll)"}, nullptr},
      {"-GrabImgs", {"CHKKY_ReqAction(-GrabImgs)"}, nullptr},
      {"-FFPu", {"LST_OpenSelected(FireFox|5|1|2)"}, nullptr},
      {"-FFAm", {"LST_OpenSelected(FireFox|2|)"}, nullptr},
      {"-K", {"LST_DoPageKeyAcK(-K)"}, nullptr},
  };
  Calls();
  for (const Case& c : cases) {
    // Set anew for each case, otherwise the "EON" left by one code could hide that the next one
    // wrongly kept or changed it. "-HL" also passes this value on as its help topic.
    SET_Hooks().SetLastFnCode("before");
    EXPECT_EQ(w_->DoMnuKeys(c.code, "-1", false), "") << c.code;
    EXPECT_EQ(Calls(), c.calls) << c.code;
    EXPECT_EQ(SET_Hooks().GetLastFnCode(), c.last_fn != nullptr ? c.last_fn : "before") << c.code;
  }
}

TEST_F(SetNonMnuTest, HelpForTheLastFunctionCancelsThePendingBrowserStatusText) {
  std::int32_t used = 0;
  // The entry has to be waiting before "-HL" runs. The empty queue afterwards shows both that it
  // was removed and that "-HL" queued nothing itself.
  DOAC_Queue(*main_, "4", "", used, -1);
  w_->DoMnuKeys("-HL", "-1", false);
  EXPECT_EQ(main_->Queued(), "");
}

TEST_F(SetNonMnuTest, RClickPopsUpTheMenuAtTheLowerRightCornerOfTheSurface) {
  w_->fPicAll.Move(0, 0, 1500, 900);
  // The answer is given beforehand because the popup comes up inside the DoMnuKeys call.
  user_.AnswerPopup("");
  w_->DoMnuKeys("RClick", "-1", false);
  // The order counts: the status message is queued first, then the user menu marks are refreshed,
  // then the menu's own click handler runs.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"IE_QueueStatusMsg(|True)", "SetUserMnuChecks",
                                               "fMnu_HoardixMenu_Click"}));
  // The stored position is used once.
  EXPECT_EQ(MSE_State().MSE_PopupX, 0);
}

}  // namespace
}  // namespace velto::testing
