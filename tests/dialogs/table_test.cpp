// The control table, control records and option items: what callers write
// into a dialog and read back, without showing one.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/core/arr.h"
#include "common/text/chunk.h"
#include "dialogs/ctl_table.h"
#include "dialogs/mb_instances.h"
#include "dialogs/mb_state.h"
#include "dialogs/mbo.h"
#include "runtime/module_state.h"
#include "tests/dialogs/dialog_fixture.h"
#include "tests/support/error_of.h"

namespace velto::testing {
namespace {

using runtime::Variant;

class TableTest : public ::testing::Test {
 protected:
  // Button numbering and picture slots live in module state, not in the table, so both are reset;
  // otherwise the expected numbers would depend on which tests ran before.
  void SetUp() override {
    runtime::ResetModuleStates();
    MB_ResetTable(defs_, vals_, lists_);
  }
  void TearDown() override { runtime::ResetModuleStates(); }
  VbArray<std::string> defs_, vals_;
  ARR_Tbl lists_;
};

TEST_F(TableTest, AddCtlStoresDefinitionsValuesAndListRows) {
  // The result is the control's number and its index in all three stores. Numbering starts at 1
  // and leaves element 0 empty. The last argument is true for the first control of a table and
  // false for those that follow.
  EXPECT_EQ(MB_AddCtl("Label", "", "Hello", defs_, vals_, lists_, true), 1);
  EXPECT_EQ(defs_(0), "");
  EXPECT_EQ(defs_(1), "Label|~~|");
  EXPECT_EQ(vals_(1), "Hello");
  EXPECT_EQ(ARR_GrowStep(), 1);
  EXPECT_EQ(MB_AddCtl("_ComboBox", "", "First", defs_, vals_, lists_, false), 2);
  // A list type puts its value in list row 1 and leaves the value array empty. Row 0 is not an
  // item: it holds the record of selected rows that later tests read.
  EXPECT_EQ(ARR_Get2DStr(lists_, 2, 1), "First");
  EXPECT_EQ(vals_(2), "");
  // Letter case counts: "combobox" is no list type.
  EXPECT_EQ(MB_AddCtl("combobox", "", "v", defs_, vals_, lists_, false), 3);
  EXPECT_EQ(vals_(3), "v");
  EXPECT_EQ(ARR_Get2DStr(lists_, 3, 1), "");
}

TEST_F(TableTest, EachListKeepsItsOwnRowCount) {
  // A longer list first, then a shorter one: the shorter one's rows start at
  // its own row 2, and it loads only its own rows.
  const auto a = MB_AddCtl("ListBox", "", "a1", defs_, vals_, lists_, true);
  // Row -1 means the next free row of the control added last, as the call takes no control number.
  // All rows of one list must therefore be put before the next control is added.
  for (int k = 2; k <= 10; ++k) MB_PutCtlListRow("a" + std::to_string(k), -1, lists_);
  // The empty first value still takes up row 1, so the next appended row is 2. If the row were
  // taken from the longest list in the table, b2 would land in row 11.
  const auto b = MB_AddCtl("ListBox", "", "", defs_, vals_, lists_, false);
  MB_PutCtlListRow("b2", -1, lists_);
  MB_PutCtlListRow("b3", -1, lists_);
  EXPECT_EQ(ARR_Get2DStr(lists_, b, 2), "b2");
  EXPECT_EQ(ARR_Get2DStr(lists_, b, 3), "b3");
  EXPECT_EQ(MB_ListRowCount(lists_, a), 10);
  EXPECT_EQ(MB_ListRowCount(lists_, b), 3);
  // An explicit row number still goes where it is told.
  MB_PutCtlListRow("b7", 7, lists_);
  // The count follows the highest row written: 7, although rows 4 to 6 were never filled.
  EXPECT_EQ(MB_ListRowCount(lists_, b), 7);
}

TEST_F(TableTest, ButtonNumbersRunOnAcrossTableAndDialogButtons) {
  std::string list;
  VbBool reset = kTrue;
  // The reset flag works both ways: kTrue starts the numbering and the list, and the call turns it
  // to kFalse so that the following calls append.
  EXPECT_EQ(MB_AddButt("&Yes", list, reset), 1);
  EXPECT_EQ(reset, kFalse);
  EXPECT_EQ(MB_AddButt("&No", list, reset), 2);
  EXPECT_EQ(list, "&Yes|&No");
  // Starting a new table takes the numbering back to 1, although two dialog buttons were already
  // counted. The next dialog button then gets 4, so table and dialog buttons share one counter.
  EXPECT_EQ(MB_AddCmdButts(true, "", "a|b|c", defs_, vals_, lists_, true), "1|2|3");
  EXPECT_EQ(MB_AddButt("&OK", list, reset), 4);
  EXPECT_EQ(MB_AddCmdButts(false, "", "", defs_, vals_, lists_, false), "5");
  // The button with the empty caption used up number 5 but is not among the three counted here.
  EXPECT_EQ(MB_CountTableButtons(defs_, vals_), 3);
  MB_State().MB_ModuleButtCount = 32767;
  // 32767 is the largest 16-bit signed value, so one more button raises overflow, error 6, instead
  // of wrapping to a negative number.
  EXPECT_EQ(ErrorOf([&] { MB_AddButt("x", list, reset); }), 6);
}

TEST_F(TableTest, AddCtlsFromArrMarksAndSkipsBlanks) {
  VbArray<std::string> items(0, {"a", "", "b"});
  // The spec's two True fields ask for row numbers and for blanks to be skipped. "b" is the third
  // element but lands in row 2, and the mark record says 2 to match the row, which counts from 1.
  const auto n = MB_AddCtlsFromArr(items, "b", -1, "ListBox", MB_CtlSpec("||||||||||||||True|True"), defs_,
                                   vals_, lists_, true, -1, -1);
  EXPECT_EQ(ARR_Get2DStr(lists_, n, 1), "a");
  EXPECT_EQ(ARR_Get2DStr(lists_, n, 2), "b");
  EXPECT_EQ(ARR_Get2DStr(lists_, n, 0), "2");
  VbArray<std::string> two(0, {"a", "b", "b"});
  const auto m = MB_AddCtlsFromArr(two, "b", -1, "ListBox", "", defs_, vals_, lists_, false, -1, -1);
  // Without row numbers the record holds positions counted from 0, and both elements equal to the
  // mark are recorded.
  EXPECT_EQ(ARR_Get2DStr(lists_, m, 0), "1|2");
  VbArray<std::string> six(3, {"3", "4", "5", "6", "7", "8"});
  // Here the selection is given as an array index instead of a text. Index 5 in an array starting
  // at 3 is position 5 - 3 = 2.
  const auto s = MB_AddCtlsFromArr(six, "", 5, "ListBox", "", defs_, vals_, lists_, false, -1, -1);
  EXPECT_EQ(ARR_Get2DStr(lists_, s, 0), "2");
  // Blank-skipping needs row numbers.
  EXPECT_EQ(ErrorOf([&] {
              MB_AddCtlsFromArr(items, "", -1, "ListBox", MB_CtlSpec("|||||||||||||||True"), defs_, vals_,
                                lists_, false, -1, -1);
            }),
            kErrBlankSkipNeedsRowNumbers);
}

TEST_F(TableTest, MarkedListCtlRecordsTheRowsTextMarksRecord) {
  struct Case {
    std::vector<std::string> items, marks;
    std::string spec;
  };
  const std::string row_numbers = MB_CtlSpec("||||||||||||||True|True");
  const Case cases[] = {
      {{"a", "", "b", "a"}, {"a"}, row_numbers},       // every equal row, the blank skipped
      {{"", "b", "c"}, {"c", "c", "b"}, row_numbers},  // a leading blank; a mark given twice
      {{"x", "y", "x|y"}, {"x|y"}, row_numbers},        // a mark holding the separator
      {{"x", "y"}, {"y"}, ""},                         // positions instead of row numbers
      {{"x", "y"}, {}, row_numbers},                   // nothing marked
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
    VbArray<std::string> items, marks;
    items.Assign(0, std::vector<std::string>(c.items));
    marks.Assign(0, std::vector<std::string>(c.marks));
    // The joined marks have to keep "x|y" as one chunk. Split at the bar, it would mark rows 1 and
    // 2 instead of row 3. With no marks an empty string is passed and nothing is joined.
    const std::int32_t n = MB_AddCtlsFromArr(items, c.marks.empty() ? "" : CHUNK_Join(marks, 0), -1, "ListBox",
                                             c.spec, defs_, vals_, lists_, false, -1, -1);
    // The callback answers how often an item occurs among the marks. For the marks c, c, b it
    // gives 2 for "c", 1 for "b" and 0 for the blank, and a count above 1 must not record the row
    // twice.
    const MbMarkCount count = [&](const std::string& item) {
      return static_cast<std::int32_t>(std::count(c.marks.begin(), c.marks.end(), item));
    };
    const std::int32_t m = MB_AddMarkedListCtl(items, count, "ListBox", c.spec, defs_, vals_, lists_);
    // This stops the test on unequal counts, because the loop below takes its limit from n alone.
    // The loop starts at row 0 so that the mark records are compared along with the items.
    ASSERT_EQ(MB_ListRowCount(lists_, m), MB_ListRowCount(lists_, n));
    for (std::int32_t j = 0; j <= MB_ListRowCount(lists_, n); ++j) {
      EXPECT_EQ(ARR_Get2DStr(lists_, m, j), ARR_Get2DStr(lists_, n, j)) << "row " << j;
    }
  }
}

TEST_F(TableTest, SetFocusCtlMarksOneDefinition) {
  MB_AddCtl("TextBox", "", "", defs_, vals_, lists_, true);
  MB_AddCtl("TextBox", MB_CtlSpec("||||||True"), "", defs_, vals_, lists_, false);
  // The focus field is the seventh of the spec but chunk 8 of the definition, since the type comes
  // first. Setting control 1 must also clear the True of control 2, or two controls would claim
  // the focus.
  MB_SetFocusCtl(1, defs_);
  EXPECT_EQ(CHUNK_GetX(8, defs_(1), "|~~|", CHUNK_NoExclude), "True");
  EXPECT_EQ(CHUNK_GetX(8, defs_(2), "|~~|", CHUNK_NoExclude), "");
  // There is no control 9, so the old mark is removed and no new one is set.
  MB_SetFocusCtl(9, defs_);
  EXPECT_EQ(CHUNK_GetX(8, defs_(1), "|~~|", CHUNK_NoExclude), "");
}

TEST_F(TableTest, ParseCtlStateReadsPairsAndRest) {
  std::string record = "2|0|2|0|4|1|0|0|7|9";
  std::int32_t nums[8];
  std::string rest;
  std::int32_t plus = 0;
  VbBool add = kTrue;
  // With add true each number is raised by one: 2|0 becomes 3|1 and 4|1 becomes 5|2. The array
  // takes the first eight, and the remaining 7|9 comes back as the text 8|10.
  EXPECT_EQ(MB_ParseCtlState(record, nums, rest, plus, add), 3);
  EXPECT_EQ((std::vector<std::int32_t>(nums, nums + 8)), (std::vector<std::int32_t>{3, 1, 3, 1, 5, 2, 1, 1}));
  EXPECT_EQ(rest, "8|10");
  EXPECT_EQ(plus, 3);
  std::int32_t n = 99;
  add = kFalse;
  // Control 99 has no record. The call returns 0 and empties rest, so the 8|10 of the previous
  // call does not linger.
  EXPECT_EQ(MB_CtlStateFromRow(n, lists_, nums, rest, plus, add), 0);
  EXPECT_EQ(plus, 1);
  EXPECT_EQ(rest, "");
}

TEST_F(TableTest, CtlSpecAndCtlStateRecords) {
  EXPECT_EQ(MB_CtlSpec("9000|3000|||9|Courier New|-1|"),
            "9000|~~|3000|~~||~~||~~|9|~~|Courier New|~~|-1|~~|");
  // Braces protect a bar inside a field: {1200|750} stays one field and is stored without its
  // braces.
  const std::string grid = MB_CtlSpec("14000|7000||||||||1||{1200|750}||||True||||{1800|1|20000}|600");
  EXPECT_EQ(CHUNK_GetX(12, grid, "|~~|", CHUNK_NoExclude), "1200|750");
  EXPECT_EQ(CHUNK_GetX(20, grid, "|~~|", CHUNK_NoExclude), "1800|1|20000");
  MB_PutCtlState(3, lists_, 5);
  EXPECT_EQ(ARR_Get2DStr(lists_, 3, 0), "5");
  // Empty fields at the end are dropped, as in the plain "5" above, but those before a filled one
  // keep their bars so that t3 stays in fourth place.
  MB_PutCtlState(3, lists_, 5, "", "", "t3");
  EXPECT_EQ(ARR_Get2DStr(lists_, 3, 0), "5|||t3");
}

TEST_F(TableTest, PictureSlotsAreElevenAndFreedByUse) {
  platform::Picture p;
  p.handle = 7;
  // The slots are 0 to 10. Taking the picture out of slot 4 frees it, and the next picture put in
  // gets that same slot. Slot 11 is outside the range and raises error 9.
  for (int i = 0; i < kMbPicSlots; ++i) EXPECT_EQ(MBO_SetPic(p), "{SetPic=" + std::to_string(i) + "}|");
  EXPECT_EQ(ErrorOf([&] { MBO_SetPic(p); }), kErrNoPicSlot);
  EXPECT_EQ(MB_TakePicture(4).handle, 7);
  EXPECT_EQ(MB_PutPicture(p), 4);
  EXPECT_EQ(ErrorOf([] { MB_TakePicture(11); }), 9);
}

// Each item ends in its own bar, so callers can join builders with plain + as the last case does.
// MBO_KeyHides takes the key first but writes the shift state first: (27, 0) gives 0|27.
TEST(MboTest, BuildersWriteFinishedItems) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {MBO_Esc(2), "Esc=2|"},
      {MBO_DfltButton(-1), "DfltButton=-1|"},
      {MBO_ButtsGap(60, 0, 300), "{Buttons gap/gap betw lines=60|0|300}|"},
      {MBO_KeyHides(27, 0), "{KeyHides=0|27}|"},
      {MBO_NoHide("", 0, -1), "{NoHide=|0|-1}|"},
      {MBO_MinWidth(6000), "Default and Min Width=6000|"},
      {MBO_FixedWidth(5068.8f), "Fixed Width=5068.8|"},
      {MBO_BoldButts(""), "{BoldButts=}|"},
      {MBO_MaxBpl(4), "MBButtspec.MaxBpl=4|"},
      {MBO_TopLeft("10|20"), "{Top, left of form=10|20}|"},
      {MBO_AnyKeyHides() + MBO_NoKeys() + MBO_TextBold(), "Any Key Hides|NoKeys|TextBold|"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
  // A shift of -1 stands for every shift state. Shift, Ctrl and Alt are the bits 1, 2 and 4, which
  // makes the eight states 0 to 7, each with an item of its own.
  const std::string all = MBO_KeyHides(13, -1);
  for (int s = 0; s <= 7; ++s) {
    EXPECT_NE(all.find("{KeyHides=" + std::to_string(s) + "|13}|"), std::string::npos);
  }
}

TEST_F(DialogTest, MinWidthPctIsAShareOfTheWorkArea) {
  // 1024 x 738 pixels of work area by default: 50 % is 7680 twips.
  EXPECT_EQ(MBO_MinWidthPct(50), "Default and Min Width=7680|");
}

TEST_F(DialogTest, PickersUseElementZeroFirstAndRecordTheRegister) {
  auto d = platform::NewForm<Msgbxform>();
  d->Load();
  MbFirstOfKind first(0, kMbKinds - 1);
  MbRegister reg(0, 6);
  VbArray<std::string> spec;
  CHUNK_SplitX(MB_CtlSpec("|||||||||0"), "|~~|", CHUNK_NoExclude, spec, 1);
  std::int16_t kind = 0;
  EXPECT_EQ(&MB_PickComboBox(*d, true, 2, spec, first, reg, kind), &d->fComboBoxstyle0(0));
  EXPECT_EQ(kind, kKindComboStyle0);
  VbArray<std::string> none;
  // Each kind keeps its own first use. The style 0 box taken above does not count for this kind,
  // so control 3 still gets element 0.
  EXPECT_EQ(&MB_PickComboBox(*d, true, 3, none, first, reg, kind), &d->fComboBox(0));
  EXPECT_EQ(kind, kKindCombo);
  EXPECT_EQ(&MB_PickListBox(*d, true, 1, none, first, reg, kind), &d->fListBox(0));
  // Only the first control of a kind uses element 0; a later one gets the element with its own
  // control number, here 4.
  EXPECT_EQ(&MB_PickListBox(*d, true, 4, none, first, reg, kind), &d->fListBox(4));
  EXPECT_EQ(reg(4), "11|4");
  EXPECT_EQ(reg(1), "11|0");
  // With false the picker finds the element a control already has. Control 1 must come back as
  // element 0, which its number alone would not tell; the register entry 11|0 does.
  EXPECT_EQ(&MB_PickListBox(*d, false, 4, none, first, reg, kind), &d->fListBox(4));
  EXPECT_EQ(&MB_PickListBox(*d, false, 1, none, first, reg, kind), &d->fListBox(0));
}

}  // namespace
}  // namespace velto::testing
