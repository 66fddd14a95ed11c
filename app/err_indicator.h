// Velto's error indicator: what the error handler's indicator hook does in
// the main program.
//
// For every error the handler logs, the current set window takes the
// dialog colours and the error tint and comes forward. When [Main]
// "Err_Silent" is on, no error box is shown: the hook answers the error for
// the user (OK), the red "E" appears on the set window, and, once per run
// and only after the start-up, unless [Main] "NeverShowPopUpMsg" is on, a
// status window explains the indicator. That window is kept as the error
// notice (the error-log viewer closes it) and is released from the status
// slot, so later status texts open a window of their own. Action 10 is
// queued to wait until no modal dialog is open and then shows the "E"
// again.
//
// The hook cannot re-enter itself, and errors inside it are ignored: an
// error of the indicator never loops back into the handler.
#pragma once

#include <memory>
#include <string>

#include "platform/forms/form.h"

namespace velto {

struct ErrIndicatorState {
  bool running = false;       // the re-entry guard
  bool notice_shown = false;  // the once-per-run notice
  // Keeps the notice window alive after it left the status slot.
  std::shared_ptr<platform::Form> notice;
  void reset() { *this = ErrIndicatorState(); }
};
ErrIndicatorState& ERRIND_State();

// The notice text shown the first time the indicator appears in a run.
std::string ERRIND_NoticeText();

// The error handler's indicator hook in Velto.
void HOOK_ErrIndicatorVelto();
// Action 10: the red "E" on the current set window.
void ERRIND_ShowOnCurrent();

}  // namespace velto
