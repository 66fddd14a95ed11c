/*
 * Implements the state, rules and events of the form controls, from labels and text boxes to the
 * grid and the file and font dialogs, without drawing anything. Every control can be reached by
 * typed setters or by name: GetProp and SetProp compare lower-case names, convert the value and
 * pass names they do not know to the base class. Setters check their argument first and count on
 * Raise not returning, so a refused value leaves the control as it was. State is written before
 * Changed reports it and before an event fires, because handlers may read the control or change it
 * again.
 */
#include "platform/controls.h"

#include <algorithm>
#include <cmath>

#include "platform/forms_internal.h"
#include "runtime/convert.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"

namespace velto::platform {

using forms_detail::NeedArgs;
using runtime::Raise;

namespace {

// Capability bits shared by the Caps methods below. The plain set has neither focus nor a window;
// kCapsWindowed adds these two and serves the controls that take keyboard input.
constexpr unsigned kCapsPlain = kCapVisible | kCapEnabled | kCapPosition | kCapSize | kCapFont |
                                kCapColors | kCapToolTip | kCapMouse;
constexpr unsigned kCapsWindowed = kCapsPlain | kCapFocus | kCapWindow;

// Tests the sign before the cast, so that -1 is refused as negative instead of relying on its huge
// unsigned value. With a count of 0 no index is valid.
bool ValidIndex(std::int32_t i, std::size_t count) {
  return i >= 0 && static_cast<std::size_t>(i) < count;
}

// Error numbers of the grid. The row number also serves AddItem and RemoveItem, and the last one
// is raised by RemoveItem alone. Cell, width, height and alignment indexes raise
// kErrInvalidPropertyIndex instead.
constexpr std::int32_t kErrInvalidRow = 30009;
constexpr std::int32_t kErrInvalidCol = 30010;
constexpr std::int32_t kErrLastNonFixedRow = 30015;

}  // namespace

// ---- Label -------------------------------------------------------------------------

Label::Label() {
  InitColors(kColorButtonText, kColorButtonFace);
  InitSize(1215, 255);
}

unsigned Label::Caps() const { return kCapsPlain | kCapTabIndex; }

// Does nothing unless auto_size_ is on. With wrapping the width is given and only the height
// follows the text; without it both follow. The Control:: setters are named outright so that the
// sizes are set directly, without coming back here through Label::SetWidth.
void Label::Fit() {
  if (!auto_size_) return;
  const Font& f = GetFont();
  if (word_wrap_) {
    // The height is the number of wrapped lines times the line height, so a caption that wraps
    // into three lines at the present width becomes three line heights tall.
    auto lines = WrapText(f, caption_, Width());
    Control::SetHeight(static_cast<float>(static_cast<double>(lines.size()) * LineHeightTwips(f)));
  } else {
    Control::SetWidth(static_cast<float>(TextWidthTwips(f, caption_)));
    Control::SetHeight(static_cast<float>(TextHeightTwips(f, caption_)));
  }
}

// An equal caption returns early, without event or new measurement. Otherwise the label is
// refitted before Change fires, so a handler sees the new caption together with the size that
// belongs to it.
void Label::SetCaption(std::string_view v) {
  if (caption_ == v) return;
  caption_ = std::string(v);
  Changed("Caption");
  Fit();
  Change.Fire(Index());
}

// Switching this off leaves the label at the size it last had, because Fit then returns at once.
void Label::SetAutoSize(bool v) {
  auto_size_ = v;
  Fit();
}

void Label::SetWordWrap(bool v) {
  word_wrap_ = v;
  Fit();
}

void Label::SetFont(const Font& font) {
  Control::SetFont(font);
  Fit();
}

// With wrapping, the width decides how many lines there are, so the height has to be worked out
// again. Without wrapping, the given width stands until something else calls Fit.
void Label::SetWidth(float v) {
  Control::SetWidth(v);
  if (word_wrap_) Fit();
}

// The names are compared exactly with lower-case literals, so n must arrive in lower case to
// match. The properties here take no index; for a name passed on, checking the arguments is left
// to Control.
bool Label::GetProp(std::string_view n, PropArgs args, Value& out) const {
  if (n == "caption") out = caption_;
  else if (n == "autosize") out = auto_size_;
  else if (n == "wordwrap") out = word_wrap_;
  else if (n == "alignment") out = alignment_;
  else if (n == "borderstyle") out = border_style_;
  else return Control::GetProp(n, args, out);
  NeedArgs(args, 0);
  return true;
}

// Values go through the same setters as direct calls, so setting a caption by name refits the
// label and fires Change as well.
bool Label::SetProp(std::string_view n, PropArgs args, const Value& v) {
  if (n == "caption") SetCaption(runtime::VarCStr(v));
  else if (n == "autosize") SetAutoSize(runtime::VarCBool(v));
  else if (n == "wordwrap") SetWordWrap(runtime::VarCBool(v));
  else if (n == "alignment") SetAlignment(runtime::VarCInt(v));
  else if (n == "borderstyle") SetBorderStyle(runtime::VarCInt(v));
  else return Control::SetProp(n, args, v);
  NeedArgs(args, 0);
  return true;
}

// ---- TextBox -----------------------------------------------------------------------

TextBox::TextBox() {
  InitColors(kColorWindowText, kColorWindow);
  InitSize(1215, 285);
}

unsigned TextBox::Caps() const { return kCapsWindowed; }

// The one place where text_ is replaced. The comparison comes first because the move empties the
// argument. Callers set the selection before calling, so a Change handler finds text and selection
// in agreement; replacing text by equal text fires nothing.
void TextBox::ApplyText(std::string text) {
  bool changed = text != text_;
  text_ = std::move(text);
  if (changed) {
    Changed("Text");
    Change.Fire(Index());
  }
}

// Text set by code cannot be undone: the snapshot is dropped, the caret goes to the start and the
// typing run ends, even when the text is the same.
void TextBox::SetText(std::string_view v) {
  std::string text(v);
  // Text that is too long is cut here, not refused: with a limit of 5, "abcdefg" becomes "abcde".
  // UserReplaceSelection refuses such an edit instead. A limit of 0 means none.
  if (max_length_ > 0 && static_cast<std::int32_t>(text.size()) > max_length_) {
    text.resize(static_cast<std::size_t>(max_length_));
  }
  sel_start_ = 0;
  sel_length_ = 0;
  undo_.reset();
  typing_run_ = false;
  ApplyText(std::move(text));
}

// A start past the end is pulled back to the end, so 9 in a text of 5 characters gives 5. The
// selection length drops to 0, therefore a caller selecting a range must set the start first and
// the length second.
void TextBox::SetSelStart(std::int32_t v) {
  if (v < 0) Raise(kErrInvalidPropertyValue);
  sel_start_ = std::min<std::int32_t>(v, static_cast<std::int32_t>(text_.size()));
  sel_length_ = 0;
  typing_run_ = false;
}

// The length is cut to what follows the start: in 10 characters with start 7, a length of 8
// becomes 3. Start plus length thus stays within the text, which the substr calls of this class
// need.
void TextBox::SetSelLength(std::int32_t v) {
  if (v < 0) Raise(kErrInvalidPropertyValue);
  sel_length_ = std::min<std::int32_t>(v, static_cast<std::int32_t>(text_.size()) - sel_start_);
  typing_run_ = false;
}

// Relies on sel_start_ being at most the text size; std::string::substr throws when the position
// lies past the end.
std::string TextBox::SelText() const {
  return text_.substr(static_cast<std::size_t>(sel_start_), static_cast<std::size_t>(sel_length_));
}

// Replaces the selection and leaves the caret behind the new text: "abcdef" with start 2 and
// length 3, given "X", becomes "abXf" with the caret at 3. Neither locked_ nor max_length_ is
// consulted, as they restrict the user's edits in UserReplaceSelection.
void TextBox::SetSelText(std::string_view v) {
  std::string text = text_.substr(0, static_cast<std::size_t>(sel_start_));
  text += v;
  text += text_.substr(static_cast<std::size_t>(sel_start_ + sel_length_));
  sel_start_ += static_cast<std::int32_t>(v.size());
  sel_length_ = 0;
  // Ending the run makes the next typed character take a new snapshot, one that includes the text
  // inserted here.
  typing_run_ = false;
  ApplyText(std::move(text));
}

// Text already in the box is not cut when the limit falls below its length; the limit applies to
// the next SetText or user edit.
void TextBox::SetMaxLength(std::int32_t v) {
  if (v < 0) Raise(kErrInvalidPropertyValue);
  max_length_ = v;
}

// Keeps the first character only; an empty argument leaves the password character empty.
void TextBox::SetPasswordChar(std::string_view v) {
  password_char_ = std::string(v.substr(0, std::min<std::size_t>(v.size(), 1)));
}

// All typing, deleting and line breaks from the keyboard come through here, so the lock, the
// length limit and undo are dealt with once. The typing flag tells whether the edit may join the
// current typing run.
void TextBox::UserReplaceSelection(std::string_view with, bool typing) {
  if (locked_) return;
  if (max_length_ > 0) {
    // The length is worked out as if the selection were already gone: with a limit of 5, a text of
    // 5, 2 selected and 3 coming in, 5 - 2 + 3 = 6 and the whole edit is dropped.
    auto after = static_cast<std::int32_t>(text_.size()) - sel_length_ +
                 static_cast<std::int32_t>(with.size());
    if (after > max_length_) return;  // the edit control refuses it
  }
  // A snapshot is taken unless this edit continues a typing run. Typing "abc" in one go keeps the
  // state from before "a", so a single Undo removes all three; a deletion takes a snapshot of its
  // own.
  if (!(typing && typing_run_)) undo_ = Snapshot{text_, sel_start_, sel_length_};
  std::string text = text_.substr(0, static_cast<std::size_t>(sel_start_));
  text += with;
  text += text_.substr(static_cast<std::size_t>(sel_start_ + sel_length_));
  sel_start_ += static_cast<std::int32_t>(with.size());
  sel_length_ = 0;
  typing_run_ = typing;
  ApplyText(std::move(text));
}

// Swaps the present state with the snapshot, so that a second Undo brings back what the first one
// took away. The snapshot is copied out before undo_ is overwritten, and the selection is restored
// before ApplyText fires Change.
void TextBox::Undo() {
  if (!undo_) return;
  Snapshot now{text_, sel_start_, sel_length_};
  Snapshot before = *undo_;
  undo_ = now;
  typing_run_ = false;
  sel_start_ = before.sel_start;
  sel_length_ = before.sel_length;
  ApplyText(before.text);
}

// Answers the three undo messages of the Windows edit control; any other message gets 0.
LResult TextBox::WindowMessage(std::uint32_t msg, WParam wparam, LParam lparam) {
  switch (msg) {
    case EM_CANUNDO:
      return CanUndo() ? 1 : 0;
    case EM_UNDO: {
      // Asked before Undo runs, because Undo fires Change and a handler may set the text, which
      // drops the snapshot. The result says whether there was something to undo at the time of the
      // message.
      bool could = CanUndo();
      Undo();
      return could ? 1 : 0;
    }
    case EM_EMPTYUNDOBUFFER:
      EmptyUndo();
      return 0;
    default:
      return 0;
  }
}

// Returns true when the key has been used, even if the caret could not move, as with Left at
// position 0. Other keys return false.
bool TextBox::DefaultKeyDown(std::int16_t key, std::int16_t shift) {
  const auto len = static_cast<std::int32_t>(text_.size());
  const bool extend = (shift & vbShiftMask) != 0;
  auto move_to = [&](std::int32_t pos) {
    // Callers may pass positions one outside the text; the clamp turns -1 into 0 and len + 1 into
    // len.
    pos = std::clamp(pos, 0, len);
    if (extend) {
      std::int32_t anchor = sel_start_;
      std::int32_t end = pos;
      sel_start_ = std::min(anchor, end);
      sel_length_ = std::abs(end - anchor);
    } else {
      sel_start_ = pos;
      sel_length_ = 0;
    }
    // Moving the caret ends the typing run, so text typed afterwards is undone separately from
    // text typed before.
    typing_run_ = false;
  };
  switch (key) {
    case vbKeyLeft:
      // Without Shift, a selection collapses to its left edge instead of moving one further: with
      // start 2 and length 3, Left puts the caret at 2.
      move_to(sel_length_ > 0 && !extend ? sel_start_ : sel_start_ - 1);
      return true;
    case vbKeyRight:
      // The counterpart for the right edge: the same selection of start 2 and length 3 collapses
      // to 5. With no selection the caret moves one to the right.
      move_to(sel_length_ > 0 && !extend ? sel_start_ + sel_length_ : sel_start_ + sel_length_ + 1);
      return true;
    case vbKeyHome:
      move_to(0);
      return true;
    case vbKeyEnd:
      move_to(len);
      return true;
    case vbKeyDelete:
      // With nothing selected, the character after the caret is selected first, so one removal
      // path serves both cases. At the end of the text there is nothing to select and the text
      // stays as it is.
      if (sel_length_ == 0 && sel_start_ < len) sel_length_ = 1;
      if (sel_length_ > 0) UserReplaceSelection({}, false);
      return true;
    default:
      return false;
  }
}

// Takes character codes, whereas DefaultKeyDown takes key codes. Backspace arrives here as a
// character and Delete arrives there as a key.
void TextBox::DefaultKeyPress(std::int16_t key_ascii) {
  if (key_ascii == vbKeyBack) {
    // Backspace with no selection takes in the character before the caret: at 4 the selection
    // becomes start 3, length 1, and removing it leaves the caret at 3. At position 0 nothing
    // happens.
    if (sel_length_ == 0 && sel_start_ > 0) {
      --sel_start_;
      sel_length_ = 1;
    }
    // Passing false for typing ends the run, so each Backspace can be undone by itself.
    if (sel_length_ > 0) UserReplaceSelection({}, false);
    return;
  }
  // A line break is two characters, which both count towards max_length_. In a single-line box
  // Return is dropped.
  if (key_ascii == vbKeyReturn) {
    if (multi_line_) UserReplaceSelection("\r\n", true);
    return;
  }
  // Control characters are dropped, and codes above 255 do not fit the one byte that a character
  // takes here. The cast by way of unsigned char keeps the bits of 128 to 255 whether or not char
  // is signed.
  if (key_ascii < 32 || key_ascii > 255) return;
  char c = static_cast<char>(static_cast<unsigned char>(key_ascii));
  UserReplaceSelection(std::string_view(&c, 1), true);
}

bool TextBox::GetProp(std::string_view n, PropArgs args, Value& out) const {
  if (n == "text") out = text_;
  else if (n == "selstart") out = sel_start_;
  else if (n == "sellength") out = sel_length_;
  else if (n == "seltext") out = SelText();
  else if (n == "multiline") out = multi_line_;
  else if (n == "locked") out = locked_;
  else if (n == "maxlength") out = max_length_;
  else if (n == "passwordchar") out = password_char_;
  else if (n == "scrollbars") out = scroll_bars_;
  else if (n == "alignment") out = alignment_;
  else return Control::GetProp(n, args, out);
  NeedArgs(args, 0);
  return true;
}

// Because selstart clears the length, code that sets both by name has to set selstart before
// sellength.
bool TextBox::SetProp(std::string_view n, PropArgs args, const Value& v) {
  if (n == "text") SetText(runtime::VarCStr(v));
  else if (n == "selstart") SetSelStart(runtime::VarCLng(v));
  else if (n == "sellength") SetSelLength(runtime::VarCLng(v));
  else if (n == "seltext") SetSelText(runtime::VarCStr(v));
  else if (n == "multiline") SetMultiLine(runtime::VarCBool(v));
  else if (n == "locked") SetLocked(runtime::VarCBool(v));
  else if (n == "maxlength") SetMaxLength(runtime::VarCLng(v));
  else if (n == "passwordchar") SetPasswordChar(runtime::VarCStr(v));
  else if (n == "scrollbars") SetScrollBars(runtime::VarCInt(v));
  else if (n == "alignment") SetAlignment(runtime::VarCInt(v));
  else return Control::SetProp(n, args, v);
  NeedArgs(args, 0);
  return true;
}

// ---- List controls ---------------------------------------------------------------------

void ListControl::AddItem(std::string_view item, std::optional<std::int32_t> index) {
  // The position is the end of the list unless an index is given or the list is sorted. A given
  // index wins over sorting, and it may equal the item count, which appends.
  std::size_t pos = items_.size();
  if (index) {
    if (*index < 0 || static_cast<std::size_t>(*index) > items_.size()) {
      Raise(runtime::kErrInvalidCall);
    }
    pos = static_cast<std::size_t>(*index);
  } else if (sorted_) {
    // After every item that sorts equal or before: a binary search, so that
    // filling a sorted list stays quick for long lists.
    auto it = std::upper_bound(items_.begin(), items_.end(), item,
                               [](std::string_view a, const std::string& b) {
                                 // Ignoring case and accepting equal items as "not before" puts a
                                 // duplicate behind those already there: adding "b" to "a", "B",
                                 // "c" gives position 2.
                                 return runtime::StrComp(a, b, runtime::vbTextCompare) < 0;
                               });
    pos = static_cast<std::size_t>(it - items_.begin());
  }
  // Items and item data are parallel lists, so both must grow at the same position. New item data
  // starts at 0.
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(pos), std::string(item));
  item_data_.insert(item_data_.begin() + static_cast<std::ptrdiff_t>(pos), 0);
  auto p = static_cast<std::int32_t>(pos);
  // Keeps the same item current when one is put at or before it: with the current index 2,
  // inserting at 1 or 2 makes it 3, inserting at 3 leaves it. No click fires since the current
  // item is still the same, and -1 stays -1.
  if (list_index_ >= p) ++list_index_;
  new_index_ = p;
  // Called once the base lists have grown, so that a derived class can extend its own per-item
  // data; ListBox adds its selection flag here.
  ItemInserted(p);
  Changed("List");
}

