#include "platform/dialog_focus.h"

#include "platform/loop.h"

namespace velto::platform {
namespace {

struct DialogFocus {
  bool after_dialog = false;  // a dialog ended and its action may still run
  int action_depth = 0;       // the loop depth the dialog ended at
  bool taken_over = false;    // the user's input came inside that action
};

DialogFocus& S() {
  static DialogFocus s;
  return s;
}

}  // namespace

void NoteDialogClosed() {
  DialogFocus& s = S();
  s.after_dialog = true;
  s.action_depth = LoopDepth();
  s.taken_over = false;
}

void NoteUserInput() {
  DialogFocus& s = S();
  if (!s.after_dialog) return;
  // 1. Handled inside one of the action's waits: the user took over.
  if (LoopDepth() > s.action_depth) {
    s.taken_over = true;
    return;
  }
  // 2. Handled where the action itself began: the action is over and this
  // input starts another.
  s = DialogFocus();
}

bool BringForwardAllowed() {
  const DialogFocus& s = S();
  return !(s.after_dialog && s.taken_over);
}

void ResetDialogFocusForTest() { S() = DialogFocus(); }

}  // namespace velto::platform
