// Whether Velto may still bring the browser forward after a dialog. An
// action that showed a dialog often ends by bringing the browser's page to
// the front, to show what it did; the browser's window then takes the focus
// a moment later. A user who has already turned to one of Velto's windows
// meanwhile (a click, a key, a menu opened) would lose the focus, and an
// open menu would close under the pointer.
//
// Rules:
// - A dialog ends (a modal form or a message box): the rule starts, noting
//   the loop depth the dialog's action runs at.
// - User input to one of Velto's windows handled deeper in the loop than
//   that depth came while the dialog's action still ran (in one of its
//   waits): the user has taken over, and every bring-forward the action asks
//   for from then on is dropped.
// - User input handled at that depth or above starts a new action: the rule
//   ends, and that action brings the browser forward as it wants.
// - A new dialog's end starts the rule afresh.
#pragma once

namespace velto::platform {

// A modal form or a message box has just ended.
void NoteDialogClosed();
// The user pressed a key or a mouse button on one of Velto's windows.
void NoteUserInput();
// False while the user has taken over since the last dialog ended within the
// action that showed it.
bool BringForwardAllowed();

// Forgets everything (tests).
void ResetDialogFocusForTest();

}  // namespace velto::platform