// Removing the current item leaves none current, without a click; removing an earlier one moves
// the index down by one. The last-added index is forgotten in any case.
void ListControl::RemoveItem(std::int32_t index) {
  if (!ValidIndex(index, items_.size())) Raise(runtime::kErrInvalidCall);
  items_.erase(items_.begin() + index);
  item_data_.erase(item_data_.begin() + index);
  if (list_index_ == index) {
    list_index_ = -1;
  } else if (list_index_ > index) {
    --list_index_;
  }
  new_index_ = -1;
  // The top item may have been the last one: with 5 items and top index 4, a removal leaves 4
  // items and the top index becomes 3. An empty list gives 0.
  if (top_index_ >= ListCount()) top_index_ = std::max(0, ListCount() - 1);
  // Must come after list_index_ is adjusted, because ComboBox::ItemRemoved looks at it to tell
  // whether an item is still current.
  ItemRemoved(index);
  Changed("List");
}

void ListControl::Clear() {
  // The qualified call runs exactly this class's version, whatever a derived class overrides.
  ListControl::ResetRuntimeContent();
  Changed("List");
}

// Empties the list without reporting a change or firing a click. ItemsCleared comes last so that
// derived classes drop their own per-item state when the base lists are already empty.
void ListControl::ResetRuntimeContent() {
  items_.clear();
  item_data_.clear();
  list_index_ = -1;
  new_index_ = -1;
  top_index_ = 0;
  ItemsCleared();
}

