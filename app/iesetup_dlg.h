// The browser add-in setup dialogs: the main dialog adds or removes the
// toolbar and the context-menu items, the context dialog the context-menu
// items alone. Both stand on the add-in of addin_setup.h: the toolbar and
// the context menu are parts of Velto's browser extension, so adding or
// removing one is ADDIN_SetToolbar / ADDIN_SetContext, and presence is read
// back from the profile each time a dialog is built.
//
// Contract:
// - IESETUP_Dlg(message) shows "- Internet Explorer Add-In Setup" with the
//   caller's message (definition "IESetup" of screens.ini [Options], values
//   in the main settings file) until the user presses "D&one" (also Esc).
//   Its buttons, numbered from 1: Add or Remove the context-menu items,
//   "Screenshot  / More info - IE Conte&xt Menu" (the context dialog), Add or
//   Remove the toolbar, "D&one". Each Add or Remove shows the result message
//   of IESETUP_ReportText, captioned with the pressed button's caption
//   without "&"; "Done." only when every write happened.
// - IESETUP_ContextDlg() shows "- Options" (definition "IEContext" while the
//   items are absent, "IEContextR" while present, after their one inline
//   button "&Back"); button 2 adds or removes the items and reports, Skip
//   (3, also Esc) and Back change nothing. It first writes its description
//   to screens.ini [Options] "DescAddContext", which the definitions show.
// - Both record "IEContext" as the last function used and show the
//   scheduler window when it is loaded.
// - IESETUP_RunSetupRegOnly has no installer to run on this platform: the
//   add-in needs no registry part. It does nothing (a debug line says so;
//   standard error stays quiet however often a dialog is built).
// - A failed add or remove logs its reason on standard error; nothing is
//   rolled back.
#pragma once

#include <string>

namespace velto {

inline constexpr char kIESetupFnCode[] = "IEContext";
inline constexpr char kIEContextDesc[] = "DescAddContext";

void IESETUP_Dlg(const std::string& message);
void IESETUP_ContextDlg();

// True when every part was written (or removed).
bool IESETUP_AddContext();
bool IESETUP_RemoveContext();
bool IESETUP_AddToolbar();
bool IESETUP_RemoveToolbar();

// Shows the result message (IESETUP_ReportText) with MB_MsgOK.
void IESETUP_Report(const std::string& caption, bool ok, const std::string& what, bool partial_text);

// The context dialog's description, as written to "DescAddContext".
std::string IESETUP_ContextDesc();

void IESETUP_RunSetupRegOnly();

// Installs the dialog as the first-use welcome of a new user (the set
// windows reach it through Velto's host, app/set_host_velto.h).
void IESETUP_InstallHooks();

}  // namespace velto
