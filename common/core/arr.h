// Two-dimensional tables of values of any kind (list and grid contents of
// dialogs, rows of an imported CSV file) and the larger-of / smaller-of
// helpers.
//
// A table is indexed (row, column) and either has no storage or a lower and
// an upper bound in each dimension. Stores grow the table by the program-wide
// growth step, so the upper bounds are not the count of cells in use: spare
// rows and columns stay empty.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/core/llist.h"
#include "runtime/variant.h"

namespace velto {

class ARR_Tbl {
 public:
  ARR_Tbl() = default;
  ARR_Tbl(std::int32_t row_lower, std::int32_t row_upper, std::int32_t col_lower, std::int32_t col_upper) {
    ReDim(row_lower, row_upper, col_lower, col_upper);
  }

  bool HasStorage() const { return dim_; }
  // Bounds; error 9 without storage. Dimension 1 is rows, 2 columns.
  std::int32_t Lbound(int dimension) const;
  std::int32_t Ubound(int dimension) const;

  // Fresh storage with every cell empty; an upper bound below its lower
  // bound raises error 9.
  void ReDim(std::int32_t row_lower, std::int32_t row_upper, std::int32_t col_lower, std::int32_t col_upper);
  // Changes the upper column bound, keeping every cell and both lower bounds.
  void ReDimPreserveCols(std::int32_t col_upper);
  // Changes the upper row bound, keeping every cell and both lower bounds;
  // storage grows geometrically, so adding rows one by one stays cheap.
  void ReDimPreserveRows(std::int32_t row_upper);
  // Room in row `row` for its cells up to column `col_upper`, so filling it
  // left to right moves none of them; bounds and cells stay as they are.
  void ReserveRow(std::int32_t row, std::int32_t col_upper);
  void Erase();

  // Cell access; error 9 without storage or outside the bounds.
  runtime::Variant& operator()(std::int32_t row, std::int32_t col);
  const runtime::Variant& operator()(std::int32_t row, std::int32_t col) const;

 private:
  void CheckCell(std::int32_t row, std::int32_t col) const;

  bool dim_ = false;
  std::int32_t row_lower_ = 0, row_upper_ = 0, col_lower_ = 0, col_upper_ = 0;
  // One vector per row holding its cells up to the last one written; the
  // cells past it are empty. A dialog's table holds a few long list rows
  // beside many one-cell rows, so widening the table for one list, or adding
  // a row beside a long list, touches no other row's cells.
  std::vector<std::vector<runtime::Variant>> rows_;
};

// Module state: the program-wide growth step of every table. 0 (or any
// value below 1) reads as 30 at the next store; the dialog control table sets
// it to 1, after which it stays 1 for the run.
struct ArrState {
  std::int32_t GrowStep = 0;
  void reset() { *this = ArrState{}; }
};
ArrState& ARR_State();
inline std::int32_t& ARR_GrowStep() { return ARR_State().GrowStep; }
inline constexpr std::int32_t kArrDefaultGrowStep = 30;

bool ARR_IsDim2D(const ARR_Tbl& tbl);
// Stores `value` at (row, col), dimensioning the table (0..0, 0..0) first and
// growing it by the step when an index lies beyond an upper bound (a row
// growth re-creates the table with both lower bounds 0). An index below the
// lower bound raises error 9; an upper bound beyond 32767 raises error 6.
void ARR_Put2D(ARR_Tbl& tbl, std::int16_t row, std::int16_t col, runtime::Variant value);
// The cell as text; empty text on any failure.
std::string ARR_Get2DStr(const ARR_Tbl& tbl, std::int32_t row, std::int32_t col);
// Searches rows first_row..last_row (outer) and columns first_col..last_col
// (inner), clamped to the bounds. case_opt -1 compares as values (a number
// never equals a text, an empty cell equals 0 and ""), or chunk `chunk_no`
// of the cell's text exactly; 0 compares the lower-case texts; any other
// value finds nothing. Outs are -1 when nothing is found.
bool ARR_Find2D(const ARR_Tbl& tbl, const runtime::Variant& value, std::int32_t& row_OUT,
                std::int32_t& col_OUT, std::int32_t first_row, std::int32_t first_col,
                std::int32_t last_row, std::int32_t last_col, std::int16_t case_opt,
                std::int32_t chunk_no);
// Copies every cell, with the same bounds or transposed. A source without
// storage leaves the destination untouched.
void ARR_Copy2D(const ARR_Tbl& source, ARR_Tbl& dest, bool transpose);
// ARR_Copy2D that also sets max_len(c) to the longest text written to
// destination column c (the list gets the destination's column bounds).
void ARR_Copy2DMaxLen(const ARR_Tbl& source, ARR_Tbl& dest, bool transpose, L_ListL& max_len);

// Larger-of and smaller-of.
double MM_MaxD(double a, double b);
double MM_MinD(double a, double b);
std::int16_t MM_MaxI(std::int16_t a, std::int16_t b);
std::int16_t MM_MinI(std::int16_t a, std::int16_t b);
std::int32_t MM_MaxL(std::int32_t a, std::int32_t b);
std::int32_t MM_MinL(std::int32_t a, std::int32_t b);

}  // namespace velto
