// Layout in twips: the control builder's placement, list and grid contents,
// fonts, rows of "_" controls, the width and message steps and the button
// rows of whole dialogs.
#include "tests/dialogs/dialog_fixture.h"

#include "common/text/chunk.h"
#include "dialogs/mb_build.h"
#include "dialogs/mb_fonts.h"
#include "dialogs/mb_instances.h"
#include "dialogs/mbo.h"
#include "tests/support/error_of.h"

namespace velto::testing {
namespace {

using platform::Form;
using runtime::Variant;

// The cast is unchecked, so it may be used only on a form known to be a Msgbxform, as in the
// answers given to Show.
Msgbxform& Dlg(Form& f) { return static_cast<Msgbxform&>(f); }

// Runs the control builder alone, without showing a dialog. What the builder fills in or moves on
// (layout cursor, button spec, register, first control of each kind) is kept in members, so a test
// can check it after Build.
class BuildTest : public DialogTest {
 protected:
  // Builds `t` on a fresh form: AvailWidth 6000, Y 1000, LeftMargin 120.
  Msgbxform& Build(Table& t, float y = 1000, std::string captions = "&OK") {
    // Each call starts from a new form and a reset cursor, so a test can add to its table and
    // build again with Y back at 1000. A reference returned by an earlier Build must not be used
    // after the next one.
    form_ = platform::NewForm<Msgbxform>();
    form_->Load();
    form_->SetWidth(6000);
    pos_ = MBLayoutPos();
    pos_.AvailWidth = 6000;
    pos_.Y = y;
    spec_ = MBButtspec();
    first_.ReDim(0, kMbKinds - 1);
    reg_.Erase();
    CHUNK_Split(captions, dialog_captions_, 1);
    MBBaseFont base;
    MB_BuildCtls(*form_, base, pos_, spec_, 15360, first_, reg_, dialog_captions_, t.defs, t.vals, t.lists, 1, 0);
    return *form_;
  }
  std::shared_ptr<Msgbxform> form_;
  MBLayoutPos pos_;
  MBButtspec spec_;
  MbFirstOfKind first_;
  MbRegister reg_;
  VbArray<std::string> dialog_captions_;
};

TEST_F(BuildTest, PlacementAndTheLayoutCursor) {
  Table t;
  MB_AddCtl("TextBox", "", "", t.defs, t.vals, t.lists, true);
  Msgbxform& d = Build(t);
  // A gap of 60 comes before the control: 1000 + 60 = 1060. Its height of 285 then takes the
  // cursor to 1345.
  EXPECT_EQ(d.fTextBox(0).Top(), 1060);
  EXPECT_EQ(d.fTextBox(0).Left(), 120);
  EXPECT_EQ(d.fTextBox(0).Height(), 285);
  EXPECT_EQ(d.fTextBox(0).Width(), 6000 - 120 - 240);
  EXPECT_EQ(pos_.Y, 1345);
  MB_AddCtl("JustAddHeight", MB_CtlSpec("|500"), "", t.defs, t.vals, t.lists, false);
  Build(t);
  // JustAddHeight adds its 500 without the gap: 1345 + 500 = 1845.
  EXPECT_EQ(pos_.Y, 1845);
  MB_AddCtl("", "", "", t.defs, t.vals, t.lists, false);
  Build(t);
  // A control without a type adds just the 60: 1845 + 60 = 1905.
  EXPECT_EQ(pos_.Y, 1905);
  // An empty table makes nothing; AvailWidth 0 becomes the form's width.
  Table empty;
  form_ = platform::NewForm<Msgbxform>();
  form_->Load();
  pos_ = MBLayoutPos();
  MBBaseFont base;
  MB_BuildCtls(*form_, base, pos_, spec_, 15360, first_, reg_, dialog_captions_, empty.defs, empty.vals,
               empty.lists, 1, 0);
  EXPECT_EQ(pos_.AvailWidth, form_->Width());
}

// The first control of a kind takes element 0, and a later one takes the element with its own
// control number. The second label is therefore fLabel(2), not fLabel(1), and the register holds
// "4|2" for it. Chunk 3 of both tags is the control number of the first label, the same number
// that first_ holds.
TEST_F(BuildTest, ElementsRegisterAndTagChunkThree) {
  Table t;
  MB_AddCtl("Label", "", "one", t.defs, t.vals, t.lists, true);
  MB_AddCtl("Label", "", "two", t.defs, t.vals, t.lists, false);
  Msgbxform& d = Build(t);
  EXPECT_EQ(reg_(1), "4|0");
  EXPECT_EQ(reg_(2), "4|2");
  EXPECT_EQ(first_(kKindLabel), 1);
  EXPECT_EQ(CHUNK_Get(3, d.fLabel(0).Tag()), "1");
  EXPECT_EQ(CHUNK_Get(3, d.fLabel(2).Tag()), "1");
  EXPECT_EQ(d.fLabel(2).Caption(), "two");
}

TEST_F(BuildTest, TextBoxWidthFontAndSelection) {
  Table t;
  MB_AddCtl("TextBox", MB_CtlSpec("3000||||18"), "", t.defs, t.vals, t.lists, true);
  MB_AddCtl("TextBox", MB_CtlSpec("1000||||||||||2|100"), "abcdef", t.defs, t.vals, t.lists, false);
  Msgbxform& d = Build(t);
  EXPECT_EQ(d.fTextBox(0).Width(), 5640);  // 3000 x 18 / 8 = 6750, limited
  // Fields 11 and 12 ask for a selection from 2 of length 100. "abcdef" has only 4 characters
  // after position 2, so the length is cut to 4.
  EXPECT_EQ(d.fTextBox(2).SelStart(), 2);
  EXPECT_EQ(d.fTextBox(2).SelLength(), 4);
  // The builder is called directly from here on because Build would reset pos_ and with it
  // WillShow. With WillShow off the same spec selects nothing.
  pos_.WillShow = false;
  form_ = platform::NewForm<Msgbxform>();
  form_->Load();
  // first_ still names the first controls of the earlier build, so it is cleared for the new form.
  first_.ReDim(0, kMbKinds - 1);
  MBBaseFont base;
  MB_BuildCtls(*form_, base, pos_, spec_, 15360, first_, reg_, dialog_captions_, t.defs, t.vals, t.lists, 1, 0);
  EXPECT_EQ(form_->fTextBox(2).SelLength(), 0);
}

// The 100 in field 1 is the space between the buttons, and True in field 8 moves the group from
// the centre to the left margin.
TEST_F(BuildTest, CommandButtonGroupsAreCentredOrAtTheMargin) {
  for (bool at_margin : {false, true}) {
    Table t;
    MB_AddCmdButts(true, MB_CtlSpec(at_margin ? "100|||||||True" : "100"), "&a|&b|&c", t.defs, t.vals, t.lists,
                   true);
    Msgbxform& d = Build(t);
    // Captions narrower than 600 measure 600; + 180 = 780 each.
    const float x0 = at_margin ? 120 : (5640 - 3 * 780 - 200) / 2;
    for (int k = 1; k <= 3; ++k) {
      EXPECT_EQ(d.fButton(k).Left(), x0 + (780 + 100) * (k - 1));
      EXPECT_EQ(d.fButton(k).Width(), 780);
    }
    EXPECT_EQ(reg_(1), "12|3");
    EXPECT_EQ(spec_.ButtCount, 3);
  }
}

TEST_F(BuildTest, PictureButtonCannotBeDefault) {
  // With the picture file in place, a missing file cannot be what raises the error.
  prefix_.WriteFile("C:\\Velto Data\\pic.bmp", "BM....");
  PAFN_State().gPAFN_MainDataDir = "C:\\Velto Data";
  Table t;
  MB_AddCmdButts(true, MB_CtlSpec("||||||||pic.bmp"), "&a", t.defs, t.vals, t.lists, true);
  EXPECT_EQ(ErrorOf([&] { Build(t); }), kErrPictureButtonRole);
}

TEST_F(BuildTest, ShapesAndLines) {
  Table t;
  MB_AddCtl("Line", "", "", t.defs, t.vals, t.lists, true);
  MB_AddCtl("Shape", "50", "", t.defs, t.vals, t.lists, false);
  Msgbxform& d = Build(t);
  const platform::Line& line = d.fLine(0);
  // The default line is vertical: it stands at half the form's width of 6000 and runs from the top
  // to the form's full height.
  EXPECT_EQ(line.X1(), 3000);
  EXPECT_EQ(line.Y1(), 0);
  EXPECT_EQ(line.X2(), 3000);
  EXPECT_EQ(line.Y2(), d.Height());
  // The line took no height (not even its gap); the shape is half of 285,
  // centred in it, and Y moves by the whole 285.
  EXPECT_EQ(d.fShape(0).Height(), 142);
  EXPECT_EQ(d.fShape(0).Top(), 1060 + 71);
  EXPECT_EQ(pos_.Y, 1060 + 285);
}

// The dialog's own two captions take numbers 1 and 2, so the table's button becomes 3. The second
// "AddButtons" row must not place the set again; if it did, there would be a button 4.
TEST_F(BuildTest, DialogButtonsBeforeTheRestAreNumberedFirst) {
  Table t;
  MB_AddCtl("AddButtons before RestCtls", "", "", t.defs, t.vals, t.lists, true);
  MB_AddCtl("AddButtons before RestCtls", "", "", t.defs, t.vals, t.lists, false);
  MB_AddCtl("CommandButton", "", "&x", t.defs, t.vals, t.lists, false);
  Msgbxform& d = Build(t, 1000, "&OK|&Cancel");
  EXPECT_TRUE(spec_.Placed);
  EXPECT_EQ(d.fButton(1).Caption(), "&OK");
  EXPECT_EQ(d.fButton(3).Caption(), "&x");
  EXPECT_FALSE(d.fButton.Exists(4));
}

TEST_F(BuildTest, EachListLoadsItsOwnRows) {
  Table t;
  // MB_AddCtl returns the control's number, which is also the element of every list here but the
  // first, which sits in element 0. MB_PutCtlListRow names no control: its rows go to the list
  // added last, so the order of these calls decides which list owns a row.
  const auto a = MB_AddCtl("ListBox", "", "a1", t.defs, t.vals, t.lists, true);
  MB_PutCtlListRow("a2", -1, t.lists);
  MB_PutCtlListRow("a3", -1, t.lists);
  const auto b = MB_AddCtl("ListBox", "", "b1", t.defs, t.vals, t.lists, false);
  for (int k = 2; k <= 5; ++k) MB_PutCtlListRow("b" + std::to_string(k), -1, t.lists);
  const auto c = MB_AddCtl("ListBox", MB_CtlSpec("|||||||9"), "c1", t.defs, t.vals, t.lists, false);
  Msgbxform& d = Build(t);
  EXPECT_EQ(d.fListBox(0).ListCount(), 3);
  EXPECT_EQ(d.fListBox(b).ListCount(), 5);
  // Field 8 above the list's rows loads what there is, and raises nothing.
  EXPECT_EQ(d.fListBox(c).ListCount(), 1);
  (void)a;
}

TEST_F(BuildTest, ListSelectionsFromTheStateRecord) {
  for (bool row_numbers : {true, false}) {
    Table t;
    MB_AddCtl("ListBox", MB_CtlSpec(row_numbers ? "|||||||||2|||||True" : "|||||||||2"), "r1", t.defs, t.vals,
              t.lists, true);
    for (int k = 2; k <= 5; ++k) MB_PutCtlListRow("r" + std::to_string(k), -1, t.lists);
    // Column 1, row 0 holds the state record of control 1. With row numbers "2|4" means the second
    // and fourth rows, indexes 1 and 3; without them the same text is read as the indexes 2 and 4.
    ARR_Put2D(t.lists, 1, 0, Variant(std::string("2|4")));
    Msgbxform& d = Build(t);
    std::vector<std::int32_t> selected;
    for (std::int32_t i = 0; i < d.fLBMulti2(0).ListCount(); ++i) {
      if (d.fLBMulti2(0).Selected(i)) selected.push_back(i);
    }
    EXPECT_EQ(selected, row_numbers ? (std::vector<std::int32_t>{1, 3}) : (std::vector<std::int32_t>{2, 4}));
    EXPECT_EQ(CHUNK_Get(10, d.fLBMulti2(0).Tag()), row_numbers ? "True" : "");
  }
}

TEST_F(BuildTest, ListTagChunksFromTheSpec) {
  // Chunk 6 is -2 and chunk 9 is -1 when their field is blank or not accepted. For chunk 6 the
  // values 2 and -3 are kept while 7 and 0 fall back to -2; for chunk 9 the values -4 and 3 are
  // kept while -2 falls back to -1.
  struct Case {
    std::string spec, chunk6, chunk9;
  } cases[] = {
      {"", "-2", "-1"},
      {"||||||||2", "2", "-1"},
      {"||||||||7", "-2", "-1"},
      {"||||||||0", "-2", "-1"},
      {"||||||||-3", "-3", "-1"},
      {"||||||||||||||||||-4", "-2", "-4"},
      {"||||||||||||||||||-2", "-2", "-1"},
      {"||||||||||||||||||3", "-2", "3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec);
    Table t;
    MB_AddCtl("Grid", MB_CtlSpec(c.spec), "x", t.defs, t.vals, t.lists, true);
    // With three captions, 2 and 3 are buttons that exist and 7 is not.
    Msgbxform& d = Build(t, 1000, "&a|&b|&c");
    EXPECT_EQ(CHUNK_Get(6, d.fGrid(0).Tag()), c.chunk6);
    EXPECT_EQ(CHUNK_Get(9, d.fGrid(0).Tag()), c.chunk9);
  }
}

TEST_F(BuildTest, GridSetUp) {
  Table t;
  MB_AddCtl("Grid", MB_CtlSpec("|||||||||1||{100|200}||||True|True|2_3||{300|2|}"), "h1\th2\th3", t.defs, t.vals,
            t.lists, true);
  // The second column arrives as 2, 1, 3, so the sorted order differs from the order of adding.
  for (const char* row : {"b\t2\tz", "a\t1\ty", "c\t3\tx"}) MB_PutCtlListRow(row, -1, t.lists);
  Msgbxform& d = Build(t);
  platform::FlexGrid& g = d.fGrid(0);
  // One fixed heading line and three data rows.
  EXPECT_EQ(g.Rows(), 4);
  EXPECT_GE(g.Cols(), 4);
  EXPECT_EQ(g.FixedRows(), 1);
  // Column 0 has no width and holds the number of the row, "0" for the heading. The row's own
  // texts therefore start at column 1, which is why the width 100, first in the spec, belongs to
  // column 1.
  EXPECT_EQ(g.ColWidth(0), 0);
  EXPECT_EQ(g.ColWidth(1), 100);
  EXPECT_EQ(g.TextMatrix(0, 0), "0");
  // Sorted by columns 2 to 3 as text at the start.
  EXPECT_EQ(g.TextMatrix(1, 2), "1");
  EXPECT_EQ(g.TextMatrix(3, 2), "3");
  // Lines 2 to the last are 300 high.
  EXPECT_EQ(g.RowHeight(2), 300);
  EXPECT_EQ(g.RowHeight(3), 300);
  EXPECT_NE(g.RowHeight(1), 300);
}

TEST_F(BuildTest, GridCursorFromTheRecord) {
  // Fields 3 to 8 of the record give row, column, end row, end column, top row and left column.
  // The cursor columns are stored one lower than the grid's, so 2 and 3 become 3 and 4, while the
  // left column 0 is used as it stands. A record that stops after two fields leaves the cursor at
  // row 0, column 1.
  struct Case {
    std::string record;
    std::int32_t row, col, row_sel, col_sel, top, left;
  } cases[] = {
      {"5|1|6|2|8|3|4|0", 6, 3, 8, 4, 4, 0},
      {"5|1", 0, 1, 0, 1, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    Table t;
    MB_AddCtl("Grid", MB_CtlSpec("|||||||||0"), "r0\ta\tb\tc\td", t.defs, t.vals, t.lists, true);
    // Nine rows after the first make indexes 0 to 9, so the recorded rows 6 and 8 exist.
    for (int k = 1; k <= 9; ++k) MB_PutCtlListRow("r\ta\tb\tc\td", -1, t.lists);
    ARR_Put2D(t.lists, 1, 0, Variant(c.record));
    platform::FlexGrid& g = Build(t).fGrid(0);
    EXPECT_EQ(g.Row(), c.row);
    EXPECT_EQ(g.Col(), c.col);
    EXPECT_EQ(g.RowSel(), c.row_sel);
    EXPECT_EQ(g.ColSel(), c.col_sel);
    EXPECT_EQ(g.TopRow(), c.top);
    EXPECT_EQ(g.LeftCol(), c.left);
  }
}

TEST_F(BuildTest, ComboTextAndListsWithoutRowNumbersForBlankSkipping) {
  Table t;
  MB_AddCtl("ComboBox", MB_CtlSpec("|||||||||0"), "one", t.defs, t.vals, t.lists, true);
  // The prefix "CBtxt" marks the rest of the record as text typed into the box, not a row to
  // select, so ListIndex stays at -1.
  ARR_Put2D(t.lists, 1, 0, Variant(std::string("CBtxtfree text")));
  EXPECT_EQ(Build(t).fComboBoxstyle0(0).Text(), "free text");
  EXPECT_EQ(form_->fComboBoxstyle0(0).ListIndex(), -1);
  Table bad;
  MB_AddCtl("ListBox", MB_CtlSpec("|||||||||||||||True"), "x", bad.defs, bad.vals, bad.lists, true);
  EXPECT_EQ(ErrorOf([&] { Build(bad); }), kErrBlankSkipNeedsRowNumbers);
}

TEST_F(BuildTest, RowsOfUnderscoreControlsShareTheLine) {
  Table t;
  MB_AddCtl("Label", "", "Name:", t.defs, t.vals, t.lists, true);
  MB_AddCtl("_TextBox", "", "", t.defs, t.vals, t.lists, false);
  MB_AddCtl("Label", "", "Left", t.defs, t.vals, t.lists, false);
  MB_AddCtl("_Label", "", "Right", t.defs, t.vals, t.lists, false);
  Msgbxform& d = Build(t);
  // Both members get an equal part of the line: 6000 less the margins 120 and 240 and one gap of
  // 60 leaves 5580, or 2790 each.
  const float share = (6000 - 120 - 240 - 60) / 2.0f;
  EXPECT_LE(d.fLabel(0).Width(), share);
  EXPECT_LE(d.fTextBox(0).Width(), share);
  EXPECT_EQ(d.fTextBox(0).Top(), d.fLabel(0).Top());
  EXPECT_EQ(d.fTextBox(0).Left(), d.fLabel(0).Left() + d.fLabel(0).Width() + 60);
  // The last label of a row reaches 240 short of the dialog's width.
  EXPECT_EQ(d.fLabel(4).Top(), d.fLabel(3).Top());
  EXPECT_EQ(d.fLabel(4).Left() + d.fLabel(4).Width(), 6000 - 240);
}

TEST_F(DialogTest, IniFontsAndSpecFonts) {
  // Without a font name the design fonts stay.
  auto plain = platform::NewForm<Msgbxform>();
  plain->Load();
  EXPECT_EQ(plain->fMsg.GetFont().name, "MS Sans Serif");
  INI_PutV("MB formats", "MB all Fontname", "Arial", settings_);
  INI_PutV("MB formats", "MB all Size", "12", settings_);
  INI_PutV("MB formats", "MB all Bold", "False", settings_);
  auto d = platform::NewForm<Msgbxform>();
  // The tag has to be set before Load, which applies the INI fonts; it keeps this text box on its
  // design font while the message turns to Arial.
  d->fTextBox(0).SetTag("||||-FIXFONT-");
  d->Load();
  EXPECT_EQ(d->fMsg.GetFont().name, "Arial");
  EXPECT_EQ(d->fMsg.GetFont().size, 12);
  EXPECT_EQ(d->fTextBox(0).GetFont().name, "MS Sans Serif");
  EXPECT_EQ(d->fSzCtl.Tag(), "Occ0 used for sizing");
  // The INI entry that sets bold to False does not reach the form's own font.
  EXPECT_TRUE(d->GetFont().bold);
  // A size of 9 in the spec becomes 13.5 over a base of 12 but stays 9 over a base of 9. The cases
  // share one text box, so the last one starts from the 9 set before it and shows that a blank
  // size takes the base's 12.
  struct Case {
    float base;
    std::string spec;
    float size;
  } cases[] = {{12, "||||9", 13.5f}, {9, "||||9", 9}, {12, "", 12}};
  for (const auto& c : cases) {
    MBBaseFont base;
    base.FontSize = c.base;
    VbArray<std::string> fields;
    CHUNK_SplitX("TextBox|~~|" + MB_CtlSpec(c.spec), "|~~|", CHUNK_NoExclude, fields, 0);
    MB_ApplySpecFont(d->fTextBox(0), fields, base);
    EXPECT_EQ(d->fTextBox(0).GetFont().size, c.size);
  }
}

TEST(BreakRunsTest, LongRunsGetBlanks) {
  const std::string path(200, 'p');
  const std::string broken = MB_BreakRuns(path);
  // A blank follows each run of 90 characters, at indexes 90 and 181, and one more ends the text
  // after the last 20: 200 + 3 = 203.
  EXPECT_EQ(broken.size(), 203u);
  EXPECT_EQ(broken[90], ' ');
  EXPECT_EQ(broken[181], ' ');
  EXPECT_EQ(MB_BreakRuns("short words only"), "short words only ");
}

// Both dialogs have the same fixed width, so the 615 that the icon takes on the left must come off
// the message's width.
TEST_F(DialogTest, IconMovesTheMessageRight) {
  const std::string msg(600, 'w');
  float plain_width = 0, icon_width = 0, icon_left = 0;
  user_.AnswerWith([&](Form& f) { plain_width = Dlg(f).fMsg.Width(); });
  Show(msg, Variant(std::int32_t{0}), "Fixed Width=8000|");
  user_.AnswerWith([&](Form& f) {
    icon_width = Dlg(f).fMsg.Width();
    icon_left = Dlg(f).fMsg.Left();
  });
  Show(msg, Variant(std::int32_t{0}), "Fixed Width=8000|64");
  EXPECT_EQ(icon_left, 120 + 615);
  EXPECT_EQ(plain_width - icon_width, 615);
}

TEST_F(DialogTest, NoticeIsReadableAcrossThePanel) {
  // A short notice is one line across the panel; a long one wraps inside it,
  // above the panel's OK.
  for (const std::string& notice : {std::string("Count must be numeric"), std::string(30, 'x') + " " +
                                                                           std::string(200, 'y')}) {
    SCOPED_TRACE(notice.size());
    float width = 0, height = 0, top = 0, line = 0, panel_width = 0, panel_height = 0, ok_top = 0, ok_height = 0;
    float left = -1;
    user_.AnswerWith([&](Form& f) {
      const platform::Label& label = Dlg(f).fValiLabel(0);
      width = label.Width();
      height = label.Height();
      top = label.Top();
      left = label.Left();
      line = static_cast<float>(platform::LineHeightTwips(label.GetFont()));
      panel_width = Dlg(f).fValiPic.Width();
      panel_height = Dlg(f).fValiPic.Height();
      ok_top = Dlg(f).fValiButton.Top();
      ok_height = Dlg(f).fValiButton.Height();
      user_.PressKey(platform::vbKeyEscape);
      user_.PressKey(platform::vbKeyEscape);
    });
    Show("m", Variant(std::int32_t{1}), "Default and Min Width=6000|" + MBO_NoHide(notice, 0, 0));
    // The label keeps 120 free on either side of the panel, 240 in all.
    EXPECT_EQ(width, panel_width - 240);
    EXPECT_EQ(left, 120);
    // The notices are 21 and 231 characters long, so only the second has to be higher than one
    // line.
    EXPECT_EQ(height > line, notice.size() > 30);
    EXPECT_GE(height, line);
    EXPECT_LE(top + height, ok_top);
    EXPECT_LE(ok_top + ok_height, panel_height);
  }
}

TEST_F(DialogTest, TwelveButtonsInRowsOfFive) {
  std::string captions;
  for (int i = 1; i <= 12; ++i) captions += (i > 1 ? "|" : "") + std::string("B") + std::to_string(i);
  std::vector<float> tops, lefts;
  user_.AnswerWith([&](Form& f) {
    for (int i = 1; i <= 12; ++i) {
      tops.push_back(Dlg(f).fButton(i).Top());
      lefts.push_back(Dlg(f).fButton(i).Left());
    }
  });
  Show("m", Variant(captions), MBO_MaxBpl(5) + "Default and Min Width=12000|");
  // The vectors count from 0 and the buttons from 1, so the rows are indexes 0 to 4, 5 to 9, and
  // 10 and 11.
  EXPECT_EQ(tops[0], tops[4]);
  EXPECT_LT(tops[4], tops[5]);
  EXPECT_EQ(tops[5], tops[9]);
  EXPECT_LT(tops[9], tops[10]);
  EXPECT_EQ(tops[10], tops[11]);
  EXPECT_EQ(lefts[0], lefts[5]);
  // The short last row starts under the first column and is not centred.
  EXPECT_EQ(lefts[5], lefts[10]);
}

TEST_F(DialogTest, WidthRules) {
  // A minimum width holds exactly for a short message and gives way to a long one, up to 15360,
  // while a fixed width holds even against the long message.
  struct Case {
    std::string msg, options;
    float min, max;
  } cases[] = {
      {"short", "Default and Min Width=9000|", 9000, 9000},
      {std::string(200, 'w') + " x", "Default and Min Width=9000|", 9001, 15360},
      {std::string(200, 'w') + " x", "Fixed Width=5000|", 5000, 5000},
      {"short", "", 855 + 240, 6000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    float width = 0, label = 0, text = 0;
    bool wraps = true;
    user_.AnswerWith([&](Form& f) {
      width = f.Width();
      label = Dlg(f).fMsg.Width();
      wraps = Dlg(f).fMsg.WordWrap();
      text = static_cast<float>(platform::TextWidthTwips(Dlg(f).fMsg.GetFont(), "short"));
    });
    Show(c.msg, Variant(std::int32_t{0}), c.options);
    EXPECT_GE(width, c.min);
    EXPECT_LE(width, c.max);
    // Only the short message without options is checked for its label: it must stay on one line
    // and be wide enough for its text.
    if (c.msg == "short" && c.options.empty()) {
      EXPECT_FALSE(wraps);
      EXPECT_GE(label, text);
    }
  }
}

// A row of "_" controls widens the form to its natural width: every member
// as wide as the row's widest caption plus two margins, 60 between them. A
// label has no ruler of its own but its caption counts in the row.
TEST_F(DialogTest, ARowOfControlsWidensTheFormToItsWidestCaptionPerMember) {
  const std::string long_caption = "Include every subfolder of the page and its frames";
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> controls;  // type, caption or label text
    // The number of members in the row that decides the width. In the last case that is the second
    // row, because it holds the long caption.
    int members;
  } cases[] = {
      {"three check boxes", {{"CheckBox", long_caption}, {"_CheckBox", "B"}, {"_CheckBox", "C"}}, 3},
      {"label and option", {{"Label", long_caption}, {"_OptionButton", "x"}}, 2},
      {"row after a row", {{"CheckBox", "a"}, {"_CheckBox", "b"}, {"Label", long_caption}, {"_CheckBox", "y"}}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Table t;
    for (const auto& [type, text] : c.controls) {
      // A label carries its text in the value argument and has a blank caption; the other types
      // have the text as caption and start at "0".
      const bool labelled = type == "Label";
      MB_AddCtl(type, labelled ? "" : text, labelled ? text : "0", t.defs, t.vals, t.lists, false);
    }
    float width = 0, caption = 0;
    user_.AnswerWith([&](Form& f) {
      width = f.Width();
      caption = static_cast<float>(platform::TextWidthTwips(Dlg(f).fSzCtl.GetFont(), long_caption));
      user_.Click(Dlg(f).fButton(1));
    });
    Show("m", Variant(std::int32_t{0}), "", t);
    // If the caption measured 4000, three members would need 3 x 4240 + 2 x 60 = 12840 and two
    // would need 2 x 4240 + 60 = 8540.
    const float natural = static_cast<float>(c.members) * (caption + 2 * 120) + static_cast<float>(c.members - 1) * 60;
    EXPECT_NEAR(width, natural, 2);
  }
}

TEST_F(DialogTest, ButtonsAtBottomUseSpareHeight) {
  float top = 0, inner = 0;
  user_.AnswerWith([&](Form& f) {
    top = Dlg(f).fButton(1).Top();
    inner = f.ScaleHeight();
  });
  Show("m", Variant(std::int32_t{0}), "Buttons At Bottom|MinHt=6000|{Fixed Height=6000|True}|");
  // The button is 300 high and keeps 120 below it, so its bottom edge plus that margin meets the
  // end of the form's inner height.
  EXPECT_EQ(top + 300 + 120, inner);
}

}  // namespace
}  // namespace velto::testing