// Reading outside the list gives an empty text, while SetList and both item data methods raise an
// error for the same index.
std::string ListControl::List(std::int32_t index) const {
  if (!ValidIndex(index, items_.size())) return {};
  return items_[static_cast<std::size_t>(index)];
}

// Replaces the text in place: the item keeps its position, even in a sorted list, and its item
// data and the current index are untouched.
void ListControl::SetList(std::int32_t index, std::string_view text) {
  CheckItemIndex(index);
  items_[static_cast<std::size_t>(index)] = std::string(text);
  Changed("List");
}

// Accepts -1 for no current item. Setting the present index again is silent; otherwise
// ListIndexMoved runs before the click, so that a combo box has taken over the item text by the
// time a handler reads it.
void ListControl::SetListIndex(std::int32_t v) {
  if (v < -1 || v >= ListCount()) Raise(kErrInvalidPropertyValue);
  if (v == list_index_) return;
  list_index_ = v;
  ListIndexMoved();
  Changed("ListIndex");
  FireClick();
}

void ListControl::CheckItemIndex(std::int32_t index) const {
  if (!ValidIndex(index, items_.size())) Raise(kErrInvalidPropertyIndex);
}

std::int32_t ListControl::ItemData(std::int32_t index) const {
  CheckItemIndex(index);
  return item_data_[static_cast<std::size_t>(index)];
}

void ListControl::SetItemData(std::int32_t index, std::int32_t v) {
  CheckItemIndex(index);
  item_data_[static_cast<std::size_t>(index)] = v;
}

void ListControl::SetTopIndex(std::int32_t v) {
  // 0 is accepted even for an empty list, where no other value is.
  if (v < 0 || (v > 0 && v >= ListCount())) Raise(kErrInvalidPropertyValue);
  top_index_ = v;
}

// Works out a target that may lie outside the list and clamps it afterwards. From no current item
// (-1), Down gives 0, Up gives -2 and so 0, and Page Down gives 9.
bool ListControl::MoveByKey(std::int16_t key, std::int16_t shift) {
  const std::int32_t count = ListCount();
  std::int32_t target;
  switch (key) {
    case vbKeyUp:
      target = list_index_ - 1;
      break;
    case vbKeyDown:
      target = list_index_ + 1;
      break;
    case vbKeyHome:
      target = 0;
      break;
    case vbKeyEnd:
      target = count - 1;
      break;
    case vbKeyPageUp:
      target = list_index_ - 10;
      break;
    case vbKeyPageDown:
      target = list_index_ + 10;
      break;
    default:
      return false;
  }
  // Handled separately because std::clamp needs its lower bound to be no greater than the upper
  // one, and count - 1 would be -1 here. The key still counts as used.
  if (count == 0) return true;
  // At either end the clamped target equals the current index, so holding a key down there fires
  // no more clicks.
  SetListIndex(std::clamp(target, 0, count - 1));
  return true;
}

// Moves to the next item that begins with the typed character, ignoring case. Space and control
// characters are left out, and empty items never match.
void ListControl::MoveByLetter(std::int16_t key_ascii) {
  const std::int32_t count = ListCount();
  if (count == 0 || key_ascii <= 32 || key_ascii > 255) return;
  unsigned char want = runtime::LowerChar(static_cast<unsigned char>(key_ascii));
  for (std::int32_t step = 1; step <= count; ++step) {
    // Starts behind the current item and wraps round: with 5 items and index 3 the order is 4, 0,
    // 1, 2, 3. Repeated typing thus steps through all matches, and the current item is tried last.
    std::int32_t i = ((list_index_ < 0 ? -1 : list_index_) + step) % count;
    const std::string& item = items_[static_cast<std::size_t>(i)];
    if (!item.empty() && runtime::LowerChar(static_cast<unsigned char>(item[0])) == want) {
      SetListIndex(i);
      return;
    }
  }
}

// The argument count is checked before args[0] is read. The item count and the last-added index
// can only be read in this class; SetProp has no branch for them and passes them to Control.
bool ListControl::GetProp(std::string_view n, PropArgs args, Value& out) const {
  if (n == "list") {
    NeedArgs(args, 1);
    out = List(args[0]);
  } else if (n == "itemdata") {
    NeedArgs(args, 1);
    out = ItemData(args[0]);
  } else if (n == "listcount" || n == "listindex" || n == "newindex" || n == "sorted" ||
             n == "topindex") {
    NeedArgs(args, 0);
    if (n == "listcount") out = ListCount();
    else if (n == "listindex") out = list_index_;
    else if (n == "newindex") out = new_index_;
    else if (n == "sorted") out = sorted_;
    else out = top_index_;
  } else {
    return Control::GetProp(n, args, out);
  }
  return true;
}

bool ListControl::SetProp(std::string_view n, PropArgs args, const Value& v) {
  if (n == "list") {
    NeedArgs(args, 1);
    SetList(args[0], runtime::VarCStr(v));
  } else if (n == "itemdata") {
    NeedArgs(args, 1);
    SetItemData(args[0], runtime::VarCLng(v));
  } else if (n == "listindex") {
    NeedArgs(args, 0);
    SetListIndex(runtime::VarCLng(v));
  } else if (n == "sorted") {
    NeedArgs(args, 0);
    SetSorted(runtime::VarCBool(v));
  } else if (n == "topindex") {
    NeedArgs(args, 0);
    SetTopIndex(runtime::VarCLng(v));
  } else {
    return Control::SetProp(n, args, v);
  }
  return true;
}

// ---- ListBox ------------------------------------------------------------------------------

ListBox::ListBox() {
  InitColors(kColorWindowText, kColorWindow);
  InitSize(1215, 1035);
}

unsigned ListBox::Caps() const { return kCapsWindowed; }

// 0 allows one selected item, 1 lets each click toggle an item, and 2 selects ranges with Shift
// and single items with Ctrl; ClickItem shows the difference.
void ListBox::SetMultiSelect(std::int16_t v) {
  if (v < 0 || v > 2) Raise(kErrInvalidPropertyValue);
  multi_select_ = v;
}

// In mode 0 the current item is the selection and the flags in selected_ are not looked at. They
// count in modes 1 and 2 only.
bool ListBox::Selected(std::int32_t index) const {
  CheckItemIndex(index);
  if (multi_select_ == 0) return index == list_index_;
  return selected_[static_cast<std::size_t>(index)] != 0;
}

// In mode 0 this moves the current index, and unselecting an item that is not current does
// nothing. In the other modes only the item's flag changes and the current index stays.
void ListBox::SetSelected(std::int32_t index, bool v) {
  CheckItemIndex(index);
  if (multi_select_ == 0) {
    if (v) {
      SetListIndex(index);
    } else if (index == list_index_) {
      SetListIndex(-1);
    }
    return;
  }
  char& s = selected_[static_cast<std::size_t>(index)];
  // The flag already has the wanted value, so neither a change is reported nor a click fired.
  if ((s != 0) == v) return;
  s = v ? 1 : 0;
  Changed("Selected");
  FireClick();
}

std::int32_t ListBox::SelCount() const {
  if (multi_select_ == 0) return list_index_ >= 0 ? 1 : 0;
  // Counting the value 1 is enough because the flags are only ever written as 0 or 1 or toggled
  // with ^= 1.
  return static_cast<std::int32_t>(std::count(selected_.begin(), selected_.end(), 1));
}

void ListBox::SetListIndex(std::int32_t v) {
  // The base class makes the same check, but it has to happen here first, since v is used as an
  // index into selected_ before the base is called.
  if (v < -1 || v >= ListCount()) Raise(kErrInvalidPropertyValue);
  // In mode 2, making an item current by code selects it alone and makes it the start of a later
  // Shift range. Passing -1 leaves flags and anchor alone.
  if (multi_select_ == 2 && v >= 0) {
    std::fill(selected_.begin(), selected_.end(), 0);
    selected_[static_cast<std::size_t>(v)] = 1;
    anchor_ = v;
  }
  ListControl::SetListIndex(v);
}

void ListBox::Clear() { ListControl::Clear(); }

// Keeps selected_ as long as the item list, with the new item unselected. The flags behind it move
// along with their items.
void ListBox::ItemInserted(std::int32_t index) {
  selected_.insert(selected_.begin() + index, 0);
}

void ListBox::ItemRemoved(std::int32_t index) { selected_.erase(selected_.begin() + index); }

void ListBox::ItemsCleared() {
  selected_.clear();
  // With the anchor at -1, the next Shift click is treated by ClickItem as one without Shift.
  anchor_ = -1;
}

