// The save-page options of a set and the defaults for new sets.
//
// Contract:
// - OPT_SavePgDlg edits the options definition [Options] "SvPgSet" of
//   screens.ini over HoardSets.ini, in the set's section ("==": the save
//   set's). Its buttons: 1 the inline folder picker, 2 OK, 3 Cancel, 4 the
//   set for saved pages. The values are validated before every save, and
//   nothing is saved on Cancel or Esc. The picker and the set choice show the
//   dialog again for the same section.
// - OPT_NewSetDfltDlg edits [Options] "Dfltops" over Hoardix.ini with "&OK"
//   and "&Cancel" after its inline buttons ([Options] "ButtsInXctls" of
//   screens.ini); the first inline button edits the save-page options new
//   sets take ("NewSetsDefault"). OK saves, Cancel and Esc do not; the
//   pressed button number minus 1 comes back.
#pragma once

#include <cstdint>
#include <string>

namespace velto {

void OPT_SavePgDlg(std::string& set_section_INOUT);
std::int32_t OPT_NewSetDfltDlg();

}  // namespace velto
