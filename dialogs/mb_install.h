// Puts the dialog engine into the places the shared library keeps for it:
// the MB_Msg and MB_InxCancel host hooks, the progress reports (PIS_ hooks), the error log's list dialog
// (ERR_State().show_log_list) and the find dialog of the control helpers
// (CTL_State().ask_find_text). Velto's start calls it once; tests call it
// after resetting those states.
#pragma once

namespace velto {

void MB_InstallHooks();

}  // namespace velto
