// The show-next choice of a set window: which colour list (or lists) F8
// walks, the items of the "Show Nex&t" submenu, and the steps Show Next takes
// from the chosen list.
//
// The choice is the "*" marks on the counters (set_counters.h): "3" Green,
// "2" Amber, "5" Purple, "2|3" Amber or Green. The F8 items set it:
// fMnu_EON Green, fMnu_EOE Amber, fMnu_EOQ Purple, fMnu_EOT Green then Amber
// added. The menu head E checks the one F8 item that matches the marks.
// The Show Next items (fMnu_EOG, EOA, EOO, EOP) take one step at once: Green
// or Amber keep an existing mark that includes them, Purple always marks
// itself alone, and Amber or Green walks Green while it holds an item, else
// Amber. The step itself (showing the page) is SET_Hooks().ShowNext.
//
// SwitchF8Colour cycles Green, Amber, Purple, Amber or Green, Green.
// The eight item bodies and the E head's are fMnu_EO*_Click and fMnu_E_Click
// (set_menu_handlers.h); the window reaches ShowNextSelected, SwitchF8Colour
// and ListSelectedColour through SET_Ops().
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "common/core/llist.h"
#include "sets/state/set_state.h"

namespace velto {

// Show Next for a code EOO, EOP, EOA or EOG (stored as the last function).
void ShowNextByCode(BlocksSetfrm& win, const std::string& code, bool new_win);
// Show Next from the marked list or lists; nothing without a mark.
void ShowNextSelected(BlocksSetfrm& win, bool new_win);
// Steps the F8 choice to the next colour of the cycle.
void SwitchF8Colour(BlocksSetfrm& win);
// Opens the dialog of the marked list.
void ListSelectedColour(BlocksSetfrm& win);
// The list's upper bound; when `say` is set and the list is empty, tells the
// user that the list named `colour_name` has no entries.
std::int32_t LST_UbndOrSay(const L_ListS& list, const std::string& colour_name, bool say);

}  // namespace velto
