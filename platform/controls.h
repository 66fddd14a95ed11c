// The controls of the forms toolkit (platform/forms.h): labels, text boxes,
// list and combo boxes, check boxes, option buttons, frames, command buttons,
// pictures, images, shapes, lines, timers, menus, the grid and the common
// dialog. Each reads and writes its properties by name as well.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms.h"
#include "platform/loop.h"

namespace velto::platform {

// Edit-control messages a text box's window answers.
inline constexpr std::uint32_t EM_CANUNDO = 0x00C6;
inline constexpr std::uint32_t EM_UNDO = 0x00C7;
inline constexpr std::uint32_t EM_EMPTYUNDOBUFFER = 0x00CD;

// Colours the controls start with.
inline constexpr std::int32_t kColorWindow = static_cast<std::int32_t>(0x80000005u);
inline constexpr std::int32_t kColorWindowText = static_cast<std::int32_t>(0x80000008u);
inline constexpr std::int32_t kColorButtonFace = static_cast<std::int32_t>(0x8000000Fu);
inline constexpr std::int32_t kColorButtonText = static_cast<std::int32_t>(0x80000012u);

class Label : public Control {
 public:
  Label();
  std::string TypeName() const override { return "Label"; }
  unsigned Caps() const override;
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string_view v);
  // AutoSize: the label takes the size of its caption (with WordWrap: keeps
  // its width and takes the height of the wrapped lines).
  bool AutoSize() const { return auto_size_; }
  void SetAutoSize(bool v);
  bool WordWrap() const { return word_wrap_; }
  void SetWordWrap(bool v);
  std::int16_t Alignment() const { return alignment_; }
  void SetAlignment(std::int16_t v) { alignment_ = v; }
  std::int16_t BorderStyle() const { return border_style_; }
  void SetBorderStyle(std::int16_t v) { border_style_ = v; }
  void SetFont(const Font& font) override;
  void SetWidth(float v) override;
  Event<> Change;

 protected:
  std::unique_ptr<Control> CloneForArray() const override { return std::make_unique<Label>(*this); }
  bool GetProp(std::string_view name, PropArgs args, Value& out) const override;
  bool SetProp(std::string_view name, PropArgs args, const Value& value) override;

 private:
  void Fit();
  std::string caption_;
  bool auto_size_ = false;
  bool word_wrap_ = false;
  std::int16_t alignment_ = 0;
  std::int16_t border_style_ = 0;
};

class TextBox : public Control {
 public:
  TextBox();
  std::string TypeName() const override { return "TextBox"; }
  unsigned Caps() const override;
  const std::string& Text() const { return text_; }
  // Setting Text (truncated to MaxLength) puts the caret at 0, empties the
  // undo buffer and raises Change when the text differs.
  void SetText(std::string_view v);
  std::int32_t SelStart() const { return sel_start_; }
  void SetSelStart(std::int32_t v);  // negative raises 380; beyond the end: the end
  std::int32_t SelLength() const { return sel_length_; }
  void SetSelLength(std::int32_t v);  // negative raises 380; clipped to the text
  std::string SelText() const;
  // Replaces the selection; the caret goes after the new text.
  void SetSelText(std::string_view v);
  bool MultiLine() const { return multi_line_; }
  void SetMultiLine(bool v) { multi_line_ = v; }
  bool Locked() const { return locked_; }
  void SetLocked(bool v) { locked_ = v; }
  std::int32_t MaxLength() const { return max_length_; }
  void SetMaxLength(std::int32_t v);
  const std::string& PasswordChar() const { return password_char_; }
  void SetPasswordChar(std::string_view v);
  std::int16_t ScrollBars() const { return scroll_bars_; }
  void SetScrollBars(std::int16_t v) { scroll_bars_ = v; }
  std::int16_t Alignment() const { return alignment_; }
  void SetAlignment(std::int16_t v) { alignment_ = v; }
  // The edit control's one-level undo (EM_UNDO: undoing twice redoes) and
  // EM_EMPTYUNDOBUFFER.
  void Undo();
  void EmptyUndo() { undo_.reset(); }
  bool CanUndo() const { return undo_.has_value(); }
  Event<> Change;
  LResult WindowMessage(std::uint32_t msg, WParam wparam, LParam lparam) override;

