// Grid operations of the dialogs: selection ranges, the height of the header
// rows, cell access that grows the grid, redraw switching, and sorting the
// rows by the selected columns.
//
// GRID_SortBySel sorts the non-fixed rows by the columns Col..ColSel: by
// value when exactly one column is selected and every cell of it is a number
// (grouping commas allowed, an empty cell is not a number), else as text with
// case, after dropping the hidden prefix (character 160 "||" character 160)
// of every cell and removing rows whose data cells are all empty. Both sorts
// are stable and the numeric sort leaves every cell's text as it was.
#pragma once

#include <cstdint>
#include <string>

#include "platform/controls/flex_grid.h"

namespace velto {

class Msgbxform;

void GRID_SelCols(const platform::FlexGrid& grid, std::int32_t& first_OUT, std::int32_t& last_OUT);
void GRID_SelRows(const platform::FlexGrid& grid, std::int32_t& first_OUT, std::int32_t& last_OUT);
std::int32_t GRID_FixedRowsHeight(const platform::FlexGrid& grid);
void GRID_PutCell(platform::FlexGrid& grid, std::int32_t row, std::int32_t col, const std::string& text);
std::string GRID_GetCell(const platform::FlexGrid& grid, std::int32_t row, std::int32_t col);
inline std::string GRID_CellText(const platform::FlexGrid& grid, std::int32_t row, std::int32_t col) {
  return GRID_GetCell(grid, row, col);
}
void GRID_SetRedraw(platform::FlexGrid& grid, bool on);
// True when the grid was sorted; with do_it false nothing happens. A control
// that is not a grid reports false.
bool GRID_SortBySel(Msgbxform* dialog, platform::Control& control, bool do_it);
inline bool GRID_SortSel(Msgbxform* dialog, platform::Control& control, bool do_it) {
  return GRID_SortBySel(dialog, control, do_it);
}

}  // namespace velto
