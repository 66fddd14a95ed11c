// The view options with their skins, the list-and-show options, and the
// Firefox path they hold.
//
// Contract:
// - Each edits its options definition of [Options] in screens.ini over
//   Hoardix.ini through MB_DialogValidated: OK saves (validated), Cancel and
//   Esc save nothing, a missing setting stays missing unless changed.
// - After OK in the view options, [Main] "Showbu" becomes the program-wide
//   switch of the counters layout, and the current set window applies its
//   always-on-top setting and lays its counters out again.
// - OPT_ChkFireFoxPath writes [Main] "FireFox" back in its long form when
//   that file exists; a path that does not exist is left as entered.
#pragma once

#include <string>

namespace velto {

class SetWin;

void OPT_ViewDlg(SetWin* set_window);
void OPT_ViewSkinsDlg(SetWin* set_window);
void OPT_ListShowDlg();
void OPT_ChkFireFoxPath();

}  // namespace velto