// A user's click writes list_index_ directly instead of calling SetListIndex. Therefore a click on
// the current item still fires the event, and in mode 2 the selection built below is not reset to
// a single item.
void ListBox::ClickItem(std::int32_t index, std::int16_t shift) {
  CheckItemIndex(index);
  // Taken before anything is reported, because code that runs from Changed may destroy this
  // control. FireClick is called only if the token shows the control still exists.
  auto life = LifeToken();
  if (multi_select_ == 0) {
    list_index_ = index;
  } else if (multi_select_ == 1) {
    selected_[static_cast<std::size_t>(index)] ^= 1;
    list_index_ = index;
  } else {
    // Shift selects all items between anchor and click, in either direction: with the anchor at 2,
    // clicking 5 selects 2 to 5. The anchor stays, so a following Shift click on 3 selects 2 to 3.
    // Shift is tested before Ctrl and wins when both are held.
    if ((shift & vbShiftMask) != 0 && anchor_ >= 0) {
      std::fill(selected_.begin(), selected_.end(), 0);
      for (std::int32_t i = std::min(anchor_, index); i <= std::max(anchor_, index); ++i) {
        selected_[static_cast<std::size_t>(i)] = 1;
      }
    } else if ((shift & vbCtrlMask) != 0) {
      // Ctrl toggles one item, leaves the others and makes it the start of the next Shift range,
      // even when the item has just been unselected.
      selected_[static_cast<std::size_t>(index)] ^= 1;
      anchor_ = index;
    } else {
      std::fill(selected_.begin(), selected_.end(), 0);
      selected_[static_cast<std::size_t>(index)] = 1;
      anchor_ = index;
    }
    list_index_ = index;
  }
  Changed("ListIndex");
  if (!life.expired()) FireClick();
}

bool ListBox::DefaultKeyDown(std::int16_t key, std::int16_t shift) {
  return MoveByKey(key, shift);
}

void ListBox::DefaultKeyPress(std::int16_t key_ascii) {
  // Space toggles the current item in mode 1. In the other modes it falls through to MoveByLetter,
  // which ignores it.
  if (key_ascii == vbKeySpace && multi_select_ == 1 && list_index_ >= 0) {
    ClickItem(list_index_, 0);
    return;
  }
  MoveByLetter(key_ascii);
}

bool ListBox::GetProp(std::string_view n, PropArgs args, Value& out) const {
  if (n == "selected") {
    NeedArgs(args, 1);
    out = Selected(args[0]);
  } else if (n == "multiselect" || n == "selcount" || n == "text") {
    NeedArgs(args, 0);
    if (n == "multiselect") out = multi_select_;
    else if (n == "selcount") out = SelCount();
    else out = Text();
  } else {
    return ListControl::GetProp(n, args, out);
  }
  return true;
}

bool ListBox::SetProp(std::string_view n, PropArgs args, const Value& v) {
  if (n == "selected") {
    NeedArgs(args, 1);
    SetSelected(args[0], runtime::VarCBool(v));
  } else if (n == "multiselect") {
    NeedArgs(args, 0);
    SetMultiSelect(runtime::VarCInt(v));
  } else {
    return ListControl::SetProp(n, args, v);
  }
  return true;
}

// ---- ComboBox ------------------------------------------------------------------------------

ComboBox::ComboBox() {
  InitColors(kColorWindowText, kColorWindow);
  InitSize(1215, 315);
}

unsigned ComboBox::Caps() const { return kCapsWindowed; }

// The code below distinguishes only style 2, where the text must be one of the items, from the
// others, where any text can be typed.
void ComboBox::SetStyle(std::int16_t v) {
  if (v < 0 || v > 2) Raise(kErrInvalidPropertyValue);
  style_ = v;
}

// Index and selection are set by the callers beforehand, since Change fires from here and its
// handler may read them.
void ComboBox::ChangeText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  Changed("Text");
  Change.Fire(Index());
}

// Looks for the first item equal to the text. In style 2 a text without such an item is an error;
// a match goes through SetListIndex, so the text is taken from the item and a click fires.
void ComboBox::SetText(std::string_view v) {
  std::int32_t match = -1;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (runtime::TextEquals(items_[i], v)) {
      match = static_cast<std::int32_t>(i);
      break;
    }
  }
  if (style_ == 2) {
    if (match < 0) Raise(kErrTextReadOnly);
    SetListIndex(match);
    return;
  }
  // In the other styles the index is written directly: it follows the text, or becomes -1 when no
  // item matches, and only Change fires, no click. The caret goes behind the text.
  list_index_ = match;
  sel_start_ = static_cast<std::int32_t>(v.size());
  sel_length_ = 0;
  ChangeText(std::string(v));
}

// Runs from SetListIndex before the click. The text is written directly rather than by ChangeText,
// so picking an item fires no Change; index -1 empties the text.
void ComboBox::ListIndexMoved() {
  text_ = list_index_ >= 0 ? items_[static_cast<std::size_t>(list_index_)] : std::string();
  sel_start_ = 0;
  sel_length_ = 0;
}

// Clearing the list sets the index to -1 without calling ListIndexMoved, so the text and its
// selection have to be reset here.
void ComboBox::Clear() {
  ListControl::Clear();
  text_.clear();
  sel_start_ = 0;
  sel_length_ = 0;
}

void ComboBox::ItemRemoved(std::int32_t index) {
  // The base has already adjusted the index, so a negative value means no item is current any more
  // and a style 2 box may not keep showing a text. In the other styles the text may be the user's
  // own and stays.
  if (style_ == 2 && list_index_ < 0) text_.clear();
}

// Limits start and length as TextBox does, and here too the start has to be set before the length.
void ComboBox::SetSelStart(std::int32_t v) {
  if (v < 0) Raise(kErrInvalidPropertyValue);
  sel_start_ = std::min<std::int32_t>(v, static_cast<std::int32_t>(text_.size()));
  sel_length_ = 0;
}

void ComboBox::SetSelLength(std::int32_t v) {
  if (v < 0) Raise(kErrInvalidPropertyValue);
  sel_length_ = std::min<std::int32_t>(v, static_cast<std::int32_t>(text_.size()) - sel_start_);
}

bool ComboBox::DefaultKeyDown(std::int16_t key, std::int16_t shift) {
  // These four keys move through the list in every style. Home and End do so in style 2 only and
  // are reported as unused in the others.
  if (key == vbKeyUp || key == vbKeyDown || key == vbKeyPageUp || key == vbKeyPageDown) {
    return MoveByKey(key, shift);
  }
  if (style_ == 2) return MoveByKey(key, shift);
  return false;
}

// In style 2 a character searches the list; in the others it edits the text. The text is split
// around the selection: "hello" with start 1 and length 3 gives "h" and "o", and typing "a" makes
// "hao" with the caret at 2.
void ComboBox::DefaultKeyPress(std::int16_t key_ascii) {
  if (style_ == 2) {
    MoveByLetter(key_ascii);
    return;
  }
  std::string text = text_.substr(0, static_cast<std::size_t>(sel_start_));
  std::string rest = text_.substr(static_cast<std::size_t>(sel_start_ + sel_length_));
  if (key_ascii == vbKeyBack) {
    // Leaving the selection out of both halves already deletes it, so Backspace removes a further
    // character only when nothing was selected.
    if (sel_length_ == 0 && !text.empty()) text.pop_back();
  } else if (key_ascii >= 32 && key_ascii <= 255) {
    text += static_cast<char>(static_cast<unsigned char>(key_ascii));
  } else {
    return;
  }
  sel_start_ = static_cast<std::int32_t>(text.size());
  sel_length_ = 0;
  // Edited text counts as the user's own: no item is current afterwards, even if the text happens
  // to equal one.
  list_index_ = -1;
  ChangeText(text + rest);
}

bool ComboBox::GetProp(std::string_view n, PropArgs args, Value& out) const {
  if (n == "text") out = text_;
  else if (n == "style") out = style_;
  else if (n == "selstart") out = sel_start_;
  else if (n == "sellength") out = sel_length_;
  else return ListControl::GetProp(n, args, out);
  NeedArgs(args, 0);
  return true;
}

bool ComboBox::SetProp(std::string_view n, PropArgs args, const Value& v) {
  if (n == "text") SetText(runtime::VarCStr(v));
  else if (n == "style") SetStyle(runtime::VarCInt(v));
  else if (n == "selstart") SetSelStart(runtime::VarCLng(v));
  else if (n == "sellength") SetSelLength(runtime::VarCLng(v));
  else return ListControl::SetProp(n, args, v);
  NeedArgs(args, 0);
  return true;
}

// ---- CheckBox, OptionButton, Frame, CommandButton --------------------------------------------

CheckBox::CheckBox() { InitSize(1215, 255); }

unsigned CheckBox::Caps() const { return kCapsWindowed; }

// Setting a new value fires the click whether it comes from code or from the user. Setting the
// present value again does nothing.
void CheckBox::SetValue(std::int16_t v) {
  if (v < 0 || v > 2) Raise(kErrInvalidPropertyValue);
  if (v == value_) return;
  value_ = v;
  Changed("Value");
  FireClick();
}

bool CheckBox::UserClick(std::int16_t) {
  // Unchecked becomes checked; checked and greyed become unchecked.
  SetValue(value_ == 0 ? 1 : 0);
  // The click has already been fired by SetValue when this returns false.
  return false;
}

