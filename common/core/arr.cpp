/*
 * Keeps two-dimensional tables of Variant cells whose rows and columns can start at any index, and
 * offers storing, searching and copying on top of them. The bounds say which cells exist, while
 * each row holds only the cells up to the furthest one written, so a wide table costs little until
 * it is filled. Storing a value past an upper bound grows the table in steps; reading through a
 * const table changes nothing. Indexes outside the bounds raise a subscript error, except in the
 * text lookup and the search, which check the bounds themselves.
 */
#include "common/core/arr.h"

#include <algorithm>
#include <utility>

#include "common/text/chunk.h"
#include "runtime/module_state.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"

namespace velto {

using runtime::Variant;

namespace {

// The store and copy count through a table with 16-bit counters.
constexpr std::int32_t kMaxIndex = 32767;

// Takes 64 bits so that callers can add a growth step before the check without wrapping: 32767
// passes, 32768 raises an overflow.
void CheckIndexRange(std::int64_t upper) {
  if (upper > kMaxIndex) runtime::Raise(runtime::kErrOverflow);
}

// The text form of a value, or nothing when it has none (Null, objects).
bool TextOf(const Variant& v, std::string& out) {
  // On false, `out` keeps what it held before, so callers must look at the result first.
  if (v.IsNull() || v.IsObject()) return false;
  try {
    out = v.ToText();
    return true;
  } catch (const runtime::VbError&) {
    return false;
  }
}

// A value that cannot be converted or compared counts as no match, so one odd cell does not end a
// search. With chunk_no of 1 or more only that chunk of the cell's text is compared, always
// against the whole of `value`. A case_opt other than the two handled here matches nothing.
bool CellMatches(const Variant& cell, const Variant& value, std::int16_t case_opt, std::int32_t chunk_no) {
  try {
    if (case_opt == kCaseExact) {
      if (chunk_no < 1) return runtime::Equals(cell, value);
      std::string text;
      if (!TextOf(cell, text)) return false;
      return runtime::Equals(Variant(CHUNK_Get(chunk_no, text)), value);
    }
    if (case_opt == kCaseIgnore) {
      std::string text, want;
      if (!TextOf(cell, text) || !TextOf(value, want)) return false;
      if (chunk_no >= 1) text = CHUNK_Get(chunk_no, text);
      return runtime::LCase(text) == runtime::LCase(want);
    }
  } catch (const runtime::VbError&) {
  }
  return false;
}

}  // namespace

// ---- ARR_Tbl ---------------------------------------------------------------

std::int32_t ARR_Tbl::Lbound(int dimension) const {
  if (!dim_ || (dimension != 1 && dimension != 2)) runtime::Raise(runtime::kErrSubscript);
  return dimension == 1 ? row_lower_ : col_lower_;
}

std::int32_t ARR_Tbl::Ubound(int dimension) const {
  if (!dim_ || (dimension != 1 && dimension != 2)) runtime::Raise(runtime::kErrSubscript);
  return dimension == 1 ? row_upper_ : col_upper_;
}

void ARR_Tbl::ReDim(std::int32_t row_lower, std::int32_t row_upper, std::int32_t col_lower,
                    std::int32_t col_upper) {
  if (row_upper < row_lower || col_upper < col_lower) runtime::Raise(runtime::kErrSubscript);
  const auto rows = static_cast<std::size_t>(static_cast<std::int64_t>(row_upper) - row_lower + 1);
  // Resizing alone would keep the cells of rows that already exist; clearing first makes every
  // cell empty.
  rows_.clear();
  rows_.resize(rows);
  row_lower_ = row_lower;
  row_upper_ = row_upper;
  col_lower_ = col_lower;
  col_upper_ = col_upper;
  dim_ = true;
}

void ARR_Tbl::ReDimPreserveCols(std::int32_t col_upper) {
  if (!dim_ || col_upper < col_lower_) runtime::Raise(runtime::kErrSubscript);
  // Columns cut off go with their cells, so a later widening shows them empty.
  const auto cols = static_cast<std::size_t>(static_cast<std::int64_t>(col_upper) - col_lower_ + 1);
  // Widening only moves the bound. With columns from 0 and a new upper bound of 4, a row holding 8
  // cells is cut to 5 and a row holding 3 stays as it is.
  for (auto& row : rows_) {
    if (row.size() > cols) row.resize(cols);
  }
  col_upper_ = col_upper;
}

// Sets aside capacity only: the row's cell count and the table's bounds stay the same, and
// col_upper must already lie within them.
void ARR_Tbl::ReserveRow(std::int32_t row, std::int32_t col_upper) {
  CheckCell(row, col_upper);
  rows_[static_cast<std::size_t>(row - row_lower_)].reserve(
      static_cast<std::size_t>(static_cast<std::int64_t>(col_upper) - col_lower_ + 1));
}

void ARR_Tbl::ReDimPreserveRows(std::int32_t row_upper) {
  if (!dim_ || row_upper < row_lower_) runtime::Raise(runtime::kErrSubscript);
  rows_.resize(static_cast<std::size_t>(static_cast<std::int64_t>(row_upper) - row_lower_ + 1));
  row_upper_ = row_upper;
}

void ARR_Tbl::Erase() { *this = ARR_Tbl{}; }

void ARR_Tbl::CheckCell(std::int32_t row, std::int32_t col) const {
  if (!dim_ || row < row_lower_ || row > row_upper_ || col < col_lower_ || col > col_upper_) {
    runtime::Raise(runtime::kErrSubscript);
  }
}

// Even a plain read through this overload lengthens the row up to `col`: with columns from 0 and 2
// cells held, column 2 appends one and column 5 makes it 6. Lengthening can move the row's cells,
// so a reference from an earlier call must not be kept across it.
Variant& ARR_Tbl::operator()(std::int32_t row, std::int32_t col) {
  CheckCell(row, col);
  auto& cells = rows_[static_cast<std::size_t>(row - row_lower_)];
  const auto at = static_cast<std::size_t>(col - col_lower_);
  if (at == cells.size()) {
    cells.emplace_back();  // the usual case: a row filled left to right
  } else if (at > cells.size()) {
    cells.resize(at + 1);
  }
  return cells[at];
}

const Variant& ARR_Tbl::operator()(std::int32_t row, std::int32_t col) const {
  static const Variant kEmpty;
  CheckCell(row, col);
  const auto& cells = rows_[static_cast<std::size_t>(row - row_lower_)];
  const auto at = static_cast<std::size_t>(col - col_lower_);
  // Cells past the row's held length share one empty Variant, so reading them adds nothing to the
  // row.
  return at < cells.size() ? cells[at] : kEmpty;
}

// ---- operations --------------------------------------------------------------

ArrState& ARR_State() { return runtime::ModuleState<ArrState>(); }

bool ARR_IsDim2D(const ARR_Tbl& tbl) { return tbl.HasStorage(); }

// `value` is a copy of its own, so it may come from a cell of this same table although growth
// moves the cells.
void ARR_Put2D(ARR_Tbl& tbl, std::int16_t row, std::int16_t col, Variant value) {
  // 1. A growth step below 1 means the default step.
  std::int32_t& step = ARR_GrowStep();
  // `step` is a reference to the shared setting, so the default stays in force for later calls
  // too.
  if (step < 1) step = kArrDefaultGrowStep;
  // 2. A table without storage starts as one cell at row 0, column 0.
  if (!tbl.HasStorage()) tbl.ReDim(0, 0, 0, 0);
  // 3. Row growth: a fresh table from row 0 and column 0 with every cell copied back.
  if (row > tbl.Ubound(1)) {
    // Row 5 with step 10 gives upper bound 14. The grown bound is what gets checked, so row 32760
    // with step 10 raises an overflow although the row itself is in range.
    const std::int64_t new_upper = static_cast<std::int64_t>(row) + step - 1;
    CheckIndexRange(new_upper);
    if (tbl.Lbound(1) == 0 && tbl.Lbound(2) == 0) {
      // Already based at 0: growing in place gives the same table without
      // copying every cell twice.
      tbl.ReDimPreserveRows(static_cast<std::int32_t>(new_upper));
    } else {
      ARR_Tbl grown(0, static_cast<std::int32_t>(new_upper), 0, std::max(0, tbl.Ubound(2)));
      // Cells at negative indexes have no place in the table based at 0 and are dropped.
      for (std::int32_t r = std::max(0, tbl.Lbound(1)); r <= tbl.Ubound(1); ++r) {
        for (std::int32_t c = std::max(0, tbl.Lbound(2)); c <= tbl.Ubound(2); ++c) {
          grown(r, c) = std::move(tbl(r, c));
        }
      }
      tbl = std::move(grown);
    }
  }
  // 4. Column growth keeps both lower bounds.
  if (col > tbl.Ubound(2)) {
    const std::int64_t new_upper = static_cast<std::int64_t>(col) + step - 1;
    CheckIndexRange(new_upper);
    tbl.ReDimPreserveCols(static_cast<std::int32_t>(new_upper));
  }
  // 5. An index below a lower bound raises error 9 here.
  tbl(row, col) = std::move(value);
}

std::string ARR_Get2DStr(const ARR_Tbl& tbl, std::int32_t row, std::int32_t col) {
  // A position outside the table gives "" instead of an error, the same answer as for Null or an
  // object.
  if (!tbl.HasStorage() || row < tbl.Lbound(1) || row > tbl.Ubound(1) || col < tbl.Lbound(2) ||
      col > tbl.Ubound(2)) {
    return {};
  }
  std::string text;
  return TextOf(tbl(row, col), text) ? text : std::string();
}

bool ARR_Find2D(const ARR_Tbl& tbl, const Variant& value, std::int32_t& row_OUT, std::int32_t& col_OUT,
                std::int32_t first_row, std::int32_t first_col, std::int32_t last_row,
                std::int32_t last_col, std::int16_t case_opt, std::int32_t chunk_no) {
  // 1. Nothing found yet; an empty table has nothing.
  row_OUT = -1;
  col_OUT = -1;
  if (!tbl.HasStorage()) return false;
  // 2. Search only where the range and the table overlap.
  const std::int32_t r0 = std::max(first_row, tbl.Lbound(1)), r1 = std::min(last_row, tbl.Ubound(1));
  const std::int32_t c0 = std::max(first_col, tbl.Lbound(2)), c1 = std::min(last_col, tbl.Ubound(2));
  // 3. and 4. Row by row, the first cell that matches.
  for (std::int32_t r = r0; r <= r1; ++r) {
    for (std::int32_t c = c0; c <= c1; ++c) {
      if (CellMatches(tbl(r, c), value, case_opt, chunk_no)) {
        row_OUT = r;
        col_OUT = c;
        return true;
      }
    }
  }
  return false;
}

namespace {

// The copy is built apart and moved into `dest` last, so `source` and `dest` may be the same
// table, and an error on the way leaves `dest` and `max_len` as they were. So does a source
// without storage.
void CopyCells(const ARR_Tbl& source, ARR_Tbl& dest, bool transpose, L_ListL* max_len) {
  if (!source.HasStorage()) return;
  const std::int32_t r0 = source.Lbound(1), r1 = source.Ubound(1);
  const std::int32_t c0 = source.Lbound(2), c1 = source.Ubound(2);
  CheckIndexRange(r1);
  CheckIndexRange(c1);
  ARR_Tbl fresh;
  if (transpose) {
    fresh.ReDim(c0, c1, r0, r1);
  } else {
    fresh.ReDim(r0, r1, c0, c1);
  }
  L_ListL lengths;
  if (max_len) lengths.ReDim(fresh.Lbound(2), fresh.Ubound(2));
  for (std::int32_t r = r0; r <= r1; ++r) {
    for (std::int32_t c = c0; c <= c1; ++c) {
      // Transposed, rows 0 to 2 by columns 0 to 4 become rows 0 to 4 by columns 0 to 2, and source
      // cell (1, 3) lands at (3, 1). Lengths follow the columns of the copy, not of the source.
      const std::int32_t dr = transpose ? c : r, dc = transpose ? r : c;
      const Variant& cell = source(r, c);
      // The fresh table's cells start empty.
      if (!cell.IsEmpty()) fresh(dr, dc) = cell;
      if (max_len) {
        std::string text;
        if (TextOf(cell, text)) {
          // Lengths count bytes; a cell without a text form leaves its column's length alone.
          lengths(dc) = std::max(lengths(dc), static_cast<std::int32_t>(text.size()));
        }
      }
    }
  }
  dest = std::move(fresh);
  if (max_len) *max_len = std::move(lengths);
}

}  // namespace

void ARR_Copy2D(const ARR_Tbl& source, ARR_Tbl& dest, bool transpose) {
  CopyCells(source, dest, transpose, nullptr);
}

void ARR_Copy2DMaxLen(const ARR_Tbl& source, ARR_Tbl& dest, bool transpose, L_ListL& max_len) {
  CopyCells(source, dest, transpose, &max_len);
}

// A comparison with NaN is false, so if either argument is NaN, MM_MaxD returns b and MM_MinD
// returns a.
double MM_MaxD(double a, double b) { return a > b ? a : b; }
double MM_MinD(double a, double b) { return a >= b ? b : a; }
std::int16_t MM_MaxI(std::int16_t a, std::int16_t b) { return a > b ? a : b; }
std::int16_t MM_MinI(std::int16_t a, std::int16_t b) { return a >= b ? b : a; }
std::int32_t MM_MaxL(std::int32_t a, std::int32_t b) { return a > b ? a : b; }
std::int32_t MM_MinL(std::int32_t a, std::int32_t b) { return a >= b ? b : a; }

}  // namespace velto
