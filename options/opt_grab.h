// The link filter and grab options of the F7 grab: the list of rule kinds,
// the link filter dialog (the rules dialog with the grab's columns), the
// grab options dialog, and the set window's check marks of "&Selected Only"
// (ES) and "Get Only &Links Containing ..." (EL).
//
// Contract:
// - Opening the link filter dialog switches [Main] "EL" on; leaving it with
//   Cancel or Esc puts the value it had back.
// - The grab options dialog edits [ColDef] "FilterOff" of screens.ini over
//   Hoardix.ini: OK saves (validated), Cancel and Esc save nothing.
#pragma once

#include <string>
#include <vector>

namespace velto {

class BlocksSetfrm;

// The five rule kinds (the parts of a link a rule examines), filled once.
const std::vector<std::string>& OPT_LnkFltrKinds();
void OPT_LnkFltrDlg(BlocksSetfrm* set_window);
void OPT_GrabOptsDlg();
void OPT_SetFltrMnuChecks(BlocksSetfrm* set_window);

}  // namespace velto
