// Tests act as the user: TestUser queues answers for the next modal form,
// message box, pop-up menu or common dialog (the headless backend,
// platform/headless.h, takes them from its queue), types keys, clicks
// controls, picks menu items and closes forms with the close box. Before
// acting it checks that a user could reach what it acts on (else
// UserActionError); the events themselves come from platform/user_input.h.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/controls/list_box.h"
#include "platform/forms/control.h"
#include "platform/forms/font.h"
#include "platform/forms/form.h"
#include "platform/forms/input_codes.h"
#include "platform/forms/msg_box.h"

namespace velto::platform {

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
  // A press of any mouse button (x, y in the control's or the form's own
  // twips); it stays a drag when MouseDown began one. A press on the form
  // must lie inside its window region.
  void PressMouse(Control& control, std::int16_t button, std::int16_t shift = 0, float x = 0, float y = 0);
  void PressForm(Form& form, std::int16_t button, std::int16_t shift = 0, float x = 0, float y = 0);
  // The pointer moves over the form or one of its controls (nullptr: the
  // form) while the button is held: DragOver during a drag.
  void MoveOver(Form& form, float x, float y, Control* over = nullptr);
  // The button released there: DragDrop during a drag.
  void Release(Form& form, float x, float y, Control* over = nullptr,
               std::int16_t button = vbLeftButton);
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
