// The program's periphery at start-up: the uninstall options of a "/UNINST"
// start, and the maker's start and version pages. (The version check's
// hooks are installed with the result intake, after its hooks are reset.)
//
// Contract:
// - START_InstallPeriphery gives the uninstall options the removal of the
//   browser add-in (toolbar and context menu: with the program gone, neither
//   may stay in the profile).
// - START_UninstallStep runs the uninstall options; the caller ends the start.
// - START_FirstStartStep(first_start): on the first start after an
//   installation it builds the start page and sets the version check's first
//   schedule (next check tomorrow, notices until ten days later, stored in
//   [Main] "CodesV"). Other starts show the tips of the day instead (the
//   start-up's own step).
// - START_StartPagesStep opens the start page once, then the version page
//   when it is due.
#pragma once

namespace velto {

void START_InstallPeriphery();
void START_UninstallStep();
void START_FirstStartStep(bool first_start);
void START_StartPagesStep();

}  // namespace velto
