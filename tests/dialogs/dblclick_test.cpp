// Double-click and click actions of lists and grids in a dialog.
#include "tests/dialogs/dialog_fixture.h"

#include "dialogs/mb_dblclick.h"
#include "dialogs/mb_instances.h"

namespace velto::testing {
namespace {

using platform::Form;
using runtime::Variant;

// The cast is unchecked, so the form must really be a Msgbxform.
Msgbxform& Dlg(Form& f) { return static_cast<Msgbxform&>(f); }

class DblClickTest : public DialogTest {
 protected:
  // A dialog with one list whose spec is `spec` and items `items`; `act`
  // runs on it, then OK (button 1) ends it unless `act` did.
  std::int16_t WithList(const std::string& spec, const std::vector<std::string>& items,
                        std::function<void(Msgbxform&)> act) {
    Table t;
    // The first item goes in with the control and the others follow as rows, so items must hold at
    // least one entry.
    MB_AddCtl("ListBox", MB_CtlSpec(spec), items[0], t.defs, t.vals, t.lists, true);
    for (std::size_t i = 1; i < items.size(); ++i) MB_PutCtlListRow(items[i], -1, t.lists);
    user_.AnswerWith([&](Form& f) {
      act(Dlg(f));
      // The action under test may have closed the dialog already. Clicking OK only while it is
      // visible keeps the result of that action.
      if (f.Visible()) user_.Click(Dlg(f).fButton(1));
    });
    return Show("m", Variant(std::string("&OK|&Two|&Three")), "", t);
  }
};

TEST_F(DblClickTest, ActionCodes) {
  struct Case {
    std::string spec;
    std::int16_t result;
  } cases[] = {
      {"||||||||2", 2},   // presses button 2
      {"||||||||-1", 1},  // nothing: OK ends it
      {"||||||||-3", 1},  // the text-view hook does nothing here
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec);
    EXPECT_EQ(WithList(c.spec, {"a", "b"},
                       [&](Msgbxform& d) {
                         // Selects a row first, so that the double click has an item to act on.
                         d.fListBox(0).SetListIndex(0);
                         user_.DblClick(d.fListBox(0));
                       }),
              c.result);
  }
}

TEST_F(DblClickTest, ListWithoutChunkSixDoesNothing) {
  auto d = platform::NewForm<Msgbxform>();
  d->Load();
  d->Show();
  d->fListBox(0).SetTag("");
  MB_ListDblClick(*d, d->fListBox(0), 0, false);
  EXPECT_TRUE(d->Visible());
  // The caption is still the control's own name, which shows that no data was written to it.
  EXPECT_EQ(d->fLastData_OUT.Caption(), "fLastData_OUT");
}

TEST_F(DblClickTest, CtrlShowsTheWholeTextShortInABoxLongInAList) {
  // The text starts with x and gets this many line breaks, so the number compared with the limit
  // is one less than the lines in it.
  for (int lines : {45, 46}) {
    SCOPED_TRACE(lines);
    std::string text = "x";
    for (int i = 0; i < lines; ++i) text += "\rline";
    std::string shown_caption;
    bool list_shown = false;
    const auto r = WithList("||||||||2", {text, "b"}, [&](Msgbxform& d) {
      d.fListBox(0).SetListIndex(0);
      // Answers the second dialog, which opens from inside the double click below, so it must be
      // registered before that. Escape closes it again.
      user_.AnswerWith([&](Form& g) {
        list_shown = Dlg(g).fListBox(0).Visible();
        shown_caption = Dlg(g).fMsg.Caption();
        user_.PressKey(platform::vbKeyEscape);
      });
      // The double click's mouse press held Ctrl.
      d.dMouseDownShift = platform::vbCtrlMask;
      d.fList_DblClick(d.fListBox(0), "fListBox_DblClick");
    });
    // The spec asks for button 2, but with Ctrl the text is shown instead. The first dialog stays
    // open and WithList ends it with OK, hence 1.
    EXPECT_EQ(r, 1);
    EXPECT_EQ(list_shown, lines > kMbMaxMessageLines);
    if (lines <= kMbMaxMessageLines) EXPECT_EQ(shown_caption, text);
  }
}

TEST_F(DblClickTest, ClickActionPressesOnlyWhileVisible) {
  // The builder's own selection (a click) must not press anything.
  Table t;
  // The click action stands after the eighteenth bar, while the double-click action used above
  // stands after the eighth.
  MB_AddCtl("ListBox", MB_CtlSpec("||||||||||||||||||3"), "a", t.defs, t.vals, t.lists, true);
  MB_PutCtlListRow("b", -1, t.lists);
  ARR_Put2D(t.lists, 1, 0, Variant(std::int32_t{1}));
  bool opened = false;
  user_.AnswerWith([&](Form& f) {
    opened = true;
    user_.ClickItem(Dlg(f).fListBox(0), 0);
  });
  EXPECT_EQ(Show("m", Variant(std::string("&OK|&Two|&Three")), "", t), 3);
  // The result 3 alone could also come from a dialog that pressed its button while being built;
  // this shows that the answer really ran.
  EXPECT_TRUE(opened);
}

TEST_F(DblClickTest, GridHeaderSortsWhenAllowed) {
  for (bool sortable : {true, false}) {
    Table t;
    // Two actions compete for the same double click: pressing button 2, and sorting if the last
    // part is True.
    MB_AddCtl("Grid", MB_CtlSpec(std::string("||||||||2|1||||||") + (sortable ? "True" : "False")), "head", t.defs,
              t.vals, t.lists, true);
    // Entered in reverse order, so that sorting visibly changes the first row.
    for (const char* row : {"b", "a"}) MB_PutCtlListRow(row, -1, t.lists);
    std::string first_after;
    user_.AnswerWith([&](Form& f) {
      platform::FlexGrid& g = Dlg(f).fGrid(0);
      g.SetCol(1);
      user_.Click(g);
      Dlg(f).dMouseDownY = 0;  // within the headings row
      user_.DblClick(g);
      first_after = g.TextMatrix(1, 1);
      if (f.Visible()) user_.Click(Dlg(f).fButton(1));
    });
    const auto r = Show("m", Variant(std::string("&OK|&Two")), "", t);
    // When sorting is allowed the double click only sorts, the dialog stays open and OK gives 1.
    // Otherwise it presses button 2.
    EXPECT_EQ(r, sortable ? 1 : 2);
    if (sortable) EXPECT_EQ(first_after, "a");
  }
}

}  // namespace
}  // namespace velto::testing
