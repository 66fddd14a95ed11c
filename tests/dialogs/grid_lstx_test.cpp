// Grid operations and the array sorts: sorting keeps what the user sees and
// orders numbers by value.
#include "tests/dialogs/dialog_fixture.h"

#include "common/text/chunk.h"
#include "dialogs/grid.h"
#include "dialogs/lstx.h"

namespace velto::testing {
namespace {

using platform::FlexGrid;

// Builds a grid on a freshly loaded form for each test. The form owns the grid and form_ holds
// just the latest form, so a reference from an earlier MakeGrid must not be used after the next
// call.
class GridTest : public DialogTest {
 protected:
  // A grid with one fixed row and the given cells of column 1 below it.
  FlexGrid& MakeGrid(const std::vector<std::vector<std::string>>& rows, std::int32_t cols = 2) {
    form_ = platform::NewForm<Msgbxform>();
    form_->Load();
    FlexGrid& g = form_->fGrid(0);
    g.SetCols(cols);
    g.SetRows(1);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      // Column 0 gets the row's number counted from 0, which moves the given cells to column 1 and
      // up. Rows with two cells therefore need cols set to 3.
      std::string line = std::to_string(r);
      for (const auto& cell : rows[r]) line += "\t" + cell;
      g.AddItem(line);
    }
    return g;
  }
  std::vector<std::string> Column(const FlexGrid& g, std::int32_t col) {
    std::vector<std::string> out;
    // Starting at FixedRows leaves the heading row out of the comparison.
    for (std::int32_t r = g.FixedRows(); r < g.Rows(); ++r) out.push_back(g.TextMatrix(r, col));
    return out;
  }
  std::shared_ptr<Msgbxform> form_;
};

TEST_F(GridTest, CellsOutsideReadEmptyAndPutGrows) {
  FlexGrid& g = MakeGrid({{"a"}, {"b"}, {"c"}, {"d"}});
  EXPECT_EQ(GRID_GetCell(g, -1, 0), "");
  EXPECT_EQ(GRID_GetCell(g, 0, g.Cols()), "");
  // The grid has 5 rows and 2 columns at this point. Writing to row 10, column 3 stretches it just
  // far enough to hold that cell, to 11 rows and 4 columns.
  GRID_PutCell(g, 10, 3, "x");
  EXPECT_EQ(g.Rows(), 11);
  EXPECT_EQ(g.Cols(), 4);
  EXPECT_EQ(g.TextMatrix(10, 3), "x");
  g.SetRowHeight(0, 300);
  EXPECT_EQ(GRID_FixedRowsHeight(g), 300);
  g.SetFixedRows(0);
  EXPECT_EQ(GRID_FixedRowsHeight(g), 0);
}

TEST_F(GridTest, NumericSortOrdersByValueAndKeepsTheTexts) {
  struct Case {
    std::vector<std::string> cells, sorted;
  } cases[] = {
      {{"0.5", "0.125", "2"}, {"0.125", "0.5", "2"}},
      {{"1,200", "35", "7,000"}, {"35", "1,200", "7,000"}},
      {{"-1", "-2", "10", "9"}, {"-2", "-1", "9", "10"}},
      // Equal values keep their order.
      {{"1.0", "1", "0"}, {"0", "1.0", "1"}},
  };
  for (const auto& c : cases) {
    std::vector<std::vector<std::string>> rows;
    for (const auto& cell : c.cells) rows.push_back({cell});
    FlexGrid& g = MakeGrid(rows);
    // The current column decides what is sorted. As text, "1,200" would come before "35" and "10"
    // before "9"; by value they come after, and the cells keep their commas and decimals.
    g.SetCol(1);
    EXPECT_TRUE(GRID_SortBySel(form_.get(), g, true));
    EXPECT_EQ(Column(g, 1), c.sorted);
    // Redrawing must be on again after the sort, or the user would go on seeing the old order.
    EXPECT_TRUE(g.Redraw());
  }
}

TEST_F(GridTest, TextSortDropsPrefixesAndEmptyRows) {
  std::string sep;
  SepNbspBars(sep);
  FlexGrid& g = MakeGrid({{"2"}, {""}, {"hidden" + sep + "B"}, {"a"}});
  g.SetCol(1);
  // The sort changes the cells as well: the part up to the separator is cut off and the empty row
  // disappears, so four rows become three. The result is in byte order, with capital B before
  // small a.
  EXPECT_TRUE(GRID_SortBySel(form_.get(), g, true));
  EXPECT_EQ(Column(g, 1), (std::vector<std::string>{"2", "B", "a"}));
  // Two columns selected always sort as text; do_it false leaves the grid.
  FlexGrid& h = MakeGrid({{"10", "x"}, {"9", "y"}}, 3);
  h.SetCol(1);
  h.SetColSel(2);
  EXPECT_FALSE(GRID_SortBySel(form_.get(), h, false));
  EXPECT_EQ(Column(h, 1), (std::vector<std::string>{"10", "9"}));
  // As numbers, 9 would come first. As text, "10" precedes "9" because 1 sorts before 9.
  EXPECT_TRUE(GRID_SortBySel(form_.get(), h, true));
  EXPECT_EQ(Column(h, 1), (std::vector<std::string>{"10", "9"}));
}

TEST(LstxTest, SortIdxOrdersByValueStably) {
  VbArray<std::int32_t> values(0, {30, 4, 200});
  VbArray<std::int32_t> sorted, order;
  LSTX_SortIdx(values, sorted, order, false, -1, "");
  EXPECT_EQ(order.Items(), (std::vector<std::int32_t>{1, 0, 2}));
  EXPECT_EQ(sorted.Items(), (std::vector<std::int32_t>{4, 30, 200}));
  // Descending with a limit of 2 keeps the two largest values, 200 and 30, with their places 2 and
  // 0. The limit of -1 used above keeps the whole array.
  LSTX_SortIdx(values, sorted, order, true, 2, "");
  EXPECT_EQ(order.Items(), (std::vector<std::int32_t>{2, 0}));
  EXPECT_EQ(sorted.Items(), (std::vector<std::int32_t>{200, 30}));
  // Negative numbers and ties.
  VbArray<std::int32_t> neg(1, {-1, -2, 10, 9, -1});
  LSTX_SortIdx(neg, sorted, order, false, -1, "");
  EXPECT_EQ(sorted.Items(), (std::vector<std::int32_t>{-2, -1, -1, 9, 10}));
  // Places count from the lower bound of the array, here 1. The two -1 values stand at 1 and 5 and
  // keep that order.
  EXPECT_EQ(order.Items(), (std::vector<std::int32_t>{2, 1, 5, 4, 3}));
}

TEST(LstxTest, SortArrKeepsValues) {
  VbArray<float> values(0, {10.f, 9.f, -1.f, -2.f, 0.125f});
  // The array is sorted in place, and 0.125 must come back exactly.
  LSTX_SortArr(values, "");
  EXPECT_EQ(values.Items(), (std::vector<float>{-2.f, -1.f, 0.125f, 9.f, 10.f}));
}

TEST_F(DialogTest, SortStrIgnoresCaseAndLeavesTheListEmpty) {
  VbArray<std::string> texts(0, {"b", "B", "a", "c"});
  LSTX_SortStr(texts, "");
  EXPECT_EQ(texts.Items(), (std::vector<std::string>{"a", "b", "B", "c"}));
  // The hidden list fSortList is shared, so rows left behind in it could turn up in a later sort.
  EXPECT_EQ(MB_Ifrm().fSortList.ListCount(), 0);
  EXPECT_FALSE(MB_Ifrm().Visible());
}

TEST_F(DialogTest, ReadKeyValsCopiesAGroup) {
  const std::string def = "C:\\Velto Data\\param\\screens.ini";
  const std::string src = "C:\\Velto Data\\param\\src.ini";
  const std::string dst = "C:\\Velto Data\\param\\dst.ini";
  // The list names the keys to look up, and the second chunk of each value names the setting to
  // copy: k1 leads to A, k2 to B and k3 to C.
  INI_PutV("Options", "SvPgCtls", "k1|k2|k3", def);
  INI_PutV("Options", "k1", "Pg|A", def);
  INI_PutV("Options", "k2", "Pg|B", def);
  INI_PutV("Options", "k3", "Pg|C", def);
  INI_PutV("Set1", "A", "1", src);
  INI_PutV("Set1", "C", "3", src);
  LSTX_ReadKeyVals("Options", "SvPgCtls", def, src, "Set1", dst, "");
  EXPECT_EQ(INI_GetV("Set1", "A", dst, INI_MissingMode::kEmpty), "1");
  // B has no value in the source, yet the target gives an empty text for it even in kMarker mode.
  EXPECT_EQ(INI_GetV("Set1", "B", dst, INI_MissingMode::kMarker), "");
  EXPECT_EQ(INI_GetV("Set1", "C", dst, INI_MissingMode::kEmpty), "3");
}

}  // namespace
}  // namespace velto::testing
