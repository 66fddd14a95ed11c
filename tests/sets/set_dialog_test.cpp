// The sets dialog through TestUser: row and detail texts, every button with
// its answers and cancel paths, F2, a set closed meanwhile, the duplicate
// count shown on the next pass.
#include <gtest/gtest.h>

#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "pages/sets_settings.h"
#include "pages/uau_table.h"
#include "sets/window/blockssetfrm.h"
#include "sets/menus/set_dialog.h"
#include "tests/dialogs/dialog_buttons.h"
#include "tests/sets/set_fixture.h"

namespace velto::testing {
namespace {

using platform::Form;
using Steps = std::vector<std::function<void(Form&)>>;


// Two loaded sets serve every test here: set 1 is current and holds 12 Green and 3 Amber items,
// set 2 is empty and named Work. Press, Type and Answer do nothing when called; they return steps
// that Run queues and that act once a form is showing. The steps hold this fixture's pointer, so
// they must run before it is torn down.
class SetsDialogTest : public SetWinTest {
 protected:
  void SetUp() override {
    SetWinTest::SetUp();
    UAU_Init();
    // The switch, close and save-set calls are logged as text such as "SET_SwitchWindow(2)", which
    // Calls() hands back for comparison.
    Record("SET_SwitchWindow");
    Record("SET_Close");
    Record("SETS_SetSaveSet");
    Record("pSetCnt");
    SET_State().HoardSetsIni = sets_ini_;
    prefix_.WriteFile(sets_ini_, "[Main]\r\nSetsLdd=1|2\r\n[2]\r\nUserName4Set=Work\r\n");
    // The ini file was written directly, so cached profile data has to go before the dialog reads
    // the set names.
    platform::ProfileClearCache();
    L_PutS(SET_State().LoadedSetList, 1, "1");
    L_PutS(SET_State().LoadedSetList, 2, "2");
    // Set 1 is the save set as well as the current one, so its row carries both marks and the row
    // of set 2 carries none.
    SET_State().SaveSetSecName = "1";
    one_ = Window("1", 12, 3);
    two_ = Window("2", 0, 0);
    SET_SetCurrentWin(one_);
    // Drops whatever was logged while the windows were built, so a test compares only its own
    // calls.
    Calls();
  }
  void TearDown() override {
    // The page table outlives a single test; clearing it keeps the pages registered here out of
    // the next one.
    UAU_Init();
    SetWinTest::TearDown();
  }
  // A window with `green` Green and `amber` Amber items of distinct pages.
  std::shared_ptr<BlocksSetfrm> Window(const std::string& section, int green, int amber) {
    auto w = NewWindow();
    w->dSetSecName = section;
    for (int i = 0; i < green + amber; ++i) {
      bool added = false;
      const std::int32_t page = UAU_AppendKey("gPAFN_DirPages", "http://www.site" + section + ".org/p" +
                                                                    std::to_string(i), added);
      w->pPutArr_Inx(-3, -1, std::to_string(page) + "|0", 0, i < green ? kColGreen : kColAmber);
    }
    return w;
  }
  // Presses the button of that caption with row `row` selected (-1: none).
  std::function<void(Form&)> Press(std::string caption, std::int32_t row) {
    // Caption and row are captured by value because the step runs long after Press has returned.
    return [this, caption, row](Form& f) {
      Msgbxform& d = Dlg(f);
      // A notice from the previous pass lies over the list. It is noted and dismissed with Return
      // before the buttons are used, so notices_ receives a result one step after the press that
      // caused it.
      if (d.fValiPic.Visible()) {
        notices_.push_back(d.fValiLabel(0).Caption());
        user_.PressKey(platform::vbKeyReturn);
      }
      // Counted before the click, so rows_shown_ tells how many sets each pass listed.
      rows_shown_.push_back(d.fListBox(0).ListCount());
      d.fListBox(0).SetListIndex(row);
      for (std::int32_t i : d.fButton.Indexes()) {
        // Hidden buttons are skipped, and the step returns right after the click because the click
        // may close the form whose buttons are being walked.
        if (d.fButton(i).Visible() && d.fButton(i).Caption() == caption) {
          user_.Click(d.fButton(i));
          return;
        }
      }
      ADD_FAILURE() << "no button " << caption;
      // Escape ends the dialog after a failed lookup; otherwise the modal loop would wait for a
      // click that never comes.
      user_.PressKey(platform::vbKeyEscape);
    };
  }
  std::function<void(Form&)> Type(std::string text) {
    return [this, text](Form& f) {
      Dlg(f).fTextBox(0).SetText(text);
      user_.PressKey(platform::vbKeyReturn);
    };
  }
  std::function<void(Form&)> Answer(std::string caption) {
    return [this, caption](Form& f) {
      for (std::int32_t i : Dlg(f).fButton.Indexes()) {
        if (Dlg(f).fButton(i).Caption() == caption) {
          user_.Click(Dlg(f).fButton(i));
          return;
        }
      }
      ADD_FAILURE() << "no answer " << caption;
    };
  }
  // Runs the dialog with the steps as the user's answers; all are used.
  void Run(const Steps& steps) {
    // Each step answers one showing of a form, in queue order, so the list must name every message
    // and input box as well as every return to the set list. A step left over means the dialog
    // ended too early.
    for (const auto& s : steps) user_.AnswerWith(s);
    SET_SetsMenuAc();
    EXPECT_EQ(user_.PendingAnswers(), 0u);
    for (platform::Form& f : platform::Forms()) EXPECT_EQ(dynamic_cast<Msgbxform*>(&f), nullptr) << "a dialog stayed";
  }

