// The options library's part of the set window's menu items: the dialogs,
// About, the error-list report and the state texts of check-mark items, put
// under the names the menu handlers call (sets/set_menu_items.h).
//
// Contract:
// - OPT_AddMenuEntries installs "OPT_SavePgDlg" (the set section as text),
//   "OPT_GrabOptsDlg", "OPT_CacheDirDlg", "OPT_PgFetchDlg", "OPT_ViewDlg"
//   (the calling set window), "OPT_ListShowDlg", "OPT_NewSetDfltDlg",
//   "OPT_GeneralDlg", "OPT_LnkFltrDlg" (the calling set window), "ABT_About"
//   (four empty texts) and "FB_ErrListReport" (the text to send) into the
//   set windows' entries, and OPT_MnuCheckText as their state text. Velto
//   runs it at start, after the set windows' own entries exist.
#pragma once

namespace velto {

void OPT_AddMenuEntries();

}  // namespace velto
