// The set for saved pages: the one set every page and image saved with
// Velto's save functions is added to, whichever set window is shown.
//
// Contract:
// - SETS_ListLoaded lists the loaded set windows in their order: names
//   "<n>. Set: <display name>" (with the caller's infix) and their sections,
//   position 0 an empty item; position_INOUT becomes the place of
//   current_section and stays as passed when that set is not loaded.
// - OPT_SelSaveSet shows the list with "&OK" and "&Cancel". Cancel, Esc and
//   OK with no set selected choose nothing: "" comes back and the save set
//   stays. With Store, a chosen set becomes the save set.
// - SETS_SetSaveSet keeps the save set in the set engine's state and in
//   HoardSets.ini [Main] "SetSecName_Save", and has the current set window
//   rebuild its caption and counters.
// They live with the set windows because the save dialogs of the set layer
// (the Save Page Options dialog) use them as well as the options dialogs.
#pragma once

#include <cstdint>
#include <string>

#include "common/core/vbtypes.h"

namespace velto {

void SETS_ListLoaded(VbArray<std::string>& names_OUT, VbArray<std::string>& sections_OUT,
                     const std::string& current_section, std::int32_t& position_INOUT, const std::string& infix);
std::string OPT_SelSaveSet(const std::string& current_section, bool store);
void SETS_SetSaveSet(const std::string& section);

}  // namespace velto