  bool DefaultKeyDown(std::int16_t key_code, std::int16_t shift) override;
  void DefaultKeyPress(std::int16_t key_ascii) override;

 protected:
  std::unique_ptr<Control> CloneForArray() const override {
    return std::make_unique<TextBox>(*this);
  }
  void ResetRuntimeContent() override { undo_.reset(); }
  bool GetProp(std::string_view name, PropArgs args, Value& out) const override;
  bool SetProp(std::string_view name, PropArgs args, const Value& value) override;

 private:
  struct Snapshot {
    std::string text;
    std::int32_t sel_start;
    std::int32_t sel_length;
  };
  // A user edit: keeps the state before it for Undo (a run of typing is one
  // undo step), applies it and raises Change.
  void UserReplaceSelection(std::string_view with, bool typing);
  void ApplyText(std::string text);
  std::string text_;
  std::int32_t sel_start_ = 0;
  std::int32_t sel_length_ = 0;
  bool multi_line_ = false;
  bool locked_ = false;
  std::int32_t max_length_ = 0;
  std::string password_char_;
  std::int16_t scroll_bars_ = 0;
  std::int16_t alignment_ = 0;
  std::optional<Snapshot> undo_;
  bool typing_run_ = false;
};

// What list boxes and combo boxes share: the items, their ItemData, sorting.
class ListControl : public Control {
 public:
  // Adds an item at `index` (default: the end, or its sorted place when
  // Sorted). An index beyond ListCount raises 5. Sets NewIndex.
  void AddItem(std::string_view item, std::optional<std::int32_t> index = {});
  void RemoveItem(std::int32_t index);  // out of range raises 5
  virtual void Clear();
  // List(i): "" for an index outside the list.
  std::string List(std::int32_t index) const;
  void SetList(std::int32_t index, std::string_view text);  // outside raises 381
  std::int32_t ListCount() const { return static_cast<std::int32_t>(items_.size()); }
  std::int32_t ListIndex() const { return list_index_; }
  // -1 .. ListCount-1, else 380. Raises Click when the index changes.
  virtual void SetListIndex(std::int32_t v);
  std::int32_t ItemData(std::int32_t index) const;  // outside raises 381
  void SetItemData(std::int32_t index, std::int32_t v);
  std::int32_t NewIndex() const { return new_index_; }
  // Sorted lists keep their items in the order of a case-insensitive 1252
  // text comparison; an item equal to existing ones goes after them.
  bool Sorted() const { return sorted_; }
  void SetSorted(bool v) { sorted_ = v; }
  std::int32_t TopIndex() const { return top_index_; }
  void SetTopIndex(std::int32_t v);

 protected:
  ListControl() = default;
  ListControl(const ListControl&) = default;
  void ResetRuntimeContent() override;
  virtual void ItemInserted(std::int32_t index) {}
  virtual void ItemRemoved(std::int32_t index) {}
  virtual void ItemsCleared() {}
  // Called when SetListIndex has moved ListIndex, before Changed and Click.
  virtual void ListIndexMoved() {}
  // Raises 381 unless `index` names an item.
  void CheckItemIndex(std::int32_t index) const;
  bool GetProp(std::string_view name, PropArgs args, Value& out) const override;
  bool SetProp(std::string_view name, PropArgs args, const Value& value) override;
  // Moves ListIndex for keys (Up, Down, Home, End, PageUp, PageDown and the
  // first letter of an item); true when the key was one of them.
  bool MoveByKey(std::int16_t key_code, std::int16_t shift);
  void MoveByLetter(std::int16_t key_ascii);
  std::vector<std::string> items_;
  std::vector<std::int32_t> item_data_;
  std::int32_t list_index_ = -1;
  std::int32_t new_index_ = -1;
  std::int32_t top_index_ = 0;
  bool sorted_ = false;
};

