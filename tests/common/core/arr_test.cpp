/*
 * Exercises the two-dimensional variant table through growing writes, forgiving text reads, search
 * and copying, then the small min and max helpers. The table tests share one piece of state, the
 * growth step behind ARR_GrowStep(), which a test may change and the fixture resets before and
 * after it. Cells are written either through ARR_Put2D, which enlarges the table as needed, or
 * directly, where the index must already fit.
 */
#include "common/core/arr.h"

#include <gtest/gtest.h>

#include "runtime/module_state.h"
#include "tests/support/error_of.h"

namespace velto {
namespace {

using runtime::Variant;

using velto::testing::ErrorOf;

class ArrTest : public ::testing::Test {
 protected:
  // The growth step outlives any one table: left at 1 by an earlier test, it would turn an
  // expected bound of 69 into 40.
  void SetUp() override { runtime::ResetModuleStates(); }
  void TearDown() override { runtime::ResetModuleStates(); }
};

TEST_F(ArrTest, PutGrowsByThirtyThenByOne) {
  struct Case {
    std::int32_t step;  // 0: the default
    std::int16_t row, col;
    std::int32_t row_upper, col_upper;
  } cases[] = {
      {0, 0, 0, 0, 0},
      {0, 2, 5, 31, 34},
      {0, 1, 0, 30, 0},
      {1, 2, 5, 2, 5},
  };
  // An index beyond the bound makes the new bound index + step - 1: with the default step of 30,
  // row 2 gives 31 and column 5 gives 34. Index 0 already fits the first size of 0 to 0, so
  // nothing is added.
  for (const auto& c : cases) {
    ARR_GrowStep() = c.step;
    ARR_Tbl t;
    EXPECT_FALSE(ARR_IsDim2D(t));
    ARR_Put2D(t, c.row, c.col, Variant("v"));
    EXPECT_EQ(t.Ubound(1), c.row_upper) << c.row << "," << c.col;
    EXPECT_EQ(t.Ubound(2), c.col_upper) << c.row << "," << c.col;
    EXPECT_EQ(ARR_Get2DStr(t, c.row, c.col), "v");
  }
  EXPECT_EQ(ARR_GrowStep(), 1);  // a step once set stays

  ARR_Tbl t(0, 2, 0, 0);
  ARR_Put2D(t, 4, 0, Variant(1));
  EXPECT_EQ(t.Ubound(1), 4);
}

TEST_F(ArrTest, GrowthKeepsEveryCellInPlace) {
  ARR_Tbl t;
  ARR_Put2D(t, 0, 0, Variant("a"));
  ARR_Put2D(t, 0, 1, Variant(std::int32_t{2}));  // column growth
  ARR_Put2D(t, 40, 0, Variant("z"));             // row growth
  ARR_Put2D(t, 3, 40, Variant("c"));             // column growth again
  EXPECT_EQ(ARR_Get2DStr(t, 0, 0), "a");
  EXPECT_EQ(ARR_Get2DStr(t, 0, 1), "2");
  EXPECT_EQ(ARR_Get2DStr(t, 40, 0), "z");
  EXPECT_EQ(ARR_Get2DStr(t, 3, 40), "c");
  EXPECT_EQ(t.Ubound(1), 69);
  EXPECT_EQ(t.Ubound(2), 69);

  // A row growth of a table not based at 0 re-bases both dimensions at 0.
  ARR_Tbl based(1, 2, 1, 1);
  based(2, 1) = Variant("q");
  ARR_Put2D(based, 5, 1, Variant("r"));
  EXPECT_EQ(based.Lbound(1), 0);
  EXPECT_EQ(based.Lbound(2), 0);
  EXPECT_EQ(based.Ubound(1), 34);
  EXPECT_EQ(ARR_Get2DStr(based, 2, 1), "q");
  EXPECT_EQ(ARR_Get2DStr(based, 5, 1), "r");
}

TEST_F(ArrTest, NarrowedColumnsComeBackEmptyAndCopiesStandAlone) {
  ARR_Tbl t(0, 2, 0, 3);
  t(0, 3) = Variant("cut");
  t(1, 1) = Variant("kept");
  t.ReDimPreserveCols(1);
  // Error 9 is the subscript error: column 3 is gone, and a direct access does not grow the table.
  EXPECT_EQ(ErrorOf([&] { return t(0, 3).IsEmpty(); }), 9);
  t.ReDimPreserveCols(5);
  EXPECT_TRUE(t(0, 3).IsEmpty()) << "a column cut off comes back empty";
  EXPECT_EQ(ARR_Get2DStr(t, 1, 1), "kept");
  const ARR_Tbl& read = t;
  EXPECT_TRUE(read(2, 5).IsEmpty()) << "a cell never written reads empty";
  t.ReDimPreserveRows(0);
  t.ReDimPreserveRows(2);
  EXPECT_TRUE(read(1, 1).IsEmpty()) << "a row cut off comes back empty";

  ARR_Tbl copy = t;
  copy(0, 0) = Variant("only in the copy");
  EXPECT_TRUE(read(0, 0).IsEmpty());
  t.ReDim(0, 1, 0, 1);
  EXPECT_EQ(ARR_Get2DStr(copy, 0, 0), "only in the copy");
  EXPECT_TRUE(read(0, 0).IsEmpty()) << "ReDim empties every cell";
}

TEST_F(ArrTest, PutErrors) {
  ARR_Tbl t;
  EXPECT_EQ(ErrorOf([&] { ARR_Put2D(t, -1, 0, Variant(1)); }), 9);
  EXPECT_EQ(ErrorOf([&] { ARR_Put2D(t, 32767, 0, Variant(1)); }), 6);  // 32767 + 29 leaves 16 bits
  // With a step of 1 nothing is added to 32767, the largest 16-bit index, so the write goes
  // through.
  ARR_GrowStep() = 1;
  EXPECT_EQ(ErrorOf([&] { ARR_Put2D(t, 0, 32767, Variant(1)); }), 0);
}

TEST_F(ArrTest, GetTextNeverFails) {
  ARR_Tbl none;
  EXPECT_EQ(ARR_Get2DStr(none, 0, 0), "");
  ARR_Tbl t(0, 1, 0, 1);
  // Null reads as an empty text, and so do the indexes outside the table further down, where a
  // direct access would raise error 9.
  t(0, 0) = Variant(runtime::kNull);
  t(1, 1) = Variant(1.5);
  EXPECT_EQ(ARR_Get2DStr(t, 0, 0), "");
  EXPECT_EQ(ARR_Get2DStr(t, 1, 1), "1.5");
  EXPECT_EQ(ARR_Get2DStr(t, 2, 0), "");
  EXPECT_EQ(ARR_Get2DStr(t, 0, -1), "");
}

TEST_F(ArrTest, FindScansRowsThenColumnsWithinClampedRange) {
  ARR_Tbl t(0, 3, 0, 1);
  t(2, 1) = Variant("Key|Val");
  t(3, 0) = Variant("key|val");
  t(1, 0) = Variant(std::int32_t{5});
  std::int32_t r = 0, c = 0;
  // The range is cut to rows 0 to 3 and columns 0 to 1. Both texts match without case; (2, 1) wins
  // over (3, 0) because a row is finished before the next one begins.
  EXPECT_TRUE(ARR_Find2D(t, Variant("key|val"), r, c, -10, -10, 99, 99, kCaseIgnore, kWholeItem));
  EXPECT_EQ(r, 2);
  EXPECT_EQ(c, 1);
  EXPECT_TRUE(ARR_Find2D(t, Variant("key|val"), r, c, -10, -10, 99, 99, kCaseExact, kWholeItem));
  EXPECT_EQ(r, 3);
  // The last argument picks one part of the text between bars: part 2 of "Key|Val" is "Val".
  EXPECT_TRUE(ARR_Find2D(t, Variant("Val"), r, c, 0, 0, 3, 1, kCaseExact, 2));
  EXPECT_EQ(r, 2);
  // A number never equals a text; an empty cell equals 0.
  EXPECT_FALSE(ARR_Find2D(t, Variant("5"), r, c, 0, 0, 3, 1, kCaseExact, kWholeItem));
  EXPECT_EQ(r, -1);
  EXPECT_EQ(c, -1);
  EXPECT_TRUE(ARR_Find2D(t, Variant(5.0), r, c, 0, 0, 3, 1, kCaseExact, kWholeItem));
  EXPECT_EQ(r, 1);
  EXPECT_TRUE(ARR_Find2D(t, Variant(std::int32_t{0}), r, c, 0, 0, 3, 1, kCaseExact, kWholeItem));
  EXPECT_EQ(r, 0);
  EXPECT_FALSE(ARR_Find2D(t, Variant("key|val"), r, c, 0, 0, 3, 1, 3, kWholeItem));
  ARR_Tbl none;
  EXPECT_FALSE(ARR_Find2D(none, Variant(""), r, c, 0, 0, 3, 1, kCaseExact, kWholeItem));
}

TEST_F(ArrTest, CopyTransposedMeasuresLongestTextPerColumn) {
  ARR_Tbl src(0, 1, 0, 2);
  src(0, 0) = Variant("abc");
  src(0, 2) = Variant("x");
  src(1, 0) = Variant("abcdef");
  src(1, 2) = Variant(12.5);
  ARR_Tbl dst;
  L_ListL max_len;
  // The lengths belong to the columns of the transposed result, which are the source rows: column
  // 0 holds "abc", empty and "x", so 3; column 1 holds "abcdef", empty and "12.5", so 6.
  ARR_Copy2DMaxLen(src, dst, true, max_len);
  EXPECT_EQ(dst.Ubound(1), 2);
  EXPECT_EQ(dst.Ubound(2), 1);
  EXPECT_EQ(ARR_Get2DStr(dst, 2, 1), "12.5");
  EXPECT_EQ(L_UbndL(max_len, -1), 1);
  EXPECT_EQ(L_GetL(max_len, 0, -1), 3);
  EXPECT_EQ(L_GetL(max_len, 1, -1), 6);

  ARR_Tbl plain;
  ARR_Copy2D(src, plain, false);
  EXPECT_EQ(ARR_Get2DStr(plain, 1, 0), "abcdef");
  ARR_Copy2D(ARR_Tbl{}, plain, false);  // untouched
  EXPECT_EQ(ARR_Get2DStr(plain, 1, 0), "abcdef");
}

TEST(MinMax, TiesAndOrder) {
  EXPECT_EQ(MM_MaxL(3, 3), 3);
  EXPECT_EQ(MM_MinD(1.5, 1.5), 1.5);
  EXPECT_EQ(MM_MaxD(-1, 2), 2);
  EXPECT_EQ(MM_MinI(4, -4), -4);
  EXPECT_EQ(MM_MaxI(4, -4), 4);
  EXPECT_EQ(MM_MinL(-2, 7), -2);
}

}  // namespace
}  // namespace velto
