// The grid of the dialogs: a subset of the FlexGrid control.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/control.h"
#include "platform/forms/object.h"

namespace velto::platform {

class FlexGrid : public Control {
 public:
  FlexGrid();
  std::string TypeName() const override { return "MSFlexGrid"; }
  unsigned Caps() const override;

  std::int32_t Rows() const { return static_cast<std::int32_t>(cells_.size()); }
  void SetRows(std::int32_t n);  // negative raises 380
  std::int32_t Cols() const { return cols_; }
  void SetCols(std::int32_t n);
  std::int32_t FixedRows() const { return fixed_rows_; }
  void SetFixedRows(std::int32_t n);  // 0 .. Rows, else 380
  std::int32_t FixedCols() const { return fixed_cols_; }
  void SetFixedCols(std::int32_t n);
  // Cell text; a cell outside the grid raises 381.
  std::string TextMatrix(std::int32_t row, std::int32_t col) const;
  void SetTextMatrix(std::int32_t row, std::int32_t col, std::string_view text);
  // The current cell's text.
  std::string Text() const;
  void SetText(std::string_view text);
  // Setting Row or Col makes it current and collapses the selection to it.
  std::int32_t Row() const { return row_; }
  void SetRow(std::int32_t v);  // outside raises 30009
  std::int32_t Col() const { return col_; }
  void SetCol(std::int32_t v);  // outside raises 30010
  std::int32_t RowSel() const { return row_sel_; }
  void SetRowSel(std::int32_t v);
  std::int32_t ColSel() const { return col_sel_; }
  void SetColSel(std::int32_t v);
  std::int32_t TopRow() const { return top_row_; }
  void SetTopRow(std::int32_t v);
  std::int32_t LeftCol() const { return left_col_; }
  void SetLeftCol(std::int32_t v);
  std::int32_t ColWidth(std::int32_t col) const;   // -1: the default width
  void SetColWidth(std::int32_t col, std::int32_t twips);
  std::int32_t RowHeight(std::int32_t row) const;
  void SetRowHeight(std::int32_t row, std::int32_t twips);
  std::int16_t ColAlignment(std::int32_t col) const;
  void SetColAlignment(std::int32_t col, std::int16_t v);
  std::int16_t FixedAlignment(std::int32_t col) const;
  void SetFixedAlignment(std::int32_t col, std::int16_t v);
  std::int16_t ScrollBars() const { return scroll_bars_; }
  void SetScrollBars(std::int16_t v) { scroll_bars_ = v; }
  bool GridLines() const { return grid_lines_; }
  void SetGridLines(bool v);
  bool Redraw() const { return redraw_; }
  // While false, changes are kept but not shown; true shows them.
  void SetRedraw(bool v);
  // Sorts the non-fixed rows by the columns Col to ColSel (the first of them
  // decides first). Codes: 0 none, 1/2 generic ascending/descending (numbers
  // as numbers when both cells are numeric, else text ignoring case), 3/4
  // numeric ascending/descending (Val of the text), 5/6 text ignoring case
  // ascending/descending, 7/8 text with case ascending/descending. Equal
  // rows keep their order. Other codes raise 380.
  void Sort(std::int16_t code);
  // Adds a row at `index` (default: the end) with its cells from the text
  // split at tabs (cells beyond Cols are dropped). An index beyond Rows
  // raises 30009.
  void AddItem(std::string_view item, std::optional<std::int32_t> index = {});
  // Removes row `index`; a row outside the grid raises 30009, the last
  // non-fixed row (with fixed rows) 30015.
  void RemoveItem(std::int32_t index);
  // Empties every cell; the structure stays.
  void Clear();

 protected:
  std::unique_ptr<Control> CloneForArray() const override {
    return std::make_unique<FlexGrid>(*this);
  }
  void ResetRuntimeContent() override;
  bool GetProp(std::string_view name, PropArgs args, Value& out) const override;
  bool SetProp(std::string_view name, PropArgs args, const Value& value) override;

 private:
  void CheckCell(std::int32_t row, std::int32_t col) const;
  void ClampCursor();
  // Tells the backend what changed, unless Redraw is off.
  void Redrawn(std::string_view property);
  std::vector<std::vector<std::string>> cells_;
  std::vector<std::int32_t> row_heights_;
  std::vector<std::int32_t> col_widths_;
  std::vector<std::int16_t> col_align_;
  std::vector<std::int16_t> fixed_align_;
  std::int32_t cols_ = 2;
  std::int32_t fixed_rows_ = 1;
  std::int32_t fixed_cols_ = 1;
  std::int32_t row_ = 1, col_ = 1, row_sel_ = 1, col_sel_ = 1;
  std::int32_t top_row_ = 1, left_col_ = 1;
  std::int16_t scroll_bars_ = 3;
  bool grid_lines_ = true;
  bool redraw_ = true;
};

}  // namespace velto::platform