class ListBox : public ListControl {
 public:
  ListBox();
  std::string TypeName() const override { return "ListBox"; }
  unsigned Caps() const override;
  // 0 single selection, 1 simple (a click toggles), 2 extended.
  std::int16_t MultiSelect() const { return multi_select_; }
  void SetMultiSelect(std::int16_t v);
  bool Selected(std::int32_t index) const;  // outside raises 381
  void SetSelected(std::int32_t index, bool v);
  std::int32_t SelCount() const;
  // The text of the current item ("" without one).
  std::string Text() const { return List(list_index_); }
  void SetListIndex(std::int32_t v) override;
  void Clear() override;
  // A user's click on item `index` with a shift state (extended selection
  // honours Shift and Ctrl); raises Click.
  void ClickItem(std::int32_t index, std::int16_t shift = 0);

  bool DefaultKeyDown(std::int16_t key_code, std::int16_t shift) override;
  void DefaultKeyPress(std::int16_t key_ascii) override;
  bool UserClick(std::int16_t shift) override { return false; }

 protected:
  std::unique_ptr<Control> CloneForArray() const override {
    return std::make_unique<ListBox>(*this);
  }
  void ItemInserted(std::int32_t index) override;
  void ItemRemoved(std::int32_t index) override;
  void ItemsCleared() override;
  bool GetProp(std::string_view name, PropArgs args, Value& out) const override;
  bool SetProp(std::string_view name, PropArgs args, const Value& value) override;

 private:
  std::vector<char> selected_;
  std::int16_t multi_select_ = 0;
  std::int32_t anchor_ = -1;
};

class ComboBox : public ListControl {
 public:
  ComboBox();
  std::string TypeName() const override { return "ComboBox"; }
  unsigned Caps() const override;
  // 0 drop-down combo (editable), 1 simple combo, 2 drop-down list.
  std::int16_t Style() const { return style_; }
  void SetStyle(std::int16_t v);
  const std::string& Text() const { return text_; }
  // Style 2: the text must be an item's (it selects it), else 383.
  void SetText(std::string_view v);
  void Clear() override;
  std::int32_t SelStart() const { return sel_start_; }
  void SetSelStart(std::int32_t v);
  std::int32_t SelLength() const { return sel_length_; }
  void SetSelLength(std::int32_t v);
  Event<> Change;

  bool DefaultKeyDown(std::int16_t key_code, std::int16_t shift) override;
  void DefaultKeyPress(std::int16_t key_ascii) override;

 protected:
  std::unique_ptr<Control> CloneForArray() const override {
    return std::make_unique<ComboBox>(*this);
  }
  void ItemRemoved(std::int32_t index) override;
  // Selecting an item puts its text in the edit part.
  void ListIndexMoved() override;
  bool GetProp(std::string_view name, PropArgs args, Value& out) const override;
  bool SetProp(std::string_view name, PropArgs args, const Value& value) override;

 private:
  void ChangeText(std::string text);
  std::int16_t style_ = 0;
  std::string text_;
  std::int32_t sel_start_ = 0;
  std::int32_t sel_length_ = 0;
};

class CheckBox : public Control {
 public:
  CheckBox();
  std::string TypeName() const override { return "CheckBox"; }
  unsigned Caps() const override;
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string_view v) { caption_ = std::string(v); }
  // 0 unchecked, 1 checked, 2 greyed; other values raise 380. A change raises Click.
  std::int16_t Value() const { return value_; }
  void SetValue(std::int16_t v);
  bool DefaultKeyDown(std::int16_t key_code, std::int16_t shift) override;
  bool UserClick(std::int16_t shift) override;

 protected:
  std::unique_ptr<Control> CloneForArray() const override {
    return std::make_unique<CheckBox>(*this);
  }
  bool GetProp(std::string_view name, PropArgs args, velto::platform::Value& out) const override;
  bool SetProp(std::string_view name, PropArgs args,
               const velto::platform::Value& value) override;

 private:
  std::string caption_;
  std::int16_t value_ = 0;
};