  const std::string sets_ini_ = "C:\\Velto Data\\param\\HoardSets.ini";
  std::shared_ptr<BlocksSetfrm> one_, two_;
  std::vector<std::string> notices_;
  std::vector<std::int32_t> rows_shown_;
};

TEST_F(SetsDialogTest, RowsCarryMarksNamesAndSummaries) {
  const SetsDialogRows r = SET_SetsDialogRows();
  ASSERT_EQ(r.rows.size(), 2u);
  // Set 1 has no UserName4Set in the ini file, so its row falls back to "Set: 1/2"; set 2 shows
  // its name instead.
  EXPECT_EQ(r.rows[0], "* + 1.  Set: 1/2 - Green 12. Amber 3. ");
  EXPECT_EQ(r.rows[1], "2. Work - NONE");
  EXPECT_EQ(r.current, 0);
  EXPECT_EQ(r.sections, (std::vector<std::string>{"1", "2"}));
  // The detail: the row's head, an empty line, then one block per list in
  // the order Green, Amber.
  EXPECT_EQ(r.details[0].rfind("* + 1.  Set: 1/2\r\n\r\n**** Green 12 links.\nLink sites: SITE1.\n\r\nLinks: ", 0), 0u)
      << r.details[0];
  EXPECT_NE(r.details[0].find("**** Amber 3 links."), std::string::npos);
  EXPECT_LT(r.details[0].find("Green"), r.details[0].find("Amber"));
  // A set whose lists are all empty shows only its row head.
  EXPECT_EQ(r.details[1], "2. Work");
}

TEST_F(SetsDialogTest, ButtonsAndAnswers) {
  // Rows count from 0 and sets from 1, so a press on row 1 is expected to log a call for set 2.
  struct Case {
    const char* name;
    Steps steps;
    std::vector<std::string> calls;
    std::string name2;  // UserName4Set of set 2 afterwards
  };
  const std::string kOK = "&OK";
  std::vector<Case> cases;
  cases.push_back({"Select set switches and ends", {Press("&Select set", 1)}, {"SET_SwitchWindow(2)"}, "Work"});
  cases.push_back({"Select set without a row ends", {Press("&Select set", -1)}, {}, "Work"});
  cases.push_back({"OK ends", {Press(kOK, 1)}, {}, "Work"});
  cases.push_back({"Esc ends", {[this](Form&) { user_.PressKey(platform::vbKeyEscape); }}, {}, "Work"});
  // After No the list comes back, which is why a further OK step is needed; cases that end the
  // dialog have no such step.
  cases.push_back({"Close answered No", {Press("Clos&e set", 1), Answer("&No"), Press(kOK, 0)}, {}, "Work"});
  // The close is only logged and set 2 stays loaded, so the later cases can still use row 1.
  cases.push_back(
      {"Close answered Yes", {Press("Clos&e set", 1), Answer("&Yes"), Press(kOK, 0)}, {"SET_Close(2)"}, "Work"});
  cases.push_back({"Close without a row shows again", {Press("Clos&e set", -1), Press(kOK, 0)}, {}, "Work"});
  cases.push_back({"Rename", {Press("Edit Set &Name [F2]", 1), Type("Home"), Press(kOK, 1)}, {}, "Home"});
  // An empty name keeps the set's name, and the user is told.
  std::string told;
  // A single blank counts as empty. The path is list, input box, message, list again.
  cases.push_back({"Rename to nothing",
                   {Press("Edit Set &Name [F2]", 1), Type(" "),
                    [&](Form& f) {
                      told = Dlg(f).fMsg.Caption();
                      user_.PressKey(platform::vbKeyReturn);
                    },
                    Press(kOK, 1)},
                   {},
                   "Work"});
  cases.push_back({"F2 renames the selected set",
                   {[this](Form& f) {
                      Dlg(f).fListBox(0).SetListIndex(1);
                      user_.PressKey(kSetsDlgRenameKey);
                    },
                    Type("Keys"), Press(kOK, 1)},
                   {},
                   "Keys"});
  cases.push_back({"save set", {Press("Select this set for Sa&ve Pages", 1), Press(kOK, 1)}, {"SETS_SetSaveSet(2)"},
                   "Work"});
  // Here a message must be answered before the list returns, whereas Close without a row goes
  // straight back to it.
  cases.push_back({"save set without a row",
                   {Press("Select this set for Sa&ve Pages", -1), Answer("&OK"), Press(kOK, 1)},
                   {},
                   "Work"});
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one ini file, so the name is put back first; otherwise "Home" from the
    // rename case would carry over.
    INI_PutV("2", "UserName4Set", "Work", sets_ini_);
    Run(c.steps);
    EXPECT_EQ(Calls(), c.calls);
    EXPECT_EQ(INI_GetV("2", "UserName4Set", sets_ini_, INI_MissingMode::kEmpty), c.name2);
  }
  EXPECT_EQ(told.rfind("Set name not changed: the name entered is empty.", 0), 0u) << told;
}

TEST_F(SetsDialogTest, ANewNameShowsOnTheNextPassAndTheSelectionIsKept) {
  std::vector<std::string> shown;
  std::vector<std::int32_t> selected;
  auto look = [&](Form& f) {
    shown.push_back(Dlg(f).fListBox(0).List(1));
    selected.push_back(Dlg(f).fListBox(0).ListIndex());
    user_.PressKey(platform::vbKeyEscape);
  };
  // Each showing is the only sets window: the last pass's window (kept on
  // screen under the input box) goes before the list shows again.
  std::vector<int> windows;
  auto count = [&](Form& f) {
    int n = 0;
    for (Form& g : platform::Forms()) {
      auto* d = dynamic_cast<Msgbxform*>(&g);
      // Only a visible form with list element 0 counts, which leaves out message and input boxes.
      if (d != nullptr && d->IsLoaded() && d->Visible() && d->fListBox.Exists(0)) ++n;
    }
    windows.push_back(n);
    look(f);
  };
  // Two renames take four steps, and the fifth looks at the third showing of the list: row 1 is
  // still selected and has the second name.
  Run({Press("Edit Set &Name [F2]", 1), Type("Home"), Press("Edit Set &Name [F2]", 1), Type("Home & Garden"), count});
  EXPECT_EQ(selected, std::vector<std::int32_t>{1});
  EXPECT_EQ(shown, std::vector<std::string>{"2. Home & Garden - NONE"});
  EXPECT_EQ(windows, std::vector<int>{1});
  // The first showing selects the current set.
  selected.clear();
  Run({look});
  EXPECT_EQ(selected, std::vector<std::int32_t>{0});
}

TEST_F(SetsDialogTest, ClosingTheOnlySetEndsTheDialog) {
  two_->Unload();
  // No step follows Yes, so a further showing of the list would find no answer queued.
  Run({Press("Clos&e set", 0), Answer("&Yes")});
  EXPECT_EQ(Calls(), std::vector<std::string>{"SET_Close(1)"});
}

TEST_F(SetsDialogTest, ASetClosedMeanwhileIsReportedAndTheDialogStays) {
  std::string message;
  Run({[&](Form& f) {
         two_->Unload();  // closed while the dialog is up
         // The list was filled before the unload, so row 1 can still be chosen although its set is
         // gone.
         Press("&Select set", 1)(f);
       },
       [&](Form& f) {
         message = Dlg(f).fMsg.Caption();
         user_.PressKey(platform::vbKeyReturn);
       },
       Press("&OK", 0)});
  EXPECT_EQ(message, "That set is no longer loaded. Restart Velto to reload all sets or select another set now.");
  // The first pass listed both sets; the pass after the message was built anew and lists one.
  EXPECT_EQ(rows_shown_, (std::vector<std::int32_t>{2, 1}));
  EXPECT_TRUE(Calls().empty());
}

TEST_F(SetsDialogTest, DuplicateCountsShowOnTheNextPass) {
  // Set 2 lists a page of set 1 twice: both go (one within the set, one
  // across sets); then no set holds a duplicate, and 0 is still shown.
  const std::string req = "C:\\Velto Data\\sets\\r1.ini";
  prefix_.WriteFile(req, "[Main]\r\nAbsURLs=1|2\r\n");
  L_PutS(UAU_Table().ReqFileList, -1, "");
  L_PutS(UAU_Table().ReqFileList, -1, req + "|1");
  // Items are stored as "page|0", so the first chunk is the page number that set 2 needs to
  // repeat.
  const std::string page = CHUNK_Get(1, one_->ColourList(kColGreen)->Items()[1]);
  two_->pPutArr_Inx(-3, -1, page + "|1|1;1", 0, kColBlue);
  two_->pPutArr_Inx(-3, -1, page + "|2|1;2", 0, kColRed);
  Run({Press("Delete Duplicate Pa&ges from Set", 1), Press("Delete Duplicate Pages from &All Sets", 0),
       Press("&OK", 0)});
  // The second press reads the result of the first, 2 removed, and the closing OK step reads the 0
  // of the second.
  EXPECT_EQ(notices_, (std::vector<std::string>{"2 Items removed", "0 Items removed"}));
  EXPECT_EQ(two_->pUbndLst(kColBlue) + two_->pUbndLst(kColRed), 0);
  // Set 1 keeps its own copy of the page; only the two entries in set 2 went.
  EXPECT_EQ(one_->pUbndLst(kColGreen), 12);
}

TEST_F(SetsDialogTest, TheMenuItemQueuesTheDialogOnTheScheduler) {
  ResetStandIns();
  one_->DoMnuKeys("EIS", "-1", false);
  EXPECT_EQ(CHUNK_Get(1, main_->Queued()), "1");
}

}  // namespace
}  // namespace velto::testing
