// A text box: single- or multi-line text with a selection, a maximum length,
// a password character, Locked, and the edit control's one-level undo. Typed
// keys edit the text; EM_CANUNDO, EM_UNDO and EM_EMPTYUNDOBUFFER reach it as
// window messages.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/forms/control.h"
#include "platform/forms/event.h"
#include "platform/forms/object.h"

namespace velto::platform {

// Edit-control messages a text box's window answers.
inline constexpr std::uint32_t EM_CANUNDO = 0x00C6;
inline constexpr std::uint32_t EM_UNDO = 0x00C7;
inline constexpr std::uint32_t EM_EMPTYUNDOBUFFER = 0x00CD;

// Test switch: a text box refuses, with error 7 (out of memory), a text
// longer than this many characters, as an edit control with a size limit
// does; negative: no limit (the default; ours take any length).
std::int64_t& TextBoxRefuseLongerThan();

class TextBox : public Control {
 public:
  TextBox();
  std::string TypeName() const override { return "TextBox"; }
  unsigned Caps() const override;
  const std::string& Text() const { return text_; }
  // Setting Text (truncated to MaxLength) puts the caret at 0, empties the
  // undo buffer and raises Change when the text differs. A text the box
  // refuses (TextBoxRefuseLongerThan) raises 7 and leaves the box as it was.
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

}  // namespace velto::platform
