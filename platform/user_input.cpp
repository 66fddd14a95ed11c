/*
 * Turns one user action on a form, control or menu into a fixed run of event calls, with the
 * default reactions in between. Handlers can unload the form or destroy the control, so most
 * functions take the form's shared pointer or a life token before the first event and test for
 * survival before the next. Key presses reach UserClick through Enter, Esc and access keys, and
 * UserDblClick builds on it too. A drag begun in MouseDown cuts UserPress or UserPressForm short;
 * UserMoveOver and UserRelease then carry the drag on and end it.
 */
#include "platform/user_input.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/controls/check_box.h"
#include "platform/controls/combo_box.h"
#include "platform/controls/command_button.h"
#include "platform/controls/flex_grid.h"
#include "platform/controls/frame.h"
#include "platform/controls/label.h"
#include "platform/controls/list_box.h"
#include "platform/controls/menu.h"
#include "platform/controls/option_button.h"
#include "platform/dialog_focus.h"
#include "platform/forms/input_codes.h"
#include "platform/forms_internal.h"
#include "runtime/text.h"

namespace velto::platform {

using forms_detail::AccessKey;

// The modifiers are tested in order: Alt suppresses the character even with Ctrl held, and Ctrl is
// handled before Shift can matter.
std::int16_t CharForKey(std::int16_t code, std::int16_t shift) {
  const bool sh = (shift & vbShiftMask) != 0;
  if ((shift & vbAltMask) != 0) return 0;
  if ((shift & vbCtrlMask) != 0) {
    // Ctrl with a letter gives control codes 1 to 26: Ctrl+C is 67 - 65 + 1 = 3.
    if (code >= 'A' && code <= 'Z') return static_cast<std::int16_t>(code - 'A' + 1);
    return 0;
  }
  // Letter key codes equal the capital letters, so without Shift 32 is added: 65 (A) becomes 97
  // (a).
  if (code >= 'A' && code <= 'Z') return sh ? code : static_cast<std::int16_t>(code + 32);
  if (code == vbKeyReturn || code == vbKeyEscape || code == vbKeyBack || code == vbKeySpace) {
    return code;
  }
  if (code >= '0' && code <= '9') {
    // Indexed by the digit itself, so the string starts with the character for Shift+0; Shift+2
    // reads index 2, the at sign.
    static const char shifted[] = ")!@#$%^&*(";
    return sh ? static_cast<std::int16_t>(shifted[code - '0']) : code;
  }
  // Keyed by key code, with the plain character first and the shifted one second: 188 gives a
  // comma, or a less-than sign with Shift.
  static const std::map<std::int16_t, std::pair<char, char>> punct = {
      {186, {';', ':'}}, {187, {'=', '+'}}, {188, {',', '<'}}, {189, {'-', '_'}},
      {190, {'.', '>'}}, {191, {'/', '?'}}, {192, {'`', '~'}}, {219, {'[', '{'}},
      {220, {'\\', '|'}}, {221, {']', '}'}}, {222, {'\'', '"'}}};
  auto it = punct.find(code);
  if (it != punct.end()) return static_cast<std::int16_t>(sh ? it->second.second : it->second.first);
  return 0;
}

namespace {

// The types are tried in turn; a control of any other type gives an empty caption.
std::string CaptionOf(Control& c) {
  if (auto* b = dynamic_cast<CommandButton*>(&c)) return b->Caption();
  if (auto* b = dynamic_cast<CheckBox*>(&c)) return b->Caption();
  if (auto* b = dynamic_cast<OptionButton*>(&c)) return b->Caption();
  if (auto* b = dynamic_cast<Label*>(&c)) return b->Caption();
  if (auto* b = dynamic_cast<Frame*>(&c)) return b->Caption();
  return {};
}

// Alt+letter: the control whose caption has that access key acts as clicked;
// a label or frame passes the focus to the next control in tab order.
void Accelerate(Form& form, std::int16_t code) {
  // Drops codes outside the span from 0 to Z, such as the punctuation keys from 186 up, before the
  // cast to one byte.
  if (code < '0' || code > 'Z') return;
  unsigned char letter = runtime::LowerChar(static_cast<unsigned char>(code));
  for (Control* c : form.Controls()) {
    // A hidden, disabled or unloaded control is passed over, so a later one with the same access
    // key can still answer. The first match in Controls() order ends the search.
    if (!c->IsLoaded() || !c->EffectiveVisible() || !c->EffectiveEnabled()) continue;
    if (AccessKey(CaptionOf(*c)) != letter) continue;
    if (dynamic_cast<Label*>(c) != nullptr || dynamic_cast<Frame*>(c) != nullptr) {
      // Takes the first control in tab order with a strictly greater TabIndex that can have the
      // focus. There is no wrap to the start: if none follows, the focus stays put.
      for (Control* next : form.TabOrder()) {
        if (next->TabIndex() > c->TabIndex() && next->CanTakeFocus()) {
          next->SetFocus();
          return;
        }
      }
      return;
    }
    // The shift argument is left at 0, so the mouse handlers are not told that Alt was held.
    UserClick(*c);
    return;
  }
}

}  // namespace

// ---- Keys -----------------------------------------------------------------------------

void UserPressKey(Form& form_ref, std::int16_t code, std::int16_t shift, std::int16_t typed) {
  NoteUserInput();
  Form* form = &form_ref;
  // Holds the form until return, so IsLoaded can still be asked after a handler unloads it and
  // drops other references.
  std::shared_ptr<Form> keep = form->weak_from_this().lock();
  // Read once: if KeyDown moves the focus, KeyPress and KeyUp still go to the control that had it
  // at the start.
  Control* control = form->ActiveControl();
  const bool plain = (shift & (vbCtrlMask | vbAltMask)) == 0;

  // Keys the form handles itself.
  if (code == vbKeyTab && plain) {
    form->TabToNext((shift & vbShiftMask) != 0);
    return;
  }
  // Only a bare Enter counts. With a modifier, or with no button to press, it goes on as an
  // ordinary key.
  if (code == vbKeyReturn && shift == 0) {
    Control* target = dynamic_cast<CommandButton*>(control);
    if (target == nullptr) target = form->DefaultButton();
    if (target != nullptr) {
      UserClick(*target);
      return;
    }
  }
  if (code == vbKeyEscape && shift == 0) {
    if (Control* cancel = form->CancelButton()) {
      UserClick(*cancel);
      return;
    }
  }

  std::weak_ptr<int> life = control != nullptr ? control->LifeToken() : std::weak_ptr<int>();
  // Must be asked before each use of control after a handler has run, since the raw pointer may
  // dangle by then.
  auto control_alive = [&] { return control != nullptr && !life.expired() && form->IsLoaded(); };

  // KeyDown.
  std::int16_t key_code = code;
  // Code 0 means only a character arrived, so KeyDown and KeyUp are skipped. Once key_code is 0
  // the remaining KeyDown steps are skipped, but code keeps the original for KeyPress and KeyUp.
  if (code != 0) {
    if (control == nullptr || form->KeyPreview()) form->Form_KeyDown(key_code, shift);
    if (key_code != 0 && control_alive()) control->KeyDown.Fire(control->Index(), key_code, shift);
    if (key_code != 0 && control_alive()) control->DefaultKeyDown(key_code, shift);
    // Runs even if the active control is gone, because it searches the whole form; it uses
    // key_code as the handlers left it.
    if (key_code != 0 && (shift & vbAltMask) != 0 && form->IsLoaded()) Accelerate(*form, key_code);
  }
  // KeyPress, for keys that give a character.
  std::int16_t ascii = typed != 0 ? typed : CharForKey(code, shift);
  if (ascii != 0 && form->IsLoaded()) {
    if (control == nullptr || form->KeyPreview()) form->Form_KeyPress(ascii);
    if (ascii != 0 && control_alive()) control->KeyPress.Fire(control->Index(), ascii);
    if (ascii != 0 && control_alive()) control->DefaultKeyPress(ascii);
  }
  // KeyUp.
  key_code = code;
  if (code != 0 && form->IsLoaded()) {
    if (control == nullptr || form->KeyPreview()) form->Form_KeyUp(key_code, shift);
    if (key_code != 0 && control_alive()) control->KeyUp.Fire(control->Index(), key_code, shift);
  }
}

// ---- Mouse, menus, close box ----------------------------------------------------------

void UserClick(Control& control, std::int16_t shift) {
  NoteUserInput();
  std::shared_ptr<Form> keep = control.Parent().weak_from_this().lock();
  auto life = control.LifeToken();
  // The centre is worked out once, so MouseDown and MouseUp report the same point even if a
  // handler resizes the control.
  const float x = control.Width() / 2, y = control.Height() / 2;
  if (control.CanTakeFocus()) control.SetFocus();
  if (life.expired()) return;
  control.MouseDown.Fire(control.Index(), vbLeftButton, shift, x, y);
  if (life.expired()) return;
  control.MouseUp.Fire(control.Index(), vbLeftButton, shift, x, y);
  if (life.expired()) return;
  // The control's own UserClick decides whether Click follows. It may also destroy the control,
  // hence the second look at the token.
  if (control.UserClick(shift) && !life.expired()) control.FireClick();
}

void UserDblClick(Control& control) {
  NoteUserInput();
  // Taken before the click, so a control destroyed by its own Click gets no DblClick.
  auto life = control.LifeToken();
  UserClick(control);
  if (life.expired()) return;
  control.FireDblClick();
  if (life.expired()) return;
  control.MouseUp.Fire(control.Index(), vbLeftButton, 0, control.Width() / 2, control.Height() / 2);
}

void UserClickItem(ListBox& list, std::int32_t index, std::int16_t shift) {
  NoteUserInput();
  auto life = list.LifeToken();
  if (list.CanTakeFocus()) list.SetFocus();
  if (life.expired()) return;
  list.MouseDown.Fire(list.Index(), vbLeftButton, shift, 0, 0);
  if (life.expired()) return;
  list.MouseUp.Fire(list.Index(), vbLeftButton, shift, 0, 0);
  if (life.expired()) return;
  // The item is acted on only after both mouse handlers, which report position 0, 0 whichever item
  // is clicked.
  list.ClickItem(index, shift);
}

void UserPickComboItem(ComboBox& combo, std::int32_t index) {
  NoteUserInput();
  auto life = combo.LifeToken();
  if (combo.CanTakeFocus()) combo.SetFocus();
  // The token is tested first because ListCount needs a live control. The range is checked after
  // the focus moves, against the list as it then stands: with 3 items, 0 to 2 pass.
  if (life.expired() || index < 0 || index >= combo.ListCount()) return;
  combo.SetListIndex(index);
}

void UserClickCell(FlexGrid& grid, std::int32_t row, std::int32_t col, std::int16_t shift) {
  NoteUserInput();
  std::shared_ptr<Form> keep = grid.Parent().weak_from_this().lock();
  auto life = grid.LifeToken();
  if (grid.CanTakeFocus()) grid.SetFocus();
  if (life.expired()) return;
  grid.MouseDown.Fire(grid.Index(), vbLeftButton, shift, 0, 0);
  if (life.expired()) return;
  // Measured after MouseDown, so a grid resized by that handler is judged by its new size.
  const bool inside = row >= 0 && row < grid.Rows() && col >= 0 && col < grid.Cols();
  if (inside && (shift & vbShiftMask) != 0) {
    grid.SetRowSel(row);
    grid.SetColSel(col);
  } else if (inside) {
    grid.SetRow(row);
    grid.SetCol(col);
  }
  if (life.expired()) return;
  grid.MouseUp.Fire(grid.Index(), vbLeftButton, shift, 0, 0);
  if (life.expired()) return;
  grid.FireClick();
}

void UserClickForm(Form& form) {
  NoteUserInput();
  std::shared_ptr<Form> keep = form.weak_from_this().lock();
  form.Form_MouseDown(vbLeftButton, 0, 0, 0);
  if (form.IsLoaded()) form.Form_MouseUp(vbLeftButton, 0, 0, 0);
  if (form.IsLoaded()) form.Form_Click();
}

void UserPickMenu(Menu& item) {
  NoteUserInput();
  Form& form = item.Parent();
  std::vector<Menu*> path;
  // Walks up from the item and inserts at the front, so the topmost menu comes first and the item
  // last.
  for (Menu* m = &item; m != nullptr; m = m->ParentMenu()) path.insert(path.begin(), m);
  std::shared_ptr<Form> keep = form.weak_from_this().lock();
  std::vector<std::weak_ptr<int>> lives;
  // The tokens are collected before the first Click, as a parent's handler may destroy menus
  // further down the path.
  for (Menu* m : path) lives.push_back(m->LifeToken());
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (!form.IsLoaded() || lives[i].expired()) return;
    path[i]->FireClick();
  }
}