class OptionButton : public Control {
 public:
  OptionButton();
  std::string TypeName() const override { return "OptionButton"; }
  unsigned Caps() const override;
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string_view v) { caption_ = std::string(v); }
  // True clears the other option buttons of the same container and raises Click.
  bool Value() const { return value_; }
  void SetValue(bool v);
  bool UserClick(std::int16_t shift) override;

 protected:
  std::unique_ptr<Control> CloneForArray() const override {
    auto copy = std::make_unique<OptionButton>(*this);
    copy->value_ = false;
    return copy;
  }
  bool GetProp(std::string_view name, PropArgs args, velto::platform::Value& out) const override;
  bool SetProp(std::string_view name, PropArgs args,
               const velto::platform::Value& value) override;

 private:
  std::string caption_;
  bool value_ = false;
};

class Frame : public Control {
 public:
  Frame();
  std::string TypeName() const override { return "Frame"; }
  unsigned Caps() const override;
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string_view v) { caption_ = std::string(v); }
  const Picture& DragIcon() const { return drag_icon_; }
  void SetDragIcon(const Picture& p) { drag_icon_ = p; }

 protected:
  std::unique_ptr<Control> CloneForArray() const override { return std::make_unique<Frame>(*this); }
  bool GetProp(std::string_view name, PropArgs args, Value& out) const override;
  bool SetProp(std::string_view name, PropArgs args, const Value& value) override;

 private:
  std::string caption_;
  Picture drag_icon_;
};

class CommandButton : public Control {
 public:
  CommandButton();
  std::string TypeName() const override { return "CommandButton"; }
  unsigned Caps() const override;
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string_view v) { caption_ = std::string(v); }
  // One Default and one Cancel button per form: setting one clears the other buttons'.
  bool Default() const { return default_; }
  void SetDefault(bool v);
  bool Cancel() const { return cancel_; }
  void SetCancel(bool v);
  // Value = True presses the button (raises Click).
  void SetValue(bool v) {
    if (v) FireClick();
  }
  const Picture& DragIcon() const { return drag_icon_; }
  void SetDragIcon(const Picture& p) { drag_icon_ = p; }
  bool DefaultKeyDown(std::int16_t key_code, std::int16_t shift) override;

 protected:
  std::unique_ptr<Control> CloneForArray() const override {
    auto copy = std::make_unique<CommandButton>(*this);
    copy->default_ = false;
    copy->cancel_ = false;
    return copy;
  }
  bool GetProp(std::string_view name, PropArgs args, Value& out) const override;
  bool SetProp(std::string_view name, PropArgs args, const Value& value) override;

 private:
  std::string caption_;
  bool default_ = false;
  bool cancel_ = false;
  Picture drag_icon_;
};

