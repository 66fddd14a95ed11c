/*
 * Edits a text with a selection and one level of undo. Program changes come through the property
 * setters; user input comes through the key methods, which reduce every edit to replacing the
 * selection in UserReplaceSelection. Both ways end in ApplyText, which raises Change. Callers set
 * the selection before that call, so a Change handler sees text and selection that fit together.
 */
#include "platform/controls/text_box.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "platform/controls/colors.h"
#include "platform/forms/errors.h"
#include "platform/forms/input_codes.h"
#include "platform/property_table.h"
#include "platform/forms_internal.h"
#include "runtime/vb_error.h"

namespace velto::platform {

using runtime::Raise;
using namespace forms_detail;

TextBox::TextBox() {
  InitColors(kColorWindowText, kColorWindow);
  InitSize(1215, 285);
}

unsigned TextBox::Caps() const { return kCapsWindowed; }

void TextBox::ApplyText(std::string text) {
  // Compared before the old text is overwritten: setting an equal text raises no Change.
  bool changed = text != text_;
  text_ = std::move(text);
  if (changed) {
    Changed("Text");
    Change.Fire(Index());
  }
}

// One limit shared by all text boxes, changed by writing through the returned reference. A
// negative value, the default, turns it off.
std::int64_t& TextBoxRefuseLongerThan() {
  static std::int64_t limit = -1;
  return limit;
}

void TextBox::SetText(std::string_view v) {
  const std::int64_t limit = TextBoxRefuseLongerThan();
  // Tests the full length, before MaxLength could shorten it, and raises before anything in the
  // box has changed.
  if (limit >= 0 && static_cast<std::int64_t>(v.size()) > limit) Raise(runtime::kErrOutOfMemory);
  std::string text(v);
  if (max_length_ > 0 && static_cast<std::int32_t>(text.size()) > max_length_) {
    // Text set by the program is cut to fit: with MaxLength 3, "abcd" becomes "abc". User input
    // that is too long is refused as a whole instead.
    text.resize(static_cast<std::size_t>(max_length_));
  }
  sel_start_ = 0;
  sel_length_ = 0;
  // The snapshot belongs to the replaced text, so it is dropped, and the next typed character
  // starts a new one.
  undo_.reset();
  typing_run_ = false;
  ApplyText(std::move(text));
}

void TextBox::SetSelStart(std::int32_t v) {
  if (v < 0) Raise(kErrInvalidPropertyValue);
  // A start past the end is pulled back to the end, while a negative one raises.
  sel_start_ = std::min<std::int32_t>(v, static_cast<std::int32_t>(text_.size()));
  sel_length_ = 0;
  typing_run_ = false;
}

void TextBox::SetSelLength(std::int32_t v) {
  if (v < 0) Raise(kErrInvalidPropertyValue);
  // Keeps the selection inside the text, which the substr calls rely on: in "hello" with SelStart
  // 3, a length of 10 becomes 2.
  sel_length_ = std::min<std::int32_t>(v, static_cast<std::int32_t>(text_.size()) - sel_start_);
  typing_run_ = false;
}

std::string TextBox::SelText() const {
  return text_.substr(static_cast<std::size_t>(sel_start_), static_cast<std::size_t>(sel_length_));
}

void TextBox::SetSelText(std::string_view v) {
  std::string text = text_.substr(0, static_cast<std::size_t>(sel_start_));
  text += v;
  text += text_.substr(static_cast<std::size_t>(sel_start_ + sel_length_));
  // Moved only after the new text is built, since both halves are cut at the old selection. The
  // caret ends up behind the inserted text.
  sel_start_ += static_cast<std::int32_t>(v.size());
  sel_length_ = 0;
  typing_run_ = false;
  ApplyText(std::move(text));
}

void TextBox::SetMaxLength(std::int32_t v) {
  if (v < 0) Raise(kErrInvalidPropertyValue);
  max_length_ = v;
}

void TextBox::SetPasswordChar(std::string_view v) {
  password_char_ = std::string(v.substr(0, std::min<std::size_t>(v.size(), 1)));
}

void TextBox::UserReplaceSelection(std::string_view with, bool typing) {
  if (locked_) return;
  if (max_length_ > 0) {
    // The selected part is going away, so it does not count: "abcd" with two characters selected
    // and three put in makes 4 - 2 + 3 = 5.
    auto after = static_cast<std::int32_t>(text_.size()) - sel_length_ +
                 static_cast<std::int32_t>(with.size());
    if (after > max_length_) return;  // the edit control refuses it
  }
  // A run of typed characters shares the snapshot taken at its first one, so undo removes the
  // whole run. Moving the caret, deleting or undoing ends the run.
  if (!(typing && typing_run_)) undo_ = Snapshot{text_, sel_start_, sel_length_};
  std::string text = text_.substr(0, static_cast<std::size_t>(sel_start_));
  text += with;
  text += text_.substr(static_cast<std::size_t>(sel_start_ + sel_length_));
  sel_start_ += static_cast<std::int32_t>(with.size());
  sel_length_ = 0;
  typing_run_ = typing;
  ApplyText(std::move(text));
}

void TextBox::Undo() {
  if (!undo_) return;
  Snapshot now{text_, sel_start_, sel_length_};
  // Copied out before undo_ is overwritten with the present state. This swap makes a second Undo
  // bring the undone edit back.
  Snapshot before = *undo_;
  undo_ = now;
  typing_run_ = false;
  sel_start_ = before.sel_start;
  sel_length_ = before.sel_length;
  ApplyText(before.text);
}

LResult TextBox::WindowMessage(std::uint32_t msg, WParam /*wparam*/, LParam /*lparam*/) {
  switch (msg) {
    case EM_CANUNDO:
      return CanUndo() ? 1 : 0;
    case EM_UNDO: {
      // Asked before Undo runs, so the answer tells whether there was anything to undo.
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

bool TextBox::DefaultKeyDown(std::int16_t key, std::int16_t shift) {
  const auto len = static_cast<std::int32_t>(text_.size());
  const bool extend = (shift & vbShiftMask) != 0;
  auto move_to = [&](std::int32_t pos) {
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
    typing_run_ = false;
  };
  // Ctrl+A selects the whole text.
  if (key == 'A' && (shift & (vbCtrlMask | vbAltMask)) == vbCtrlMask) {
    // The test above includes Alt in its mask, so Ctrl+Alt+A does not select the text.
    sel_start_ = 0;
    sel_length_ = len;
    typing_run_ = false;
    return true;
  }
  switch (key) {
    case vbKeyLeft:
      // Without Shift, a selection collapses to its near end instead of moving the caret: with
      // characters 1 and 2 of "hello" selected, counted from 0, Left gives 1 and Right gives 3.
      move_to(sel_length_ > 0 && !extend ? sel_start_ : sel_start_ - 1);
      return true;
    case vbKeyRight:
      move_to(sel_length_ > 0 && !extend ? sel_start_ + sel_length_ : sel_start_ + sel_length_ + 1);
      return true;
    case vbKeyHome:
      move_to(0);
      return true;
    case vbKeyEnd:
      move_to(len);
      return true;
    case vbKeyDelete:
      // With nothing selected, the next character is selected first, so both cases share one path.
      // At the end of the text nothing happens.
      if (sel_length_ == 0 && sel_start_ < len) sel_length_ = 1;
      if (sel_length_ > 0) UserReplaceSelection({}, false);
      return true;
    default:
      return false;
  }
}

void TextBox::DefaultKeyPress(std::int16_t key_ascii) {
  if (key_ascii == vbKeyBack) {
    // Backspace selects the character before the caret in the same way; at the start of the text
    // there is none to take.
    if (sel_length_ == 0 && sel_start_ > 0) {
      --sel_start_;
      sel_length_ = 1;
    }
    if (sel_length_ > 0) UserReplaceSelection({}, false);
    return;
  }
  if (key_ascii == vbKeyReturn) {
    // A single-line box swallows Return without a change.
    if (multi_line_) UserReplaceSelection("\r\n", true);
    return;
  }
  if (key_ascii < 32 || key_ascii > 255) return;
  // Going through unsigned char keeps codes from 128 to 255 as single bytes.
  char c = static_cast<char>(static_cast<unsigned char>(key_ascii));
  UserReplaceSelection(std::string_view(&c, 1), true);
}

// ---- Properties by name ----------------------------------------------------------

namespace {

// The setters here are the public ones, so access by name meets the same range checks and raises
// the same Change as a direct call.
const Property<TextBox> kProperties[] = {
    {"text", 0, Getter<&TextBox::Text>, Setter<&TextBox::SetText>},
    {"selstart", 0, Getter<&TextBox::SelStart>, Setter<&TextBox::SetSelStart>},
    {"sellength", 0, Getter<&TextBox::SelLength>, Setter<&TextBox::SetSelLength>},
    {"seltext", 0, Getter<&TextBox::SelText>, Setter<&TextBox::SetSelText>},
    {"multiline", 0, Getter<&TextBox::MultiLine>, Setter<&TextBox::SetMultiLine>},
    {"locked", 0, Getter<&TextBox::Locked>, Setter<&TextBox::SetLocked>},
    {"maxlength", 0, Getter<&TextBox::MaxLength>, Setter<&TextBox::SetMaxLength>},
    {"passwordchar", 0, Getter<&TextBox::PasswordChar>, Setter<&TextBox::SetPasswordChar>},
    {"scrollbars", 0, Getter<&TextBox::ScrollBars>, Setter<&TextBox::SetScrollBars>},
    {"alignment", 0, Getter<&TextBox::Alignment>, Setter<&TextBox::SetAlignment>},
};

}  // namespace

bool TextBox::GetProp(std::string_view n, PropArgs args, Value& out) const {
  return ReadProperty(kProperties, *this, n, args, out) || Control::GetProp(n, args, out);
}

bool TextBox::SetProp(std::string_view n, PropArgs args, const Value& v) {
  return WriteProperty(kProperties, *this, n, args, v) || Control::SetProp(n, args, v);
}

}  // namespace velto::platform