bool CheckBox::DefaultKeyDown(std::int16_t key, std::int16_t shift) {
  if (key != vbKeySpace) return false;
  UserClick(shift);
  return true;
}

bool CheckBox::GetProp(std::string_view n, PropArgs args, velto::platform::Value& out) const {
  if (n == "caption") out = caption_;
  else if (n == "value") out = value_;
  else return Control::GetProp(n, args, out);
  NeedArgs(args, 0);
  return true;
}

bool CheckBox::SetProp(std::string_view n, PropArgs args, const velto::platform::Value& v) {
  if (n == "caption") SetCaption(runtime::VarCStr(v));
  else if (n == "value") SetValue(runtime::VarCInt(v));
  else return Control::SetProp(n, args, v);
  NeedArgs(args, 0);
  return true;
}

OptionButton::OptionButton() { InitSize(1215, 255); }

unsigned OptionButton::Caps() const { return kCapsWindowed; }

// Clearing a button is silent and leaves its group alone, so a group may have no button set.
void OptionButton::SetValue(bool v) {
  if (!v) {
    value_ = false;
    return;
  }
  if (value_) return;
  // The buttons of one container form a group. The others are cleared by writing their field
  // directly, before this one is set, so they fire no events and two are never set at once when a
  // handler runs.
  for (Control* c : Parent().Controls()) {
    auto* other = dynamic_cast<OptionButton*>(c);
    if (other != nullptr && other != this && other->Container() == Container()) {
      other->value_ = false;
    }
  }
  value_ = true;
  Changed("Value");
  FireClick();
}

bool OptionButton::UserClick(std::int16_t) {
  // A click on a button that is already set returns true, since SetValue would return without
  // firing. In the other case SetValue has fired the click and the result is false.
  if (value_) return true;
  SetValue(true);
  return false;
}

bool OptionButton::GetProp(std::string_view n, PropArgs args, velto::platform::Value& out) const {
  if (n == "caption") out = caption_;
  else if (n == "value") out = value_;
  else return Control::GetProp(n, args, out);
  NeedArgs(args, 0);
  return true;
}

bool OptionButton::SetProp(std::string_view n, PropArgs args, const velto::platform::Value& v) {
  if (n == "caption") SetCaption(runtime::VarCStr(v));
  else if (n == "value") SetValue(runtime::VarCBool(v));
  else return Control::SetProp(n, args, v);
  NeedArgs(args, 0);
  return true;
}

Frame::Frame() { InitSize(2000, 1500); }

// Has a window but, unlike the windowed set above, no focus.
unsigned Frame::Caps() const { return kCapsPlain | kCapTabIndex | kCapWindow; }

// The drag icon can be read by name here, but SetProp has no branch for it and passes the name to
// Control.
bool Frame::GetProp(std::string_view n, PropArgs args, Value& out) const {
  if (n == "caption") out = caption_;
  else if (n == "dragicon") out = drag_icon_.handle;
  else return Control::GetProp(n, args, out);
  NeedArgs(args, 0);
  return true;
}

bool Frame::SetProp(std::string_view n, PropArgs args, const Value& v) {
  if (n == "caption") SetCaption(runtime::VarCStr(v));
  else return Control::SetProp(n, args, v);
  NeedArgs(args, 0);
  return true;
}

CommandButton::CommandButton() { InitSize(1215, 375); }

unsigned CommandButton::Caps() const { return kCapsWindowed; }

// At most one button of the form is the default. The loop clears this button as well, so its own
// flag must be written after it; passing false touches this button alone.
void CommandButton::SetDefault(bool v) {
  if (v) {
    for (Control* c : Parent().Controls()) {
      if (auto* b = dynamic_cast<CommandButton*>(c)) b->default_ = false;
    }
  }
  default_ = v;
}

// Keeps one cancel button to a form in the same way, independently of the default button; one
// button may be both.
void CommandButton::SetCancel(bool v) {
  if (v) {
    for (Control* c : Parent().Controls()) {
      if (auto* b = dynamic_cast<CommandButton*>(c)) b->cancel_ = false;
    }
  }
  cancel_ = v;
}

// Space clicks the button at once. Any other key is reported as unused.
bool CommandButton::DefaultKeyDown(std::int16_t key, std::int16_t shift) {
  if (key != vbKeySpace) return false;
  FireClick();
  return true;
}

bool CommandButton::GetProp(std::string_view n, PropArgs args, Value& out) const {
  if (n == "caption") out = caption_;
  else if (n == "default") out = default_;
  else if (n == "cancel") out = cancel_;
  else if (n == "value") out = false;
  else if (n == "dragicon") out = drag_icon_.handle;
  else return Control::GetProp(n, args, out);
  NeedArgs(args, 0);
  return true;
}

bool CommandButton::SetProp(std::string_view n, PropArgs args, const Value& v) {
  if (n == "caption") SetCaption(runtime::VarCStr(v));
  else if (n == "default") SetDefault(runtime::VarCBool(v));
  else if (n == "cancel") SetCancel(runtime::VarCBool(v));
  else if (n == "value") SetValue(runtime::VarCBool(v));
  else return Control::SetProp(n, args, v);
  NeedArgs(args, 0);
  return true;
}

// ---- PictureBox, Image, Shape, Line ------------------------------------------------------------

PictureBox::PictureBox() { InitSize(1215, 1215); }

unsigned PictureBox::Caps() const { return kCapsWindowed; }

// The drawing position returns to the origin, so the next Print starts at the top again.
void PictureBox::Cls() {
  printed_.clear();
  boxes_.clear();
  current_x_ = 0;
  current_y_ = 0;
}

// Boxes are recorded in the order of the calls; nothing is painted here.
void PictureBox::FillBox(float x1, float y1, float x2, float y2, std::int32_t color) {
  boxes_.push_back(FilledBox{x1, y1, x2, y2, color});
  Changed("Drawing");
}

// Each call records one entry and moves the position down by the height of its text, back at the
// left edge. If the height is 200, two calls take current_y_ from 0 to 200 and then 400.
void PictureBox::Print(std::string_view text) {
  printed_.emplace_back(text);
  current_x_ = 0;
  current_y_ += static_cast<float>(TextHeight(text));
  Changed("Drawing");
}

// The scale size is simply the control's width and height; no border is subtracted. Pictures are
// given out as their handles.
bool PictureBox::GetProp(std::string_view n, PropArgs args, Value& out) const {
  if (n == "picture") out = picture_.handle;
  else if (n == "autoredraw") out = auto_redraw_;
  else if (n == "borderstyle") out = border_style_;
  else if (n == "currentx") out = current_x_;
  else if (n == "currenty") out = current_y_;
  else if (n == "scalewidth") out = Width();
  else if (n == "scaleheight") out = Height();
  else if (n == "dragicon") out = drag_icon_.handle;
  else return Control::GetProp(n, args, out);
  NeedArgs(args, 0);
  return true;
}

bool PictureBox::SetProp(std::string_view n, PropArgs args, const Value& v) {
  if (n == "autoredraw") SetAutoRedraw(runtime::VarCBool(v));
  else if (n == "borderstyle") SetBorderStyle(runtime::VarCInt(v));
  else if (n == "currentx") SetCurrentX(runtime::VarCSng(v));
  else if (n == "currenty") SetCurrentY(runtime::VarCSng(v));
  else return Control::SetProp(n, args, v);
  NeedArgs(args, 0);
  return true;
}

Image::Image() { InitSize(495, 495); }

// Built from single bits because an image has no font, colours or focus, which the shared sets
// would bring in.
unsigned Image::Caps() const {
  return kCapVisible | kCapEnabled | kCapPosition | kCapSize | kCapToolTip | kCapMouse;
}

bool Image::GetProp(std::string_view n, PropArgs args, Value& out) const {
  if (n == "picture") out = picture_.handle;
  else if (n == "stretch") out = stretch_;
  else return Control::GetProp(n, args, out);
  NeedArgs(args, 0);
  return true;
}

bool Image::SetProp(std::string_view n, PropArgs args, const Value& v) {
  if (n == "stretch") SetStretch(runtime::VarCBool(v));
  else return Control::SetProp(n, args, v);
  NeedArgs(args, 0);
  return true;
}

Shape::Shape() { InitSize(1215, 1215); }

unsigned Shape::Caps() const { return kCapVisible | kCapPosition | kCapSize; }

// Six kinds, 0 to 5, are accepted. The change is reported even when the kind stays the same.
void Shape::SetShapeKind(std::int16_t v) {
  if (v < 0 || v > 5) Raise(kErrInvalidPropertyValue);
  shape_ = v;
  Changed("Shape");
}

bool Shape::GetProp(std::string_view n, PropArgs args, Value& out) const {
  if (n == "shape") out = shape_;
  else if (n == "bordercolor") out = border_color_;
  else if (n == "borderwidth") out = border_width_;
  else if (n == "borderstyle") out = border_style_;
  else if (n == "fillcolor") out = fill_color_;
  else if (n == "fillstyle") out = fill_style_;
  else if (n == "backstyle") out = back_style_;
  else if (n == "backcolor") out = BackColor();
  else return Control::GetProp(n, args, out);
  NeedArgs(args, 0);
  return true;
}

