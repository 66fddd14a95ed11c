// What a user's actions do to the forms model: the one place where a key, a
// click, a menu pick or the close box becomes the model's events, in the
// order the toolkit promises. TestUser (after checking that the user could
// reach the control) and the graphical backend both come through here, so a
// real key press raises exactly the events a test's key press raises.
//
// Keys: KeyDown (the form first when it has KeyPreview or no control has the
// focus), the control's own reaction (typing, moving in a list), KeyPress
// when the key gives a character, KeyUp. Tab and Shift+Tab move the focus;
// Enter presses the focused command button, else the Default button; Esc
// presses the Cancel button. These three raise no key events when they act.
// Alt+letter (after its KeyDown) acts on the button, check box or option
// button whose caption has that access key, or focuses what follows such a
// label or frame.
#pragma once

#include <cstdint>

#include "platform/forms/control.h"
#include "platform/forms/form.h"

namespace velto::platform {

class ComboBox;
class FlexGrid;
class ListBox;

// One key on the active control of `form`; `typed` is the character when the
// key came from a typed character (0: the character the key gives, if any).
void UserPressKey(Form& form, std::int16_t key_code, std::int16_t shift, std::int16_t typed = 0);
// The character a key gives with a shift state (US layout), 0 for none.
std::int16_t CharForKey(std::int16_t key_code, std::int16_t shift);
// A click: the focus (when the control takes it), MouseDown, MouseUp, Click.
void UserClick(Control& control, std::int16_t shift = 0);
// A double click: the click's events, then DblClick and a second MouseUp.
void UserDblClick(Control& control);
// A click on item `index` of a list box.
void UserClickItem(ListBox& list, std::int32_t index, std::int16_t shift = 0);
// A pick from the drop-down list of a combo box: the focus, then the item
// becomes ListIndex (its Click when the index moves).
void UserPickComboItem(ComboBox& combo, std::int32_t index);
// A click on cell (row, col) of a grid: the focus, MouseDown, the cell made
// current (with Shift the selection stretches to it from the current cell
// instead), MouseUp, Click. A cell outside the grid clicks the grid only.
void UserClickCell(FlexGrid& grid, std::int32_t row, std::int32_t col, std::int16_t shift = 0);
// A click on the form itself: MouseDown, MouseUp, Click.
void UserClickForm(Form& form);
// A press of any mouse button on a control (x, y in its own twips): the
// focus (when it takes it), MouseDown; then, unless MouseDown began a manual
// drag, MouseUp and, for the left button, Click.
void UserPress(Control& control, std::int16_t button, std::int16_t shift, float x, float y);
// The same on the form itself: Form_MouseDown, then Form_MouseUp and, for
// the left button, Form_Click unless a drag began.
void UserPressForm(Form& form, std::int16_t button, std::int16_t shift, float x, float y);
// The pointer moved over `over` (nullptr: the form itself) of `form`, at x, y
// in the target's own twips: DragOver (State vbOver) while a drag lasts,
// else MouseMove with no button held.
void UserMoveOver(Form& form, Control* over, float x, float y);
// The button released over the target: DragDrop while a drag lasts (the drag
// ends first), else MouseUp.
void UserRelease(Form& form, Control* over, std::int16_t button, float x, float y);
// A menu pick: the Click of every parent menu from the top, then the item's
// (each only while the form and the item are still loaded).
void UserPickMenu(Menu& item);
// The close box: QueryUnload and Unload with mode 0; false when the form stayed.
bool UserCloseBox(Form& form);

}  // namespace velto::platform