// Picture boxes and images hold a picture; a picture box also contains
// controls and takes minimal drawing (Cls, Print) into a text record.
class PictureBox : public Control {
 public:
  PictureBox();
  std::string TypeName() const override { return "PictureBox"; }
  unsigned Caps() const override;
  const Picture& GetPicture() const { return picture_; }
  void SetPicture(const Picture& p) { picture_ = p; }
  bool AutoRedraw() const { return auto_redraw_; }
  void SetAutoRedraw(bool v) { auto_redraw_ = v; }
  std::int16_t BorderStyle() const { return border_style_; }
  void SetBorderStyle(std::int16_t v) { border_style_ = v; }
  // Clears the drawing and puts CurrentX/CurrentY at 0.
  void Cls();
  // Prints text at CurrentX/CurrentY and moves to the next line.
  void Print(std::string_view text);
  float CurrentX() const { return current_x_; }
  float CurrentY() const { return current_y_; }
  void SetCurrentX(float v) { current_x_ = v; }
  void SetCurrentY(float v) { current_y_ = v; }
  // What was printed since the last Cls, one entry per Print.
  const std::vector<std::string>& Printed() const { return printed_; }
  // A filled box from (x1, y1) to (x2, y2) in twips, in colour &HBBGGRR, as
  // the Line statement with the BF flag draws it. Boxes are kept in drawing
  // order until the next Cls, so a display can paint them and tests can read
  // them.
  struct FilledBox {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::int32_t color = 0;
  };
  void FillBox(float x1, float y1, float x2, float y2, std::int32_t color);
  const std::vector<FilledBox>& Boxes() const { return boxes_; }
  double TextWidth(std::string_view text) const { return TextWidthOf(text); }
  double TextHeight(std::string_view text) const { return TextHeightTwips(GetFont(), text); }
  const Picture& DragIcon() const { return drag_icon_; }
  void SetDragIcon(const Picture& p) { drag_icon_ = p; }

 protected:
  std::unique_ptr<Control> CloneForArray() const override {
    return std::make_unique<PictureBox>(*this);
  }
  void ResetRuntimeContent() override { Cls(); }
  bool GetProp(std::string_view name, PropArgs args, Value& out) const override;
  bool SetProp(std::string_view name, PropArgs args, const Value& value) override;

 private:
  Picture picture_;
  Picture drag_icon_;
  bool auto_redraw_ = false;
  std::int16_t border_style_ = 1;
  float current_x_ = 0, current_y_ = 0;
  std::vector<std::string> printed_;
  std::vector<FilledBox> boxes_;
};

class Image : public Control {
 public:
  Image();
  std::string TypeName() const override { return "Image"; }
  unsigned Caps() const override;
  const Picture& GetPicture() const { return picture_; }
  void SetPicture(const Picture& p) { picture_ = p; }
  bool Stretch() const { return stretch_; }
  void SetStretch(bool v) { stretch_ = v; }

 protected:
  std::unique_ptr<Control> CloneForArray() const override { return std::make_unique<Image>(*this); }
  bool GetProp(std::string_view name, PropArgs args, Value& out) const override;
  bool SetProp(std::string_view name, PropArgs args, const Value& value) override;

 private:
  Picture picture_;
  bool stretch_ = false;
};

class Shape : public Control {
 public:
  Shape();
  std::string TypeName() const override { return "Shape"; }
  unsigned Caps() const override;
  // 0 rectangle .. 5 rounded square; other values raise 380.
  std::int16_t ShapeKind() const { return shape_; }
  void SetShapeKind(std::int16_t v);

 protected:
  std::unique_ptr<Control> CloneForArray() const override { return std::make_unique<Shape>(*this); }
  bool GetProp(std::string_view name, PropArgs args, Value& out) const override;
  bool SetProp(std::string_view name, PropArgs args, const Value& value) override;

 private:
  std::int16_t shape_ = 0;
  std::int32_t border_color_ = kColorWindowText;
  std::int16_t border_width_ = 1;
  std::int16_t border_style_ = 1;
  std::int32_t fill_color_ = 0;
  std::int16_t fill_style_ = 1;
  std::int16_t back_style_ = 0;
};

class Line : public Control {
 public:
  Line();
  std::string TypeName() const override { return "Line"; }
  unsigned Caps() const override;
  float X1() const { return x1_; }
  float Y1() const { return y1_; }
  float X2() const { return x2_; }
  float Y2() const { return y2_; }
  void SetEnds(float x1, float y1, float x2, float y2);

 protected:
  std::unique_ptr<Control> CloneForArray() const override { return std::make_unique<Line>(*this); }
  bool GetProp(std::string_view name, PropArgs args, Value& out) const override;
  bool SetProp(std::string_view name, PropArgs args, const Value& value) override;