// Of these values only the shape kind is checked for its range here; the back colour is kept by
// Control and therefore goes through its setter.
bool Shape::SetProp(std::string_view n, PropArgs args, const Value& v) {
  if (n == "shape") SetShapeKind(runtime::VarCInt(v));
  else if (n == "bordercolor") border_color_ = runtime::VarCLng(v);
  else if (n == "borderwidth") border_width_ = runtime::VarCInt(v);
  else if (n == "borderstyle") border_style_ = runtime::VarCInt(v);
  else if (n == "fillcolor") fill_color_ = runtime::VarCLng(v);
  else if (n == "fillstyle") fill_style_ = runtime::VarCInt(v);
  else if (n == "backstyle") back_style_ = runtime::VarCInt(v);
  else if (n == "backcolor") SetBackColor(runtime::VarCLng(v));
  else return Control::SetProp(n, args, v);
  NeedArgs(args, 0);
  return true;
}

Line::Line() { InitSize(0, 0); }

// A line has no position or size capability, since its place is given by its two ends.
unsigned Line::Caps() const { return kCapVisible; }

// All four coordinates are stored before one report, so a listener never sees an end that is half
// moved.
void Line::SetEnds(float x1, float y1, float x2, float y2) {
  x1_ = x1;
  y1_ = y1;
  x2_ = x2;
  y2_ = y2;
  Changed("Ends");
}

bool Line::GetProp(std::string_view n, PropArgs args, Value& out) const {
  if (n == "x1") out = x1_;
  else if (n == "y1") out = y1_;
  else if (n == "x2") out = x2_;
  else if (n == "y2") out = y2_;
  else if (n == "bordercolor") out = border_color_;
  else if (n == "borderwidth") out = border_width_;
  else if (n == "borderstyle") out = border_style_;
  else return Control::GetProp(n, args, out);
  NeedArgs(args, 0);
  return true;
}

bool Line::SetProp(std::string_view n, PropArgs args, const Value& v) {
  if (n == "x1") x1_ = runtime::VarCSng(v);
  else if (n == "y1") y1_ = runtime::VarCSng(v);
  else if (n == "x2") x2_ = runtime::VarCSng(v);
  else if (n == "y2") y2_ = runtime::VarCSng(v);
  else if (n == "bordercolor") border_color_ = runtime::VarCLng(v);
  else if (n == "borderwidth") border_width_ = runtime::VarCInt(v);
  else if (n == "borderstyle") border_style_ = runtime::VarCInt(v);
  else return Control::SetProp(n, args, v);
  NeedArgs(args, 0);
  return true;
}

// ---- Timer ------------------------------------------------------------------------------------

Timer::Timer() { InitSize(420, 420); }

// The running LoopTimer is left out on purpose: its callback holds the address of the original
// control. A copy starts without one and gets its own from Sync.
Timer::Timer(const Timer& other)
    : Control(other), TimerEvent(other.TimerEvent), interval_(other.interval_) {}

Timer::~Timer() = default;

unsigned Timer::Caps() const { return kCapEnabled; }

// Accepts 0 to 65535 milliseconds. 0 is valid and stops the timer, because Sync runs it only for
// an interval above 0.
void Timer::SetInterval(std::int32_t ms) {
  if (ms < 0 || ms > 65535) Raise(kErrInvalidPropertyValue);
  interval_ = ms;
  if (timer_) timer_->SetInterval(ms);  // restarts the count
  Sync();
}

// Brings the loop timer in line with the control's state, so it has to be called after anything
// that decides running has changed: loading of control or form, enabling, or the interval.
// Stopping keeps the LoopTimer for later use.
void Timer::Sync() {
  bool run = IsLoaded() && Parent().IsLoaded() && Enabled() && interval_ > 0;
  if (!run) {
    if (timer_) timer_->SetEnabled(false);
    return;
  }
  // Created at the first need only, so a control that never runs has no loop timer.
  if (!timer_) {
    timer_ = std::make_unique<LoopTimer>([this] {
      // Both are asked again at each tick, so that a tick arriving when control or form is no
      // longer loaded fires no event.
      if (!IsLoaded() || !Parent().IsLoaded()) return;
      TimerEvent.Fire(Index());
    });
    timer_->SetInterval(interval_);
  }
  // Setting the interval restarts the count, so it is done only when the value differs. Otherwise
  // repeated calls of Sync could keep putting off the next tick.
  if (timer_->Interval() != interval_) timer_->SetInterval(interval_);
  timer_->SetEnabled(true);
}

// The interval is kept, so a later Sync can start the timer again.
void Timer::OnUnload() {
  if (timer_) timer_->SetEnabled(false);
}

bool Timer::GetProp(std::string_view n, PropArgs args, Value& out) const {
  if (n == "interval") {
    NeedArgs(args, 0);
    out = interval_;
    return true;
  }
  return Control::GetProp(n, args, out);
}

bool Timer::SetProp(std::string_view n, PropArgs args, const Value& v) {
  if (n == "interval") {
    NeedArgs(args, 0);
    SetInterval(runtime::VarCLng(v));
    return true;
  }
  return Control::SetProp(n, args, v);
}

// ---- Menu ---------------------------------------------------------------------------------------

Menu::Menu() = default;

unsigned Menu::Caps() const { return kCapVisible | kCapEnabled; }

void Menu::SetCaption(std::string_view v) {
  caption_ = std::string(v);
  Changed("Caption");
}

// Climbs from the new parent to the top and refuses it when this menu is met, leaving the old
// parent in place. If "Recent" lies under "File", putting "File" under "Recent" is refused; such a
// circle would keep CanBePicked from ending. A null parent takes the menu out of any other.
void Menu::SetParentMenu(Menu* parent) {
  for (Menu* m = parent; m != nullptr; m = m->parent_) {
    if (m == this) Raise(kErrInvalidPropertyValue);
  }
  parent_ = parent;
}

// Finds the direct children only, by going through all controls of the form. The pointers still
// belong to the form. Menus that are not loaded are left out.
std::vector<Menu*> Menu::Items() const {
  std::vector<Menu*> out;
  for (Control* c : Parent().Controls()) {
    auto* m = dynamic_cast<Menu*>(c);
    if (m != nullptr && m->parent_ == this && m->IsLoaded()) out.push_back(m);
  }
  // A stable sort keeps menus with equal order_ in the sequence in which the form lists them.
  std::stable_sort(out.begin(), out.end(), [](Menu* a, Menu* b) { return a->order_ < b->order_; });
  return out;
}

// One hidden or disabled menu on the way up is enough to make this one unavailable.
bool Menu::CanBePicked() const {
  for (const Menu* m = this; m != nullptr; m = m->parent_) {
    if (!m->Visible() || !m->Enabled()) return false;
  }
  return true;
}

// Ownership of the copy passes to the caller.
std::unique_ptr<Control> Menu::CloneForArray() const {
  return std::unique_ptr<Menu>(new Menu(*this));
}

bool Menu::GetProp(std::string_view n, PropArgs args, Value& out) const {
  if (n == "caption") out = caption_;
  else if (n == "checked") out = checked_;
  else return Control::GetProp(n, args, out);
  NeedArgs(args, 0);
  return true;
}

bool Menu::SetProp(std::string_view n, PropArgs args, const Value& v) {
  if (n == "caption") SetCaption(runtime::VarCStr(v));
  else if (n == "checked") SetChecked(runtime::VarCBool(v));
  else return Control::SetProp(n, args, v);
  NeedArgs(args, 0);
  return true;
}

// ---- FlexGrid ------------------------------------------------------------------------------------

namespace {
// Stand in for a stored size below 0; the vectors hold -1 for rows and columns that were never
// sized.
constexpr std::int32_t kDefaultRowHeight = 240;
constexpr std::int32_t kDefaultColWidth = 960;
}  // namespace

FlexGrid::FlexGrid() {
  // Starts with two rows and two columns. cells_ is a list of rows, and row_heights_ must stay as
  // long as it; each row, col_widths_ and both alignment lists must have one entry per column.
  InitColors(kColorWindowText, kColorWindow);
  InitSize(2415, 1455);
  cells_.assign(2, std::vector<std::string>(2));
  row_heights_.assign(2, -1);
  col_widths_.assign(2, -1);
  col_align_.assign(2, 9);
  fixed_align_.assign(2, 0);
}

unsigned FlexGrid::Caps() const { return kCapsWindowed; }

// Empties the texts only; the numbers of rows and columns, sizes, alignments and cursor stay.
void FlexGrid::ResetRuntimeContent() {
  for (auto& row : cells_) std::fill(row.begin(), row.end(), std::string());
}

// Called after the grid has shrunk. It only lowers positions: with row_ at 4 and 3 rows left, row_
// becomes 2. In a grid without rows or columns the positions become 0, which is then not a valid
// cell, so Text checks for that.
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

// Rows are added or dropped at the end. New ones must be created cols_ wide, since cells are read
// by column without checking the row's own length.
void FlexGrid::SetRows(std::int32_t n) {
  if (n < 0) Raise(kErrInvalidPropertyValue);
  cells_.resize(static_cast<std::size_t>(n), std::vector<std::string>(static_cast<std::size_t>(cols_)));
  row_heights_.resize(static_cast<std::size_t>(n), -1);
  fixed_rows_ = std::min(fixed_rows_, n);
  ClampCursor();
}

