// List selection and editing dialogs on an INI store and on a text, and the
// error log viewer built on the grid dialog.
#include "tests/dialogs/dialog_fixture.h"


#include "common/ui/err_handler.h"
#include "dialogs/mb_select.h"
#include "tests/dialogs/dialog_buttons.h"
#include "tests/support/shipped_param.h"

namespace velto::testing {
namespace {

using platform::Form;
using runtime::Variant;

// These tests answer the list dialogs through a scripted user. Handlers are queued with AnswerWith
// in the order the dialogs will appear, then MB_SelectFromList or MB_SelectFromGrid is called. A
// move shows the dialog again and so needs a further handler, while the other buttons end the call
// with a number: 1 Cancel, 2 OK, 3 Remove, 4 New, 5 Edit, 6 Copy. Results are read back from the
// INI store and from the selected field of the arguments. The error log test at the end uses the
// plain DialogTest fixture.
class SelectTest : public DialogTest {
 protected:
  // Builds arguments with each button switched on and the list kept under Lists/Rules. It returns
  // a copy, so a test can change single fields before its call.
  MbSelectArgs Args() {
    MbSelectArgs a;
    a.ini_file = store_;
    a.section = "Lists";
    a.key = "Rules";
    a.item_word = "rule";
    a.ok = true;
    a.cancel_flag = true;
    a.cancel_caption = "&Cancel";
    a.edit_caption = "&Edit";
    a.new_caption = "&New";
    a.remove_caption = "&Remove";
    a.copy_caption = "Cop&y";
    a.up_caption = "Move &Up";
    a.down_caption = "Move &Down";
    return a;
  }
  std::string Stored() { return INI_GetV("Lists", "Rules", store_, INI_MissingMode::kEmpty); }
  // Selects item `index` and presses the button captioned `caption`.
  std::function<void(Form&)> Press(std::int32_t index, std::string caption) {
    // The index and caption are captured by value because the handler runs long after Press has
    // returned. A negative index leaves the selection as the dialog set it.
    return [this, index, caption](Form& f) {
      if (index >= 0) Dlg(f).fListBox(0).SetListIndex(index);
      user_.Click(Button(f, caption));
    };
  }
  const std::string store_ = "C:\\Velto Data\\param\\lists.ini";
};

TEST_F(SelectTest, MoveDownWritesBackAndKeepsTheItemSelected) {
  INI_PutV("Lists", "Rules", "a|b|c", store_);
  // Starts at -2, which is neither an index nor the usual -1 for no selection, so a second pass
  // that never ran cannot look like a result.
  std::int32_t selected_in_second_pass = -2;
  user_.AnswerWith(Press(1, "Move &Down"));
  user_.AnswerWith([&](Form& f) {
    selected_in_second_pass = Dlg(f).fListBox(0).ListIndex();
    user_.Click(Button(f, "&OK"));
  });
  auto a = Args();
  EXPECT_EQ(MB_SelectFromList(a), 2);
  // The item at index 1 moves to index 2. The second dialog opens with it selected, and OK then
  // reports it as "b".
  EXPECT_EQ(Stored(), "a|c|b");
  EXPECT_EQ(selected_in_second_pass, 2);
  EXPECT_EQ(a.selected, "b");
  EXPECT_EQ(platform::Forms().Count(), 0);
}

TEST_F(SelectTest, MovesAtTheEndsOnlyShowTheDialogAgain) {
  INI_PutV("Lists", "Rules", "a|b", store_);
  // The first item cannot go up nor the last one down. Each press only brings the dialog back, so
  // three handlers are needed before Cancel ends the call.
  user_.AnswerWith(Press(0, "Move &Up"));
  user_.AnswerWith(Press(1, "Move &Down"));
  user_.AnswerWith(Press(-1, "&Cancel"));
  auto a = Args();
  EXPECT_EQ(MB_SelectFromList(a), 1);
  EXPECT_EQ(Stored(), "a|b");
}

TEST_F(SelectTest, CopyProposesTheFirstFreeName) {
  INI_PutV("Lists", "Rules", "rules|RULES.1|x", store_);
  user_.AnswerWith(Press(0, "Cop&y"));
  auto a = Args();
  EXPECT_EQ(MB_SelectFromList(a), 6);
  // "rules.1" is taken, since RULES.1 matches without regard to case, so the number goes on to 2.
  // The source and the proposed name come back joined by "|".
  EXPECT_EQ(a.selected, "rules|rules.2");
}

TEST_F(SelectTest, RemoveTakesEveryCopyIgnoringCase) {
  INI_PutV("Lists", "Rules", "x|y|X", store_);
  user_.AnswerWith(Press(0, "&Remove"));
  auto a = Args();
  EXPECT_EQ(MB_SelectFromList(a), 3);
  // The item "x" was pressed, but "X" goes with it and only "y" is left.
  EXPECT_EQ(Stored(), "y");
  EXPECT_EQ(a.selected, "x");
}

TEST_F(SelectTest, NothingSelectedShowsTheNoticeAndActsOnNothing) {
  INI_PutV("Lists", "Rules", "x|y", store_);
  std::string notice;
  // With nothing selected, Remove does not end the call. The dialog comes back with the notice,
  // which the second handler reads and dismisses before it cancels.
  user_.AnswerWith(Press(-1, "&Remove"));
  user_.AnswerWith([&](Form& f) {
    notice = Dlg(f).fValiPic.Visible() ? Dlg(f).fValiLabel(0).Caption() : "";
    user_.PressKey(platform::vbKeyReturn);  // the notice's OK
    user_.Click(Button(f, "&Cancel"));
  });
  auto a = Args();
  EXPECT_EQ(MB_SelectFromList(a), 1);
  EXPECT_EQ(notice, "Select a rule and press Remove again.");
  EXPECT_EQ(Stored(), "x|y");
}

TEST_F(SelectTest, EscCloseBoxAndDoubleClickOnEdit) {
  INI_PutV("Lists", "Rules", "x|y", store_);
  user_.AnswerWith([&](Form&) { user_.PressKey(platform::vbKeyEscape); });
  // The same arguments serve all three calls; nothing is changed in the store, so each dialog
  // shows x and y again.
  auto a = Args();
  EXPECT_EQ(MB_SelectFromList(a), 1);
  user_.AnswerWith([&](Form& f) { user_.CloseBox(f); });
  EXPECT_EQ(MB_SelectFromList(a), 1);
  user_.AnswerWith([&](Form& f) {
    Msgbxform& d = Dlg(f);
    EXPECT_EQ(d.fListBox(0).MultiSelect(), 0);
    d.fListBox(0).SetListIndex(1);
    // A double click acts as the Edit button does, hence the 5 below, and index 1 makes "y" the
    // selected item.
    user_.DblClick(d.fListBox(0));
  });
  EXPECT_EQ(MB_SelectFromList(a), 5);
  EXPECT_EQ(a.selected, "y");
}

TEST_F(SelectTest, EscGivesCancelAlsoWithoutACancelButton) {
  INI_PutV("Lists", "Rules", "x|y", store_);
  for (bool grid : {false, true}) {
    SCOPED_TRACE(grid ? "grid" : "list");
    auto a = Args();
    a.cancel_flag = false;
    // Starts as true so that the check below fails if the handler never runs; the handler clears
    // it before looking at the buttons.
    bool has_cancel_mark = true;
    user_.AnswerWith([&](Form& f) {
      Msgbxform& d = Dlg(f);
      has_cancel_mark = false;
      for (std::int32_t i : d.fButton.Indexes()) has_cancel_mark |= i > 0 && d.fButton(i).Cancel();
      // Row 0 of the grid holds the headings, so row 2 is the same item as index 1 in the list.
      // Both are "y", which is reported even though the dialog is cancelled.
      if (grid) d.fGrid(0).SetRow(2); else d.fListBox(0).SetListIndex(1);
      user_.PressKey(platform::vbKeyEscape);
    });
    EXPECT_EQ(grid ? MB_SelectFromGrid(a) : MB_SelectFromList(a), 1);
    EXPECT_FALSE(has_cancel_mark);
    EXPECT_EQ(a.selected, "y");
    EXPECT_EQ(Stored(), "x|y");
    EXPECT_EQ(platform::Forms().Count(), 0);
  }
}

TEST_F(SelectTest, TextStoreWithDisplayChunkReturnsTheWholeItem) {
  // No INI file is given: the items come from list_text, split at "\r". With display_chunk 2 the
  // list shows only the second "|" part, "Alpha" for "x|Alpha", while selected returns the item
  // whole.
  MbSelectArgs a;
  a.item_word = "set";
  a.plain = true;
  a.ok = true;
  a.separator = "\r";
  a.list_text = "x|Alpha\ry|Beta";
  a.display_chunk = 2;
  std::vector<std::string> shown;
  user_.AnswerWith([&](Form& f) {
    Msgbxform& d = Dlg(f);
    for (std::int32_t i = 0; i < d.fListBox(0).ListCount(); ++i) shown.push_back(d.fListBox(0).List(i));
    d.fListBox(0).SetListIndex(1);
    user_.Click(Button(f, "&OK"));
  });
  EXPECT_EQ(MB_SelectFromList(a), 2);
  EXPECT_EQ(shown, (std::vector<std::string>{"Alpha", "Beta"}));
  EXPECT_EQ(a.selected, "y|Beta");
}

TEST_F(SelectTest, NewAsksAndAdds) {
  INI_PutV("Lists", "Rules", "a", store_);
  user_.AnswerWith(Press(-1, "&New"));
  // New brings up a second dialog with a text box; with add set, what is typed there is appended
  // to the stored list.
  user_.AnswerWith([&](Form& f) {
    Dlg(f).fTextBox(0).SetText("fresh");
    user_.Click(Dlg(f).fButton(1));
  });
  auto a = Args();
  a.add = true;
  EXPECT_EQ(MB_SelectFromList(a), 4);
  EXPECT_EQ(Stored(), "a|fresh");
}

TEST_F(SelectTest, GridColumnsConvertBothWays) {
  INI_PutV("Lists", "Rules", "a;b|c;d", store_);
  MbSelectArgs a = Args();
  a.column_separator = ";";
  a.headings = "One;Two";
  a.grid_spec = "|||||||||1";
  std::string cell, heading;
  user_.AnswerWith([&](Form& f) {
    platform::FlexGrid& g = Dlg(f).fGrid(0);
    // Row 0 is the headings and the data columns count from 1, so (0, 2) is "Two" and (1, 2) is
    // the "b" of "a;b".
    heading = g.TextMatrix(0, 2);
    cell = g.TextMatrix(1, 2);
    g.SetRow(2);
    user_.Click(Button(f, "Move &Up"));
  });
  user_.AnswerWith([&](Form& f) {
    EXPECT_EQ(Dlg(f).fGrid(0).Row(), 1);
    user_.Click(Button(f, "&OK"));
  });
  EXPECT_EQ(MB_SelectFromGrid(a), 2);
  EXPECT_EQ(heading, "Two");
  EXPECT_EQ(cell, "b");
  // The grid's cells are joined with ";" again on the way back, so moving row 2 up swaps whole
  // items and leaves their columns intact.
  EXPECT_EQ(Stored(), "c;d|a;b");
  EXPECT_EQ(a.selected, "c;d");
}

TEST_F(DialogTest, ErrorLogViewerShowsRecordsSavesSwitchesAndShowsAll) {
  // The shipped definition of the viewer's options.
  const std::string screens = "C:\\Velto Data\\param\\screens.ini";
  prefix_.WriteFile(screens, ShippedParam("screens.ini"));
  const std::string log = "C:\\Velto Data\\VeltErr.LOG";
  ERR_State().gPAFN_Errorlog = log;
  std::string records;
  // Each record carries 100 filler characters, so the log passes 90,000 characters, enough for the
  // first dialog to show only part of it.
  for (int i = 0; i < 900; ++i) {
    records += ERR_FormatRecord(46000.5, 5, "Event " + std::to_string(i) + std::string(100, 'x'), "C:\\P", "velto",
                                "Cap", false, "Scr", "Ctl", "Data", "Full");
  }
  prefix_.WriteFile(log, records);
  INI_PutV("Main", "Err_Silent", "True", settings_);
  std::vector<std::string> captions;
  std::vector<std::int32_t> rows;
  user_.AnswerWith([&](Form& f) {
    Msgbxform& d = Dlg(f);
    captions.push_back(d.fButton(1).Caption());
    rows.push_back(d.fGrid(0).Rows());
    // Ends the first pass; the viewer then opens again with the whole log, which is why there are
    // two handlers.
    user_.Click(d.fButton(1));  // "Show entire ..."
  });
  user_.AnswerWith([&](Form& f) {
    Msgbxform& d = Dlg(f);
    captions.push_back(d.fButton(1).Caption());
    rows.push_back(d.fGrid(0).Rows());
    // Columns are cut at every ","; the record's quotes stay.
    EXPECT_EQ(d.fGrid(0).TextMatrix(1, 4), "\"Event 0" + std::string(100, 'x') + "\"");
    platform::CheckBox* silent = nullptr;
    // The check box is looked up by caption because its index depends on the definition file.
    for (std::int32_t i : d.fCheck.Indexes()) {
      if (d.fCheck(i).Caption().find("Err_Silent") != std::string::npos) silent = &d.fCheck(i);
    }
    ASSERT_NE(silent, nullptr);
    EXPECT_EQ(silent->Value(), 1);
    silent->SetValue(0);
    user_.Click(Button(f, "&OK"));
  });
  std::string text;
  EXPECT_EQ(ERR_ShowLog("ErrLog", "ErrLog", screens, settings_, "", text), 2);
  // An ASSERT, since the lines below index into both vectors, which are filled together, one entry
  // per dialog.
  ASSERT_EQ(captions.size(), 2u);
  EXPECT_EQ(captions[0].rfind("Show entire ", 0), 0u) << captions[0];
  EXPECT_EQ(captions[1], "Showing all logged errors.");
  EXPECT_LT(rows[0], rows[1]);
  // Headings, 900 records and the empty item after the last CR LF.
  EXPECT_EQ(rows[1], 902);
  // The cleared box must reach both the INI entry and the setting held in memory.
  EXPECT_EQ(INI_GetV("Main", "Err_Silent", settings_, INI_MissingMode::kEmpty), "False");
  EXPECT_FALSE(ERR_State().Err_Silent);
  EXPECT_EQ(platform::Forms().Count(), 0);
}

}  // namespace
}  // namespace velto::testing
