// Tests act as the user: TestUser queues answers for the next modal form,
// message box, pop-up menu or common dialog, types keys, clicks controls,
// picks menu items and closes forms with the close box. The headless forms
// backend takes its answers from the same queue; what it shows without an
// answer gets a deterministic default and a logged notice:
// - a modal form: the close box (QueryUnload mode 0), then Hide when the
//   form refused to close;
// - a message box: its default button;
// - a pop-up menu: closed without a choice;
// - a file or font dialog: Cancel.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/controls.h"
#include "platform/forms.h"

namespace velto::platform {

// A test asked the user for something the screen does not offer (a button
// that is not there, a disabled control, a form behind a modal one).
class TestUserError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

class HeadlessBackend final : public FormsBackend {
 public:
  struct Answer {
    enum class Kind { kButtonCaption, kButtonNumber, kAct, kWait, kPopup, kFile, kFont, kCancel };
    Kind kind = Kind::kButtonNumber;
    std::string text;
    std::int32_t number = 0;
    std::function<void(Form&)> act;
    Font font;
  };

  static HeadlessBackend& Instance();

  void RunModal(Form& form, const std::function<bool()>& closed) override;
  std::int16_t ShowMessageBox(const MsgBoxRequest& request) override;
  Menu* ChoosePopupItem(Form& form, Menu& menu, const std::vector<Menu*>& items) override;
  std::optional<std::string> ChooseFile(const FileDialogRequest& request) override;
  std::optional<Font> ChooseFont(const Font& current, std::int32_t flags) override;

  void Queue(Answer answer) { answers_.push_back(std::move(answer)); }
  std::size_t Pending() const { return answers_.size(); }
  const std::vector<MsgBoxRequest>& MessageBoxes() const { return message_boxes_; }
  const std::vector<FileDialogRequest>& FileDialogs() const { return file_dialogs_; }
  const std::vector<std::string>& Notices() const { return notices_; }
  // Notices also go to standard error unless quiet.
  void SetQuiet(bool quiet) { quiet_ = quiet; }
  void Reset();

 private:
  std::optional<Answer> Take(std::initializer_list<Answer::Kind> kinds);
  void Notice(std::string text);
  std::deque<Answer> answers_;
  std::vector<MsgBoxRequest> message_boxes_;
  std::vector<FileDialogRequest> file_dialogs_;
  std::vector<std::string> notices_;
  bool quiet_ = false;
};

class TestUser {
 public:
  // ---- Answers for what shows next, taken in the order queued (each by the
  // first display that can use it).
  // A modal form: click the command button with this caption ("&" marks and
  // letter case do not matter); a message box: the button with this caption.
  TestUser& Answer(std::string_view caption);
  // A message box: the answer code (vbYes ...); a modal form: the visible
  // command button whose control-array Index is n, else the n-th visible
  // command button in tab order (from 1).
  TestUser& Answer(std::int32_t number);
  // A modal form: run `act` on it (it may type, click, open further forms).
  TestUser& AnswerWith(std::function<void(Form&)> act);
  // A modal form: let the loop run (timers tick) until it closes itself or
  // `ms` pass.
  TestUser& AnswerWait(std::int64_t ms);
  // A pop-up menu: the item with this name ("mnuX" or "mnuX(3)") or caption;
  // the empty text closes the menu without a choice.
  TestUser& AnswerPopup(std::string_view item);
  // A file dialog: this file; a font dialog: this font; either: Cancel.
  TestUser& AnswerFile(std::string_view path);
  TestUser& AnswerFont(const Font& font);
  TestUser& AnswerCancel();
  std::size_t PendingAnswers() const;

  // ---- Acting on the screen: the active form, the focused control.
  // Types keys in the SendKeys notation: plain characters, "+" Shift, "^"
  // Ctrl, "%" Alt before a key, "~" Enter, and {ENTER}, {TAB}, {ESC},
  // {BACKSPACE}/{BS}, {DELETE}/{DEL}, {HOME}, {END}, {LEFT}, {RIGHT}, {UP},
  // {DOWN}, {PGUP}, {PGDN}, {INSERT}, {F1}..{F12}, {SPACE}, {NAME n} (n
  // times) and {+} {^} {%} {~} {{} {}} for the characters themselves.
  void Keys(std::string_view keys);
  // One key: KeyDown (the form first with KeyPreview), KeyPress when the key
  // gives a character, KeyUp. Tab and Shift+Tab move the focus; Enter presses
  // the focused command button, else the Default button; Esc presses the
  // Cancel button. These three raise no key events when they act. Alt+letter
  // (after its KeyDown) acts on the button, check box or option button whose
  // caption has that access key, or focuses what follows such a label.
  void PressKey(std::int16_t key_code, std::int16_t shift = 0);
  // A click: the focus (when the control takes it), MouseDown, MouseUp, Click.
  void Click(Control& control, std::int16_t shift = 0);
  void DblClick(Control& control);
  void ClickItem(ListBox& list, std::int32_t index, std::int16_t shift = 0);
  void ClickForm(Form& form);
  // A mouse button released over the form with a shift state (the form's
  // MouseUp alone, as after a right-click).
  void MouseUp(Form& form, std::int16_t button, std::int16_t shift, float x = 0, float y = 0);
  // Picks a menu item of the form by name ("mnuX" or "mnuX(2)") or caption:
  // the Click of every parent menu from the top, then the item's.
  void PickMenu(Form& form, std::string_view item);
  // The close box: false when the form stayed loaded.
  bool CloseBox(Form& form);

  // ---- What was shown.
  const std::vector<MsgBoxRequest>& MessageBoxes() const;
  const std::vector<std::string>& Notices() const;
  // Forgets answers, logs and notices.
  void Reset();
};

}  // namespace velto::platform