void FlexGrid::SetCols(std::int32_t n) {
  if (n < 0) Raise(kErrInvalidPropertyValue);
  // The column count is kept by itself because a grid with no rows has no row to take it from;
  // rows added later get this width.
  cols_ = n;
  // Existing rows keep their texts in the columns that remain. Every per-column list is resized
  // along with them so that one column index is valid in all.
  for (auto& row : cells_) row.resize(static_cast<std::size_t>(n));
  col_widths_.resize(static_cast<std::size_t>(n), -1);
  col_align_.resize(static_cast<std::size_t>(n), 9);
  fixed_align_.resize(static_cast<std::size_t>(n), 0);
  fixed_cols_ = std::min(fixed_cols_, n);
  ClampCursor();
}

void FlexGrid::SetFixedRows(std::int32_t n) {
  // All rows may be fixed, in which case Sort finds nothing to move.
  if (n < 0 || n > Rows()) Raise(kErrInvalidPropertyValue);
  fixed_rows_ = n;
}

void FlexGrid::SetFixedCols(std::int32_t n) {
  if (n < 0 || n > cols_) Raise(kErrInvalidPropertyValue);
  fixed_cols_ = n;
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
  // The text is stored either way; with redraw_ off, only the report is held back, which spares a
  // report per cell while many are filled.
  if (redraw_) Changed("Cells");
}

// The cursor can lie outside a grid with no rows or columns; reading then gives an empty text,
// whereas SetText raises an index error in that case.
std::string FlexGrid::Text() const {
  if (row_ >= Rows() || col_ >= cols_) return {};
  return cells_[static_cast<std::size_t>(row_)][static_cast<std::size_t>(col_)];
}

void FlexGrid::SetText(std::string_view text) { SetTextMatrix(row_, col_, text); }

// Moves the cursor and collapses the selection to it, so a range needs the row first and SetRowSel
// after it. SetCol and SetColSel work the same way.
void FlexGrid::SetRow(std::int32_t v) {
  if (v < 0 || v >= Rows()) Raise(kErrInvalidRow, "Invalid Row value");
  row_ = v;
  row_sel_ = v;
}

void FlexGrid::SetCol(std::int32_t v) {
  if (v < 0 || v >= cols_) Raise(kErrInvalidCol, "Invalid Col value");
  col_ = v;
  col_sel_ = v;
}

void FlexGrid::SetRowSel(std::int32_t v) {
  if (v < 0 || v >= Rows()) Raise(kErrInvalidRow, "Invalid Row value");
  row_sel_ = v;
}

void FlexGrid::SetColSel(std::int32_t v) {
  if (v < 0 || v >= cols_) Raise(kErrInvalidCol, "Invalid Col value");
  col_sel_ = v;
}

void FlexGrid::SetTopRow(std::int32_t v) {
  if (v < 0 || v >= Rows()) Raise(kErrInvalidRow, "Invalid Row value");
  top_row_ = v;
}

void FlexGrid::SetLeftCol(std::int32_t v) {
  if (v < 0 || v >= cols_) Raise(kErrInvalidCol, "Invalid Col value");
  left_col_ = v;
}

// Only negative entries mean the default, so a width of 0 is returned as 0.
std::int32_t FlexGrid::ColWidth(std::int32_t col) const {
  if (!ValidIndex(col, col_widths_.size())) Raise(kErrInvalidPropertyIndex);
  std::int32_t w = col_widths_[static_cast<std::size_t>(col)];
  return w < 0 ? kDefaultColWidth : w;
}

void FlexGrid::SetColWidth(std::int32_t col, std::int32_t twips) {
  if (!ValidIndex(col, col_widths_.size())) Raise(kErrInvalidPropertyIndex);
  // -1 is allowed because it puts the column back to the default width.
  if (twips < -1) Raise(kErrInvalidPropertyValue);
  col_widths_[static_cast<std::size_t>(col)] = twips;
}

std::int32_t FlexGrid::RowHeight(std::int32_t row) const {
  if (!ValidIndex(row, row_heights_.size())) Raise(kErrInvalidPropertyIndex);
  std::int32_t h = row_heights_[static_cast<std::size_t>(row)];
  return h < 0 ? kDefaultRowHeight : h;
}

// Follows the same rule as the column width: -1 restores the default, 0 is a real height and
// anything below -1 is refused.
void FlexGrid::SetRowHeight(std::int32_t row, std::int32_t twips) {
  if (!ValidIndex(row, row_heights_.size())) Raise(kErrInvalidPropertyIndex);
  if (twips < -1) Raise(kErrInvalidPropertyValue);
  row_heights_[static_cast<std::size_t>(row)] = twips;
}

std::int16_t FlexGrid::ColAlignment(std::int32_t col) const {
  if (!ValidIndex(col, col_align_.size())) Raise(kErrInvalidPropertyIndex);
  return col_align_[static_cast<std::size_t>(col)];
}

void FlexGrid::SetColAlignment(std::int32_t col, std::int16_t v) {
  if (!ValidIndex(col, col_align_.size())) Raise(kErrInvalidPropertyIndex);
  if (v < 0 || v > 9) Raise(kErrInvalidPropertyValue);
  col_align_[static_cast<std::size_t>(col)] = v;
}

std::int16_t FlexGrid::FixedAlignment(std::int32_t col) const {
  if (!ValidIndex(col, fixed_align_.size())) Raise(kErrInvalidPropertyIndex);
  return fixed_align_[static_cast<std::size_t>(col)];
}

void FlexGrid::SetFixedAlignment(std::int32_t col, std::int16_t v) {
  if (!ValidIndex(col, fixed_align_.size())) Raise(kErrInvalidPropertyIndex);
  if (v < 0 || v > 9) Raise(kErrInvalidPropertyValue);
  fixed_align_[static_cast<std::size_t>(col)] = v;
}

// Sorts the rows below the fixed ones by the columns from the cursor to the selection's end. Odd
// codes ascend and even ones descend; 0 leaves the order alone. Cursor and selection keep their
// positions and do not follow the rows.
void FlexGrid::Sort(std::int16_t code) {
  if (code < 0 || code > 8) Raise(kErrInvalidPropertyValue);
  if (code == 0 || Rows() <= fixed_rows_ || cols_ == 0) return;
  // The selection may run to the left, so the two columns are put in order: cursor 4 and selection
  // 2 compare columns 2, 3, 4.
  const std::int32_t first_col = std::min(col_, col_sel_);
  const std::int32_t last_col = std::min(std::max(col_, col_sel_), cols_ - 1);
  const bool descending = code % 2 == 0;

  auto compare_cells = [code](const std::string& a, const std::string& b) -> int {
    switch (code) {
      case 1:
      case 2: {
        // Codes 1 and 2 compare as numbers only when both cells are numeric, so "9" comes before
        // "10"; as text "10" would come first.
        if (runtime::IsNumeric(a) && runtime::IsNumeric(b)) {
          double x = runtime::CDbl(a), y = runtime::CDbl(b);
          return x < y ? -1 : (x > y ? 1 : 0);
        }
        return runtime::StrComp(a, b, runtime::vbTextCompare);
      }
      case 3:
      case 4: {
        // Codes 3 and 4 go by the number that Val takes from each cell, whatever the cell holds.
        double x = runtime::Val(a), y = runtime::Val(b);
        return x < y ? -1 : (x > y ? 1 : 0);
      }
      case 5:
      case 6:
        return runtime::StrComp(a, b, runtime::vbTextCompare);
      default:
        // Reached by 7 and 8 only, as the other codes are handled above or were refused at the
        // start.
        return runtime::StrComp(a, b, runtime::vbBinaryCompare);
    }
  };

  // Ties a row's height to its cells so that both move together. Inside this function the name
  // hides the Line control.
  struct Line {
    std::vector<std::string> cells;
    std::int32_t height;
  };
  std::vector<Line> lines;
  for (std::int32_t r = fixed_rows_; r < Rows(); ++r) {
    // The cells are moved out, not copied, so the rows in cells_ hold nothing usable until they
    // are written back below.
    lines.push_back({std::move(cells_[static_cast<std::size_t>(r)]),
                     row_heights_[static_cast<std::size_t>(r)]});
  }
  std::stable_sort(lines.begin(), lines.end(), [&](const Line& a, const Line& b) {
    // The leftmost column that differs decides. Descending order reverses the test instead of the
    // finished list, so rows equal in all columns keep their former sequence in both directions.
    for (std::int32_t c = first_col; c <= last_col; ++c) {
      int r = compare_cells(a.cells[static_cast<std::size_t>(c)], b.cells[static_cast<std::size_t>(c)]);
      if (r != 0) return descending ? r > 0 : r < 0;
    }
    return false;
  });
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The first sorted row goes directly below the fixed ones: with one fixed row, entry 0 returns
    // to row 1.
    auto r = static_cast<std::size_t>(fixed_rows_) + i;
    cells_[r] = std::move(lines[i].cells);
    row_heights_[r] = lines[i].height;
  }
  if (redraw_) Changed("Cells");
}

