/*
 * Stores a grid of strings with sizes and alignments beside it. Row data (cells_ and row_heights_)
 * and column data (the cells of each row, col_widths_, col_align_ and fixed_align_) run in
 * parallel, so whatever adds, removes or reorders rows or columns must change them together.
 * Shrinking also calls ClampCursor, which keeps the current cell, the selection and the scroll
 * position inside the grid. Changes are reported to the display only while redraw_ is on; turning
 * it on again reports the cells as a whole.
 */
#include "platform/controls/flex_grid.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/controls/colors.h"
#include "platform/forms/errors.h"
#include "platform/property_table.h"
#include "platform/forms_internal.h"
#include "runtime/convert.h"
#include "runtime/text.h"
#include "runtime/variant.h"
#include "runtime/vb_error.h"

namespace velto::platform {

using runtime::Raise;
using namespace forms_detail;

namespace {
constexpr std::int32_t kErrInvalidRow = 30009;
constexpr std::int32_t kErrInvalidCol = 30010;
constexpr std::int32_t kErrLastNonFixedRow = 30015;
constexpr std::int32_t kDefaultRowHeight = 240;
constexpr std::int32_t kDefaultColWidth = 960;
}  // namespace

// Starts as two rows by two columns. The fill values for heights, widths and alignments are the
// same ones SetRows and SetCols give to added rows and columns, so change them in both places.
FlexGrid::FlexGrid() {
  InitColors(kColorWindowText, kColorWindow);
  InitSize(2415, 1455);
  cells_.assign(2, std::vector<std::string>(2));
  row_heights_.assign(2, -1);
  col_widths_.assign(2, -1);
  col_align_.assign(2, 9);
  fixed_align_.assign(2, 0);
}

unsigned FlexGrid::Caps() const { return kCapsWindowed; }

void FlexGrid::SetGridLines(bool v) {
  grid_lines_ = v;
  Redrawn("GridLines");
}

// The flag is stored before Redrawn tests it: turning drawing on reports the cells at once,
// turning it off reports nothing.
void FlexGrid::SetRedraw(bool v) {
  redraw_ = v;
  Redrawn("Cells");  // what changed while drawing was off shows now
}

void FlexGrid::Redrawn(std::string_view property) {
  if (redraw_) Changed(property);
}

// Empties the text of all cells, fixed ones included, but keeps the counts, sizes and alignments.
// It reports nothing itself; Clear does that afterwards.
void FlexGrid::ResetRuntimeContent() {
  for (auto& row : cells_) std::fill(row.begin(), row.end(), std::string());
}

// With 4 rows left, a current row of 7 becomes 3. With no rows the limit is held at 0 and not -1,
// so the positions stay non-negative but point at no cell, which Text allows for.
void FlexGrid::ClampCursor() {
  const std::int32_t last_row = std::max(0, Rows() - 1);
  const std::int32_t last_col = std::max(0, cols_ - 1);
  row_ = std::min(row_, last_row);
  row_sel_ = std::min(row_sel_, last_row);
  top_row_ = std::min(top_row_, last_row);
  col_ = std::min(col_, last_col);
  col_sel_ = std::min(col_sel_, last_col);
  left_col_ = std::min(left_col_, last_col);
}

// New rows get cols_ empty cells and a height of -1, meaning the default. Rows cut off lose their
// text for good, so shrinking and growing again brings back empty ones. The fixed count is lowered
// if it would exceed the rows.
void FlexGrid::SetRows(std::int32_t n) {
  if (n < 0) Raise(kErrInvalidPropertyValue);
  cells_.resize(static_cast<std::size_t>(n), std::vector<std::string>(static_cast<std::size_t>(cols_)));
  row_heights_.resize(static_cast<std::size_t>(n), -1);
  fixed_rows_ = std::min(fixed_rows_, n);
  ClampCursor();
  Redrawn("Cells");
}

// The count is kept in cols_ as well as in the rows, so a grid without rows still knows how wide
// the next row must be.
void FlexGrid::SetCols(std::int32_t n) {
  if (n < 0) Raise(kErrInvalidPropertyValue);
  cols_ = n;
  for (auto& row : cells_) row.resize(static_cast<std::size_t>(n));
  col_widths_.resize(static_cast<std::size_t>(n), -1);
  col_align_.resize(static_cast<std::size_t>(n), 9);
  fixed_align_.resize(static_cast<std::size_t>(n), 0);
  fixed_cols_ = std::min(fixed_cols_, n);
  ClampCursor();
  Redrawn("Cells");
}

void FlexGrid::SetFixedRows(std::int32_t n) {
  if (n < 0 || n > Rows()) Raise(kErrInvalidPropertyValue);
  fixed_rows_ = n;
  Redrawn("Cells");
}

void FlexGrid::SetFixedCols(std::int32_t n) {
  if (n < 0 || n > cols_) Raise(kErrInvalidPropertyValue);
  fixed_cols_ = n;
  Redrawn("Cells");
}

void FlexGrid::CheckCell(std::int32_t row, std::int32_t col) const {
  if (row < 0 || row >= Rows() || col < 0 || col >= cols_) Raise(kErrInvalidPropertyIndex);
}

std::string FlexGrid::TextMatrix(std::int32_t row, std::int32_t col) const {
  CheckCell(row, col);
  return cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

void FlexGrid::SetTextMatrix(std::int32_t row, std::int32_t col, std::string_view text) {
  CheckCell(row, col);
  cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = std::string(text);
  if (redraw_) Changed("Cells");
}

// Reads as empty when the current position has no cell, as in a grid with no rows. SetText is
// stricter: it goes through CheckCell and raises an error there.
std::string FlexGrid::Text() const {
  if (row_ >= Rows() || col_ >= cols_) return {};
  return cells_[static_cast<std::size_t>(row_)][static_cast<std::size_t>(col_)];
}

void FlexGrid::SetText(std::string_view text) { SetTextMatrix(row_, col_, text); }

// Moving the current row also collapses the selection onto it, so a range is made by setting Row
// first and RowSel second. SetCol does the same with the columns.
void FlexGrid::SetRow(std::int32_t v) {
  if (v < 0 || v >= Rows()) Raise(kErrInvalidRow, "Invalid Row value");
  row_ = v;
  row_sel_ = v;
  Redrawn("Row");
}

void FlexGrid::SetCol(std::int32_t v) {
  if (v < 0 || v >= cols_) Raise(kErrInvalidCol, "Invalid Col value");
  col_ = v;
  col_sel_ = v;
  Redrawn("Col");
}

void FlexGrid::SetRowSel(std::int32_t v) {
  if (v < 0 || v >= Rows()) Raise(kErrInvalidRow, "Invalid Row value");
  row_sel_ = v;
  Redrawn("RowSel");
}

void FlexGrid::SetColSel(std::int32_t v) {
  if (v < 0 || v >= cols_) Raise(kErrInvalidCol, "Invalid Col value");
  col_sel_ = v;
  Redrawn("ColSel");
}

void FlexGrid::SetTopRow(std::int32_t v) {
  if (v < 0 || v >= Rows()) Raise(kErrInvalidRow, "Invalid Row value");
  top_row_ = v;
  Redrawn("TopRow");
}

void FlexGrid::SetLeftCol(std::int32_t v) {
  if (v < 0 || v >= cols_) Raise(kErrInvalidCol, "Invalid Col value");
  left_col_ = v;
  Redrawn("LeftCol");
}

// A stored -1 reads back as the default of 960, while 0 is a real width and stays 0. Setting -1
// therefore returns a column to the default; RowHeight works the same way with 240.
std::int32_t FlexGrid::ColWidth(std::int32_t col) const {
  if (!ValidIndex(col, col_widths_.size())) Raise(kErrInvalidPropertyIndex);
  std::int32_t w = col_widths_[static_cast<std::size_t>(col)];
  return w < 0 ? kDefaultColWidth : w;
}

void FlexGrid::SetColWidth(std::int32_t col, std::int32_t twips) {
  if (!ValidIndex(col, col_widths_.size())) Raise(kErrInvalidPropertyIndex);
  if (twips < -1) Raise(kErrInvalidPropertyValue);
  col_widths_[static_cast<std::size_t>(col)] = twips;
  Redrawn("ColWidth");
}

std::int32_t FlexGrid::RowHeight(std::int32_t row) const {
  if (!ValidIndex(row, row_heights_.size())) Raise(kErrInvalidPropertyIndex);
  std::int32_t h = row_heights_[static_cast<std::size_t>(row)];
  return h < 0 ? kDefaultRowHeight : h;
}

void FlexGrid::SetRowHeight(std::int32_t row, std::int32_t twips) {
  if (!ValidIndex(row, row_heights_.size())) Raise(kErrInvalidPropertyIndex);
  if (twips < -1) Raise(kErrInvalidPropertyValue);
  row_heights_[static_cast<std::size_t>(row)] = twips;
  Redrawn("RowHeight");
}

std::int16_t FlexGrid::ColAlignment(std::int32_t col) const {
  if (!ValidIndex(col, col_align_.size())) Raise(kErrInvalidPropertyIndex);
  return col_align_[static_cast<std::size_t>(col)];
}

void FlexGrid::SetColAlignment(std::int32_t col, std::int16_t v) {
  if (!ValidIndex(col, col_align_.size())) Raise(kErrInvalidPropertyIndex);
  if (v < 0 || v > 9) Raise(kErrInvalidPropertyValue);
  col_align_[static_cast<std::size_t>(col)] = v;
  Redrawn("ColAlignment");
}

std::int16_t FlexGrid::FixedAlignment(std::int32_t col) const {
  if (!ValidIndex(col, fixed_align_.size())) Raise(kErrInvalidPropertyIndex);
  return fixed_align_[static_cast<std::size_t>(col)];
}

void FlexGrid::SetFixedAlignment(std::int32_t col, std::int16_t v) {
  if (!ValidIndex(col, fixed_align_.size())) Raise(kErrInvalidPropertyIndex);
  if (v < 0 || v > 9) Raise(kErrInvalidPropertyValue);
  fixed_align_[static_cast<std::size_t>(col)] = v;
  Redrawn("FixedAlignment");
}

// Sorts the rows below the fixed ones by the columns from Col to ColSel, in either direction: Col
// 2 and ColSel 0 compare columns 0, 1 and 2, the leftmost deciding first. Codes come in pairs with
// one comparison each, odd ascending and even descending; 0 leaves the order alone.
void FlexGrid::Sort(std::int16_t code) {
  if (code < 0 || code > 8) Raise(kErrInvalidPropertyValue);
  if (code == 0 || Rows() <= fixed_rows_ || cols_ == 0) return;
  const std::int32_t first_col = std::min(col_, col_sel_);
  const std::int32_t last_col = std::min(std::max(col_, col_sel_), cols_ - 1);
  const bool descending = code % 2 == 0;

  auto compare_cells = [code](const std::string& a, const std::string& b) -> int {
    switch (code) {
      case 1:
      case 2: {
        // Numbers are compared by value only if both cells are numeric, so 9 comes before 10;
        // otherwise the pair is compared as text, where "10" comes before "9".
        if (runtime::IsNumeric(a) && runtime::IsNumeric(b)) {
          double x = runtime::CDbl(a), y = runtime::CDbl(b);
          return x < y ? -1 : (x > y ? 1 : 0);
        }
        return runtime::StrComp(a, b, runtime::vbTextCompare);
      }
      case 3:
      case 4: {
        // Val reads the number a text begins with, so "12 kg" counts as 12 and a cell with no
        // leading number as 0.
        double x = runtime::Val(a), y = runtime::Val(b);
        return x < y ? -1 : (x > y ? 1 : 0);
      }
      case 5:
      case 6:
        return runtime::StrComp(a, b, runtime::vbTextCompare);
      default:
        return runtime::StrComp(a, b, runtime::vbBinaryCompare);
    }
  };

  struct Line {
    std::vector<std::string> cells;
    std::int32_t height;
  };
  std::vector<Line> lines;
  for (std::int32_t r = fixed_rows_; r < Rows(); ++r) {
    // Each row travels with its height, so a row that was made taller keeps that height in its new
    // place.
    lines.push_back({std::move(cells_[static_cast<std::size_t>(r)]),
                     row_heights_[static_cast<std::size_t>(r)]});
  }
  std::stable_sort(lines.begin(), lines.end(), [&](const Line& a, const Line& b) {
    for (std::int32_t c = first_col; c <= last_col; ++c) {
      int r = compare_cells(a.cells[static_cast<std::size_t>(c)], b.cells[static_cast<std::size_t>(c)]);
      // Descending swaps the test and doesn't negate the ascending one: equal rows must compare
      // false both ways, as stable_sort requires. Rows equal in all the compared columns keep
      // their earlier order in both directions.
      if (r != 0) return descending ? r > 0 : r < 0;
    }
    return false;
  });
  for (std::size_t i = 0; i < lines.size(); ++i) {
    auto r = static_cast<std::size_t>(fixed_rows_) + i;
    cells_[r] = std::move(lines[i].cells);
    row_heights_[r] = lines[i].height;
  }
  if (redraw_) Changed("Cells");
}

// The item is split at tabs into the new row's cells. In a grid of two columns "a", "b" and "c"
// fill two cells and "c" is dropped; with four columns the last stays empty. Without an index the
// row goes at the end, and an index equal to Rows() means the same.
void FlexGrid::AddItem(std::string_view item, std::optional<std::int32_t> index) {
  std::int32_t at = index.value_or(Rows());
  if (at < 0 || at > Rows()) Raise(kErrInvalidRow, "Invalid Row value");
  std::vector<std::string> row(static_cast<std::size_t>(cols_));
  std::size_t start = 0;
  for (std::size_t c = 0; c < row.size(); ++c) {
    std::size_t tab = item.find('\t', start);
    row[c] = std::string(item.substr(start, tab == std::string_view::npos ? item.npos : tab - start));
    if (tab == std::string_view::npos) break;
    // After a tab at the very end, start equals the length; find then gives npos and substr an
    // empty string, so the next cell is empty.
    start = tab + 1;
  }
  cells_.insert(cells_.begin() + at, std::move(row));
  row_heights_.insert(row_heights_.begin() + at, -1);
  if (redraw_) Changed("Cells");
}

void FlexGrid::RemoveItem(std::int32_t index) {
  if (index < 0 || index >= Rows()) Raise(kErrInvalidRow, "Invalid Row value");
  // With fixed rows present, neither a fixed row nor the only remaining non-fixed one can go: 3
  // rows with 1 fixed can shrink to 2 and no further. Without fixed rows the grid can be emptied
  // completely.
  if (fixed_rows_ > 0 && (index < fixed_rows_ || Rows() - fixed_rows_ <= 1)) {
    Raise(kErrLastNonFixedRow, "Cannot remove last non-fixed row");
  }
  cells_.erase(cells_.begin() + index);
  row_heights_.erase(row_heights_.begin() + index);
  ClampCursor();
  if (redraw_) Changed("Cells");
}

void FlexGrid::Clear() {
  ResetRuntimeContent();
  if (redraw_) Changed("Cells");
}

// ---- Properties by name ----------------------------------------------------------

namespace {

// The number after the name is how many indexes the property takes: row and column for textmatrix,
// one for the sizes and alignments, none for the rest. It must match the a[...] uses in the
// lambdas. Sort has no getter because assigning it performs the sort and stores nothing.
const Property<FlexGrid> kProperties[] = {
    {"textmatrix", 2, [](const FlexGrid& c, PropArgs a) -> Value { return c.TextMatrix(a[0], a[1]); },
     [](FlexGrid& c, PropArgs a, const Value& v) { c.SetTextMatrix(a[0], a[1], runtime::VarCStr(v)); }},
    {"colwidth", 1, [](const FlexGrid& c, PropArgs a) -> Value { return c.ColWidth(a[0]); },
     [](FlexGrid& c, PropArgs a, const Value& v) { c.SetColWidth(a[0], runtime::VarCLng(v)); }},
    {"rowheight", 1, [](const FlexGrid& c, PropArgs a) -> Value { return c.RowHeight(a[0]); },
     [](FlexGrid& c, PropArgs a, const Value& v) { c.SetRowHeight(a[0], runtime::VarCLng(v)); }},
    {"colalignment", 1, [](const FlexGrid& c, PropArgs a) -> Value { return c.ColAlignment(a[0]); },
     [](FlexGrid& c, PropArgs a, const Value& v) { c.SetColAlignment(a[0], runtime::VarCInt(v)); }},
    {"fixedalignment", 1, [](const FlexGrid& c, PropArgs a) -> Value { return c.FixedAlignment(a[0]); },
     [](FlexGrid& c, PropArgs a, const Value& v) { c.SetFixedAlignment(a[0], runtime::VarCInt(v)); }},
    {"rows", 0, Getter<&FlexGrid::Rows>, Setter<&FlexGrid::SetRows>},
    {"cols", 0, Getter<&FlexGrid::Cols>, Setter<&FlexGrid::SetCols>},
    {"fixedrows", 0, Getter<&FlexGrid::FixedRows>, Setter<&FlexGrid::SetFixedRows>},
    {"fixedcols", 0, Getter<&FlexGrid::FixedCols>, Setter<&FlexGrid::SetFixedCols>},
    {"text", 0, Getter<&FlexGrid::Text>, Setter<&FlexGrid::SetText>},
    {"row", 0, Getter<&FlexGrid::Row>, Setter<&FlexGrid::SetRow>},
    {"col", 0, Getter<&FlexGrid::Col>, Setter<&FlexGrid::SetCol>},
    {"rowsel", 0, Getter<&FlexGrid::RowSel>, Setter<&FlexGrid::SetRowSel>},
    {"colsel", 0, Getter<&FlexGrid::ColSel>, Setter<&FlexGrid::SetColSel>},
    {"toprow", 0, Getter<&FlexGrid::TopRow>, Setter<&FlexGrid::SetTopRow>},
    {"leftcol", 0, Getter<&FlexGrid::LeftCol>, Setter<&FlexGrid::SetLeftCol>},
    {"scrollbars", 0, Getter<&FlexGrid::ScrollBars>, Setter<&FlexGrid::SetScrollBars>},
    {"gridlines", 0, Getter<&FlexGrid::GridLines>, Setter<&FlexGrid::SetGridLines>},
    {"redraw", 0, Getter<&FlexGrid::Redraw>, Setter<&FlexGrid::SetRedraw>},
    {"sort", 0, nullptr, Setter<&FlexGrid::Sort>},
};

}  // namespace

// Names missing from the grid's table fall through to Control, so the common properties need no
// rows above.
bool FlexGrid::GetProp(std::string_view n, PropArgs args, Value& out) const {
  return ReadProperty(kProperties, *this, n, args, out) || Control::GetProp(n, args, out);
}

bool FlexGrid::SetProp(std::string_view n, PropArgs args, const Value& v) {
  return WriteProperty(kProperties, *this, n, args, v) || Control::SetProp(n, args, v);
}

}  // namespace velto::platform
