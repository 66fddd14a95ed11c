// Re-checking list items against the cache (the "Refresh" commands of the
// list dialog, the items-required dialog and the page keys): each chosen item
// runs the page check again and moves to the colour the check gives.
//
// Items are handled from the highest position down, so an item leaving its
// list never shifts a position still to be handled. Amber, Green and Purple
// items lose their component entries and marks before the check (the check
// writes them anew); Blue and Red items keep theirs.
//
// A check that answers for another page than the item's raises run-time
// error 10101; that and any list error reach the caller's error handler, with
// the items handled before it kept in their new state and the later ones not
// handled.
#pragma once

#include <cstdint>
#include <string>

#include "common/core/llist.h"

namespace velto {

class BlocksSetfrm;

inline constexpr std::int32_t kErrRecheckOtherPage = 10101;

// Re-checks the items of `sel` ("|" positions in list `from`, any order) and
// moves each to the colour the check gives; the positions of `moves` not in
// `sel` are moved straight to `to` without a check. `changed_OUT`: element 0
// -1, then each touched colour once.
void LST_RecheckItems(BlocksSetfrm& win, const std::string& sel, std::int16_t from,
                      L_ListI& changed_OUT, const std::string& moves, std::int16_t to);

// Re-checks the item at `index` of list `colour` in place (stored back into
// the list) and gives the colour it belongs in; `changed_INOUT` gets both
// colours when they differ. The caller moves it.
void LST_RecheckItem(BlocksSetfrm& win, std::int32_t index, std::string item, std::int16_t colour,
                     L_ListI& changed_INOUT, std::int16_t& new_colour_OUT);

}  // namespace velto