bool UserCloseBox(Form& form) {
  NoteUserInput();
  std::shared_ptr<Form> keep = form.weak_from_this().lock();
  return form.CloseBox();
}

}  // namespace velto::platform

namespace velto::platform {

void UserPress(Control& control, std::int16_t button, std::int16_t shift, float x, float y) {
  NoteUserInput();
  std::shared_ptr<Form> keep = control.Parent().weak_from_this().lock();
  auto life = control.LifeToken();
  if (control.CanTakeFocus()) control.SetFocus();
  if (life.expired()) return;
  control.MouseDown.Fire(control.Index(), button, shift, x, y);
  // With a drag under way the button counts as still held, so MouseUp and Click are left out here.
  if (life.expired() || DragSource() != nullptr) return;
  control.MouseUp.Fire(control.Index(), button, shift, x, y);
  if (life.expired() || button != vbLeftButton) return;
  if (control.UserClick(shift) && !life.expired()) control.FireClick();
}

void UserPressForm(Form& form, std::int16_t button, std::int16_t shift, float x, float y) {
  NoteUserInput();
  std::shared_ptr<Form> keep = form.weak_from_this().lock();
  form.Form_MouseDown(button, shift, x, y);
  // IsLoaded does the work of a life token here, since keep holds the form object itself.
  if (!form.IsLoaded() || DragSource() != nullptr) return;
  form.Form_MouseUp(button, shift, x, y);
  if (form.IsLoaded() && button == vbLeftButton) form.Form_Click();
}

void UserMoveOver(Form& form, Control* over, float x, float y) {
  std::shared_ptr<Form> keep = form.weak_from_this().lock();
  // The drag source and the target give four cases: control or form, each with a drag or without.
  Control* source = DragSource();
  if (over != nullptr) {
    if (source != nullptr) {
      over->DragOver.Fire(over->Index(), source, x, y, vbOver);
    } else {
      over->MouseMove.Fire(over->Index(), 0, 0, x, y);
    }
  } else if (source != nullptr) {
    form.Form_DragOver(*source, x, y, vbOver);
  } else {
    form.Form_MouseMove(0, 0, x, y);
  }
}

void UserRelease(Form& form, Control* over, std::int16_t button, float x, float y) {
  std::shared_ptr<Form> keep = form.weak_from_this().lock();
  // Fetched before the drag is ended, so the drop event can still name the control that was
  // dragged.
  Control* source = DragSource();
  if (source != nullptr) source->Drag(vbEndDrag);
  if (over != nullptr) {
    if (source != nullptr) {
      over->DragDrop.Fire(over->Index(), source, x, y);
    } else {
      over->MouseUp.Fire(over->Index(), button, 0, x, y);
    }
  } else if (source != nullptr) {
    form.Form_DragDrop(*source, x, y);
  } else {
    form.Form_MouseUp(button, 0, x, y);
  }
}

}  // namespace velto::platform