 private:
  float x1_ = 0, y1_ = 0, x2_ = 1000, y2_ = 0;
  std::int32_t border_color_ = kColorWindowText;
  std::int16_t border_width_ = 1;
  std::int16_t border_style_ = 1;
};

// A timer on the message loop: ticks every Interval ms while Enabled and
// its form is loaded; may be disabled or unloaded inside its own tick.
class Timer : public Control {
 public:
  Timer();
  ~Timer() override;
  std::string TypeName() const override { return "Timer"; }
  unsigned Caps() const override;
  std::int32_t Interval() const { return interval_; }
  void SetInterval(std::int32_t ms);  // 0 .. 65535, else 380
  bool TimerEnabled() const { return Enabled(); }
  Event<> TimerEvent;  // the Timer event

 protected:
  Timer(const Timer& other);
  std::unique_ptr<Control> CloneForArray() const override { return std::unique_ptr<Timer>(new Timer(*this)); }
  void OnUnload() override;
  void EnabledChanged() override { Sync(); }
  bool GetProp(std::string_view name, PropArgs args, Value& out) const override;
  bool SetProp(std::string_view name, PropArgs args, const Value& value) override;

 private:
  friend class Form;
  void Sync();
  std::int32_t interval_ = 0;
  std::unique_ptr<LoopTimer> timer_;
};

// A menu item. Top-level items have no parent menu; items are ordered as
// added (run-time elements of a menu array follow the array's last element).
class Menu : public Control {
 public:
  Menu();
  std::string TypeName() const override { return "Menu"; }
  unsigned Caps() const override;
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string_view v);
  bool Checked() const { return checked_; }
  void SetChecked(bool v) { checked_ = v; }
  // A caption of "-" is a separator.
  bool IsSeparator() const { return caption_ == "-"; }
  Menu* ParentMenu() const { return parent_; }
  // Makes this item a sub-item of `parent` (design time), at the end.
  void SetParentMenu(Menu* parent);
  // The sub-items in display order (loaded ones only).
  std::vector<Menu*> Items() const;
  // Visible, enabled and every parent visible and enabled.
  bool CanBePicked() const;

 protected:
  Menu(const Menu& other) = default;
  std::unique_ptr<Control> CloneForArray() const override;
  bool GetProp(std::string_view name, PropArgs args, Value& out) const override;
  bool SetProp(std::string_view name, PropArgs args, const Value& value) override;

 private:
  friend class Form;
  std::string caption_;
  bool checked_ = false;
  Menu* parent_ = nullptr;
  std::int64_t order_ = 0;
};

// The grid of the dialogs: a subset of the FlexGrid control.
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
  void SetGridLines(bool v) { grid_lines_ = v; }
  bool Redraw() const { return redraw_; }
  void SetRedraw(bool v) { redraw_ = v; }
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

// The common dialog control: file open and save, font.
class CommonDialog : public Control {
 public:
  CommonDialog();
  std::string TypeName() const override { return "CommonDialog"; }
  unsigned Caps() const override;
  std::string file_name;
  std::string filter;
  std::int16_t filter_index = 1;
  std::string init_dir;
  std::string dialog_title;
  std::string default_ext;
  std::int32_t flags = 0;
  bool cancel_error = false;
  std::int32_t max_file_size = 260;
  Font font;
  // The dialogs; Cancel with CancelError set raises 32755, else leaves the
  // properties unchanged (FileName stays as it was).
  void ShowOpen();
  void ShowSave();
  void ShowFont();
  // Action: 1 open, 2 save, 4 font.
  void SetAction(std::int16_t action);

 protected:
  std::unique_ptr<Control> CloneForArray() const override {
    return std::make_unique<CommonDialog>(*this);
  }
  bool GetProp(std::string_view name, PropArgs args, Value& out) const override;
  bool SetProp(std::string_view name, PropArgs args, const Value& value) override;

 private:
  void ShowFile(bool save);
  void Cancelled();
};

}  // namespace velto::platform
