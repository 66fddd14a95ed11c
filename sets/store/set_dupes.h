// Duplicate removal: each page listed once. LST_DeleteDupes walks one colour
// list of a set window from its last item to its first and deletes an item
// whose page another item of the window names (any list, this one
// included), or, with all_sets, that another loaded set window lists. The
// deleted items leave their request files' lists of links and their fetches
// are withdrawn when nothing else needs them (LST_DeleteItems).
//
// Of several items naming one page, the one nearest the top of the list
// stays; the window's pDeleteFromMultiLists_DupeItems (sets/window/
// set_dupe_lists.cpp) walks the lists in a given order
// ("1|0|2|3|5" by default), so the survivor is in the list checked last.
//
// The lookups are indexed: one count of the window's pages and one page set
// per other window, built once per list, so a walk costs the same per item
// whatever the lists' lengths.
#pragma once

#include <cstdint>
#include <string>

#include <map>

#include "sets/state/set_state.h"

namespace velto {

class BlocksSetfrm;

// The check order of the lists when the caller names none.
inline constexpr std::string_view kSetDupeOrder = "1|0|2|3|5";

// Deletes the duplicates of colour list `colour` of `win`; count_INOUT grows
// by one per deleted item. progress_INOUT -1: no report; otherwise the
// position of report `report_no`, advanced once per item examined. The
// list's counter is refreshed at the end (SET_Ops().LST_CntCaption).
void LST_DeleteDupes(BlocksSetfrm& win, std::int16_t colour, std::int32_t& count_INOUT, bool all_sets,
                     double& progress_INOUT, std::int32_t report_no);

}  // namespace velto