// Without an index the row is appended; an index equal to the row count does the same. The row is
// built fully before anything is inserted.
void FlexGrid::AddItem(std::string_view item, std::optional<std::int32_t> index) {
  std::int32_t at = index.value_or(Rows());
  if (at < 0 || at > Rows()) Raise(kErrInvalidRow, "Invalid Row value");
  std::vector<std::string> row(static_cast<std::size_t>(cols_));
  std::size_t start = 0;
  for (std::size_t c = 0; c < row.size(); ++c) {
    // Splits at tabs, one piece per column. With two columns "a\tb\tc" gives "a" and "b", and "c"
    // is dropped; with too few pieces the remaining cells stay empty.
    std::size_t tab = item.find('\t', start);
    row[c] = std::string(item.substr(start, tab == std::string_view::npos ? item.npos : tab - start));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  cells_.insert(cells_.begin() + at, std::move(row));
  row_heights_.insert(row_heights_.begin() + at, -1);
  if (redraw_) Changed("Cells");
}

void FlexGrid::RemoveItem(std::int32_t index) {
  if (index < 0 || index >= Rows()) Raise(kErrInvalidRow, "Invalid Row value");
  // While there are fixed rows, none of them can be removed, nor the last row below them: with 2
  // rows, one fixed, 2 - 1 = 1 and the call raises. A grid without fixed rows can be emptied
  // completely.
  if (fixed_rows_ > 0 && (index < fixed_rows_ || Rows() - fixed_rows_ <= 1)) {
    Raise(kErrLastNonFixedRow, "Cannot remove last non-fixed row");
  }
  cells_.erase(cells_.begin() + index);
  row_heights_.erase(row_heights_.begin() + index);
  // The removed row may have been the last, where the cursor, selection or top row stood.
  ClampCursor();
  if (redraw_) Changed("Cells");
}

void FlexGrid::Clear() {
  ResetRuntimeContent();
  if (redraw_) Changed("Cells");
}

// The indexed properties check their argument count before reading args: two for a cell, in the
// order row and column, and one for sizes and alignments.
bool FlexGrid::GetProp(std::string_view n, PropArgs args, Value& out) const {
  if (n == "textmatrix") {
    NeedArgs(args, 2);
    out = TextMatrix(args[0], args[1]);
  } else if (n == "colwidth" || n == "rowheight" || n == "colalignment" ||
             n == "fixedalignment") {
    NeedArgs(args, 1);
    if (n == "colwidth") out = ColWidth(args[0]);
    else if (n == "rowheight") out = RowHeight(args[0]);
    else if (n == "colalignment") out = ColAlignment(args[0]);
    else out = FixedAlignment(args[0]);
  } else {
    if (n == "rows") out = Rows();
    else if (n == "cols") out = cols_;
    else if (n == "fixedrows") out = fixed_rows_;
    else if (n == "fixedcols") out = fixed_cols_;
    else if (n == "text") out = Text();
    else if (n == "row") out = row_;
    else if (n == "col") out = col_;
    else if (n == "rowsel") out = row_sel_;
    else if (n == "colsel") out = col_sel_;
    else if (n == "toprow") out = top_row_;
    else if (n == "leftcol") out = left_col_;
    else if (n == "scrollbars") out = scroll_bars_;
    else if (n == "gridlines") out = grid_lines_;
    else if (n == "redraw") out = redraw_;
    else return Control::GetProp(n, args, out);
    NeedArgs(args, 0);
  }
  return true;
}

// "sort" can only be written: assigning a code sorts the rows at once. GetProp has no branch for
// it and passes it to Control.
bool FlexGrid::SetProp(std::string_view n, PropArgs args, const Value& v) {
  if (n == "textmatrix") {
    NeedArgs(args, 2);
    SetTextMatrix(args[0], args[1], runtime::VarCStr(v));
  } else if (n == "colwidth" || n == "rowheight" || n == "colalignment" ||
             n == "fixedalignment") {
    NeedArgs(args, 1);
    if (n == "colwidth") SetColWidth(args[0], runtime::VarCLng(v));
    else if (n == "rowheight") SetRowHeight(args[0], runtime::VarCLng(v));
    else if (n == "colalignment") SetColAlignment(args[0], runtime::VarCInt(v));
    else SetFixedAlignment(args[0], runtime::VarCInt(v));
  } else {
    if (n == "rows") SetRows(runtime::VarCLng(v));
    else if (n == "cols") SetCols(runtime::VarCLng(v));
    else if (n == "fixedrows") SetFixedRows(runtime::VarCLng(v));
    else if (n == "fixedcols") SetFixedCols(runtime::VarCLng(v));
    else if (n == "text") SetText(runtime::VarCStr(v));
    else if (n == "row") SetRow(runtime::VarCLng(v));
    else if (n == "col") SetCol(runtime::VarCLng(v));
    else if (n == "rowsel") SetRowSel(runtime::VarCLng(v));
    else if (n == "colsel") SetColSel(runtime::VarCLng(v));
    else if (n == "toprow") SetTopRow(runtime::VarCLng(v));
    else if (n == "leftcol") SetLeftCol(runtime::VarCLng(v));
    else if (n == "scrollbars") SetScrollBars(runtime::VarCInt(v));
    else if (n == "gridlines") SetGridLines(runtime::VarCBool(v));
    else if (n == "redraw") SetRedraw(runtime::VarCBool(v));
    else if (n == "sort") Sort(runtime::VarCInt(v));
    else return Control::SetProp(n, args, v);
    NeedArgs(args, 0);
  }
  return true;
}

// ---- CommonDialog -----------------------------------------------------------------------------------

CommonDialog::CommonDialog() = default;

// Has none of the capabilities, as it is no visible part of the form.
unsigned CommonDialog::Caps() const { return 0; }

// Cancelling raises an error only when cancel_error is set. Otherwise the Show method returns
// normally with the old values kept, so a caller cannot tell a cancel from an unchanged choice.
void CommonDialog::Cancelled() {
  if (cancel_error) Raise(kErrCommonDialogCancel, "Cancel was selected.");
}

// Copies the properties into a request and lets the backend ask the user. Of the answer, file_name
// alone is written back, and only when something was chosen.
void CommonDialog::ShowFile(bool save) {
  FileDialogRequest request;
  request.save = save;
  request.title = dialog_title;
  request.filter = filter;
  request.filter_index = filter_index;
  request.init_dir = init_dir;
  request.file_name = file_name;
  request.default_ext = default_ext;
  request.flags = flags;
  auto chosen = Backend().ChooseFile(request);
  if (!chosen) {
    Cancelled();
    return;
  }
  file_name = *chosen;
}

void CommonDialog::ShowOpen() { ShowFile(false); }
void CommonDialog::ShowSave() { ShowFile(true); }

void CommonDialog::ShowFont() {
  // The present font is passed along with the flags, and it is replaced as a whole when the user
  // chooses one.
  auto chosen = Backend().ChooseFont(font, flags);
  if (!chosen) {
    Cancelled();
    return;
  }
  font = *chosen;
}

// Shows a dialog by number: 1 opens, 2 saves, 4 picks a font. Any other number, including 0 and 3,
// is an error.
void CommonDialog::SetAction(std::int16_t action) {
  switch (action) {
    case 1:
      ShowOpen();
      break;
    case 2:
      ShowSave();
      break;
    case 4:
      ShowFont();
      break;
    default:
      Raise(kErrInvalidPropertyValue);
  }
}

bool CommonDialog::GetProp(std::string_view n, PropArgs args, Value& out) const {
  if (n == "filename") out = file_name;
  else if (n == "filter") out = filter;
  else if (n == "filterindex") out = filter_index;
  else if (n == "initdir") out = init_dir;
  else if (n == "dialogtitle") out = dialog_title;
  else if (n == "defaultext") out = default_ext;
  else if (n == "flags") out = flags;
  else if (n == "cancelerror") out = cancel_error;
  else if (n == "maxfilesize") out = max_file_size;
  else if (n == "fontname") out = font.name;
  else if (n == "fontsize") out = font.size;
  else if (n == "fontbold") out = font.bold;
  else if (n == "fontitalic") out = font.italic;
  else if (n == "fontunderline") out = font.underline;
  else return Control::GetProp(n, args, out);
  NeedArgs(args, 0);
  return true;
}

// Most names only store a value for the next dialog, but "action" shows one during the assignment
// and may therefore raise the cancel error.
bool CommonDialog::SetProp(std::string_view n, PropArgs args, const Value& v) {
  if (n == "filename") file_name = runtime::VarCStr(v);
  else if (n == "filter") filter = runtime::VarCStr(v);
  else if (n == "filterindex") filter_index = runtime::VarCInt(v);
  else if (n == "initdir") init_dir = runtime::VarCStr(v);
  else if (n == "dialogtitle") dialog_title = runtime::VarCStr(v);
  else if (n == "defaultext") default_ext = runtime::VarCStr(v);
  else if (n == "flags") flags = runtime::VarCLng(v);
  else if (n == "cancelerror") cancel_error = runtime::VarCBool(v);
  else if (n == "maxfilesize") max_file_size = runtime::VarCLng(v);
  else if (n == "fontname") font.name = runtime::VarCStr(v);
  else if (n == "fontsize") {
    float size = runtime::VarCSng(v);
    // Written as a negated comparison so that a size that is not a number is refused along with 0
    // and negative ones. The local variable keeps the font unchanged in that case.
    if (!(size > 0)) Raise(kErrInvalidPropertyValue);
    font.size = size;
  } else if (n == "fontbold") font.bold = runtime::VarCBool(v);
  else if (n == "fontitalic") font.italic = runtime::VarCBool(v);
  else if (n == "fontunderline") font.underline = runtime::VarCBool(v);
  else if (n == "action") SetAction(runtime::VarCInt(v));
  else return Control::SetProp(n, args, v);
  NeedArgs(args, 0);
  return true;
}

}  // namespace velto::platform
