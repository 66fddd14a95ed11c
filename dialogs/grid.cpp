#include "dialogs/grid.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "common/ui/mse.h"
#include "platform/forms/control.h"
#include "platform/forms/screen.h"
#include "runtime/convert.h"

namespace velto {

using platform::FlexGrid;

void GRID_SelCols(const FlexGrid& grid, std::int32_t& first_OUT, std::int32_t& last_OUT) {
  first_OUT = std::min(grid.Col(), grid.ColSel());
  last_OUT = std::max(grid.Col(), grid.ColSel());
}

void GRID_SelRows(const FlexGrid& grid, std::int32_t& first_OUT, std::int32_t& last_OUT) {
  first_OUT = std::min(grid.Row(), grid.RowSel());
  last_OUT = std::max(grid.Row(), grid.RowSel());
}

std::int32_t GRID_FixedRowsHeight(const FlexGrid& grid) {
  std::int32_t sum = 0;
  for (std::int32_t i = 0; i < grid.FixedRows(); ++i) sum += grid.RowHeight(i);
  return sum;
}

void GRID_PutCell(FlexGrid& grid, std::int32_t row, std::int32_t col, const std::string& text) {
  if (row >= grid.Rows()) grid.SetRows(row + 1);
  if (col >= grid.Cols()) grid.SetCols(col + 1);
  grid.SetTextMatrix(row, col, text);
}

std::string GRID_GetCell(const FlexGrid& grid, std::int32_t row, std::int32_t col) {
  if (row < 0 || col < 0 || row >= grid.Rows() || col >= grid.Cols()) return {};
  return grid.TextMatrix(row, col);
}

void GRID_SetRedraw(FlexGrid& grid, bool on) { grid.SetRedraw(on); }

namespace {

// The value of a numeric cell: grouping commas dropped, then read.
double CellValue(const std::string& text) {
  std::string plain;
  for (char c : text) {
    if (c != ',') plain += c;
  }
  return runtime::Val(plain);
}

// Puts the rows first..last of the grid into the order `order` (indexes
// relative to first), every cell moved as it is.
void Reorder(FlexGrid& grid, std::int32_t first, const std::vector<std::int32_t>& order) {
  const std::int32_t cols = grid.Cols();
  std::vector<std::vector<std::string>> rows(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    rows[i].reserve(static_cast<std::size_t>(cols));
    for (std::int32_t c = 0; c < cols; ++c) rows[i].push_back(grid.TextMatrix(first + order[i], c));
  }
  for (std::size_t i = 0; i < order.size(); ++i) {
    for (std::int32_t c = 0; c < cols; ++c) {
      grid.SetTextMatrix(first + static_cast<std::int32_t>(i), c, rows[i][static_cast<std::size_t>(c)]);
    }
  }
}

}  // namespace

// The dialog is part of the call for the callers' sake; sorting needs only the grid.
bool GRID_SortBySel(Msgbxform* /*dialog*/, platform::Control& control, bool do_it) {
  auto* grid = dynamic_cast<FlexGrid*>(&control);
  if (!do_it || grid == nullptr) return false;
  // 1. The busy pointer; the selected columns and the data rows.
  const std::int16_t saved = platform::Screen().MousePointer();
  MSE_Busy();
  std::int32_t c1 = 0, c2 = 0;
  GRID_SelCols(*grid, c1, c2);
  const std::int32_t first = grid->FixedRows();
  const std::int32_t last = grid->Rows() - 1;
  // 2. By value only for one selected column of numbers.
  bool numeric = c1 == c2 && last >= first;
  for (std::int32_t r = last; numeric && r >= first; --r) {
    const std::string cell = grid->TextMatrix(r, c1);
    if (runtime::Trim(cell).empty() || !runtime::IsNumeric(cell)) numeric = false;
  }
  // 3. No drawing while the rows move.
  GRID_SetRedraw(*grid, false);
  if (numeric) {
    // 4. Values are compared; the texts stay as the user saw them.
    std::vector<double> keys;
    for (std::int32_t r = first; r <= last; ++r) keys.push_back(CellValue(grid->TextMatrix(r, c1)));
    std::vector<std::int32_t> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::int32_t a, std::int32_t b) { return keys[a] < keys[b]; });
    Reorder(*grid, first, order);
  } else {
    // 5.1 Hidden prefixes go; rows without any data go.
    std::string sep;
    SepNbspBars(sep);
    for (std::int32_t r = last; r >= first; --r) {
      bool all_empty = true;
      for (std::int32_t c = 1; c < grid->Cols(); ++c) {
        std::string cell = grid->TextMatrix(r, c);
        if (cell.find(sep) != std::string::npos) {
          cell = TXT_AfterFirst(cell, sep, kTrue);
          grid->SetTextMatrix(r, c, cell);
        }
        if (!cell.empty()) all_empty = false;
      }
      if (all_empty && grid->Rows() > grid->FixedRows() + 1) grid->RemoveItem(r);
    }
    // 5.2 Text with case, ascending.
    grid->Sort(7);
  }
  // 6. Drawing again; the pointer as it was.
  GRID_SetRedraw(*grid, true);
  MSE_SetPtr(saved);
  return true;
}

}  // namespace velto
