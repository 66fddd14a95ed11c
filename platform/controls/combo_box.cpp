/*
 * Keeps three things in step: the edit text, the caret and selection in it, and the list index
 * inherited from ListControl. Text typed or assigned in the editable styles goes through
 * ChangeText, which fires Change; picking a list item goes through ListIndexMoved, which copies
 * the item's text without firing it. Style 2 has no free text, so its keys and text assignments
 * become list selections.
 */
#include "platform/controls/combo_box.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/controls/colors.h"
#include "platform/forms/errors.h"
#include "platform/forms/input_codes.h"
#include "platform/property_table.h"
#include "platform/forms_internal.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"

namespace velto::platform {

using runtime::Raise;
using namespace forms_detail;

ComboBox::ComboBox() {
  InitColors(kColorWindowText, kColorWindow);
  InitSize(1215, 315);
}

unsigned ComboBox::Caps() const { return kCapsWindowed; }

void ComboBox::SetStyle(std::int16_t v) {
  if (v < 0 || v > 2) Raise(kErrInvalidPropertyValue);
  style_ = v;
}

// The single place here that fires Change. Equal text is ignored, so Change means the text really
// differs, and handlers already see the new text. Callers set the caret and list index first, so
// those are current in the handler too.
void ComboBox::ChangeText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  Changed("Text");
  Change.Fire(Index());
}

// The first matching item wins when the list holds duplicates. In style 2 a match is selected
// through SetListIndex and no match is an error; in the other styles any text is accepted and the
// index becomes the match or -1.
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
  // Written directly and not through SetListIndex: ListIndexMoved would replace the given text
  // with the item's and put the caret back to 0.
  list_index_ = match;
  sel_start_ = static_cast<std::int32_t>(v.size());
  sel_length_ = 0;
  ChangeText(std::string(v));
}

void ComboBox::ListIndexMoved() {
  text_ = list_index_ >= 0 ? items_[static_cast<std::size_t>(list_index_)] : std::string();
  sel_start_ = 0;
  sel_length_ = 0;
}

void ComboBox::Clear() {
  ListControl::Clear();
  text_.clear();
  sel_start_ = 0;
  sel_length_ = 0;
}

// An editable combo keeps its text when the item it came from is removed. Style 2 can't show text
// without a selected item, so it is emptied once the index is negative.
void ComboBox::ItemRemoved(std::int32_t /*index*/) {
  if (style_ == 2 && list_index_ < 0) text_.clear();
}

void ComboBox::SetSelStart(std::int32_t v) {
  if (v < 0) Raise(kErrInvalidPropertyValue);
  sel_start_ = std::min<std::int32_t>(v, static_cast<std::int32_t>(text_.size()));
  sel_length_ = 0;
}

// Cut to what follows the caret: with the text "hello" and SelStart 3, a length of 10 becomes 2.
// Setting SelStart resets the length to 0, so SelStart has to be set first.
void ComboBox::SetSelLength(std::int32_t v) {
  if (v < 0) Raise(kErrInvalidPropertyValue);
  sel_length_ = std::min<std::int32_t>(v, static_cast<std::int32_t>(text_.size()) - sel_start_);
}

// The four navigation keys move through the list in every style. Other keys go to the list only in
// style 2; elsewhere false leaves them unhandled here.
bool ComboBox::DefaultKeyDown(std::int16_t key, std::int16_t shift) {
  if (key == vbKeyUp || key == vbKeyDown || key == vbKeyPageUp || key == vbKeyPageDown) {
    return MoveByKey(key, shift);
  }
  if (style_ == 2) return MoveByKey(key, shift);
  return false;
}

void ComboBox::DefaultKeyPress(std::int16_t key_ascii) {
  if (style_ == 2) {
    MoveByLetter(key_ascii);
    return;
  }
  // The text is split around the selection, so joining the halves deletes it. With "cart",
  // SelStart 1 and SelLength 2, typing u gives "c" + "u" + "t", and the caret lands at 2.
  std::string text = text_.substr(0, static_cast<std::size_t>(sel_start_));
  std::string rest = text_.substr(static_cast<std::size_t>(sel_start_ + sel_length_));
  if (key_ascii == vbKeyBack) {
    // With a selection, Backspace removes just that; without one it takes the character before the
    // caret, if there is one.
    if (sel_length_ == 0 && !text.empty()) text.pop_back();
  } else if (key_ascii >= 32 && key_ascii <= 255) {
    text += static_cast<char>(static_cast<unsigned char>(key_ascii));
  } else {
    return;
  }
  sel_start_ = static_cast<std::int32_t>(text.size());
  sel_length_ = 0;
  // Typed text isn't looked up in the list, unlike text given to SetText, so no item counts as
  // selected afterwards.
  list_index_ = -1;
  ChangeText(text + rest);
}

// ---- Properties by name ----------------------------------------------------------

namespace {

const Property<ComboBox> kProperties[] = {
    {"text", 0, Getter<&ComboBox::Text>, Setter<&ComboBox::SetText>},
    {"style", 0, Getter<&ComboBox::Style>, Setter<&ComboBox::SetStyle>},
    {"selstart", 0, Getter<&ComboBox::SelStart>, Setter<&ComboBox::SetSelStart>},
    {"sellength", 0, Getter<&ComboBox::SelLength>, Setter<&ComboBox::SetSelLength>},
};

}  // namespace

bool ComboBox::GetProp(std::string_view n, PropArgs args, Value& out) const {
  return ReadProperty(kProperties, *this, n, args, out) || ListControl::GetProp(n, args, out);
}

bool ComboBox::SetProp(std::string_view n, PropArgs args, const Value& v) {
  return WriteProperty(kProperties, *this, n, args, v) || ListControl::SetProp(n, args, v);
}

}  // namespace velto::platform
