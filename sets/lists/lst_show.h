// Show Next and showing one item of a colour list (the list dialog's "Show
// Page"): the item's cached file in Velto's own browser window
// (pages/pg_show.h), a shown Green item moved to the end of Purple with
// Viewed written for its link, and the status text "Done. i/n from <colour>
// list. Link Was: <text>" in the window used.
//
// At the end of a list one message offers OK, Restart at top and the list's
// dialog (for a non-empty list), and Show Next of each other non-empty list
// among Amber, Green and Purple, each with its key label. While it is open,
// pressing Show Next's own key sets the list's next index to 1 and closes it
// as OK; the key then runs Show Next again from the top (KEYS_ShowNextKey).
//
// Every item display with a valid index, shown or not, ends with the entry
// "VCHK_CheckDue" (the periodic version check).
//
// The set's state is stored once the list's next index is final: after the
// next index was advanced and, for Green, after the window stepped it back
// for the item that left the list (ShowNextByCode), so a restart never shows
// a seen item again. LST_ShowNext itself therefore stores nothing.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "common/core/llist.h"
#include "sets/state/set_state.h"

namespace velto {

// True when an item was shown (or the walk went on to show one).
bool LST_ShowNext(BlocksSetfrm& win, std::int16_t colour, bool& new_win_INOUT);
// Shows item `index_INOUT` of list `colour`; nothing above the list's end.
// index_INOUT becomes the item's Purple position after a Green move.
bool LST_ShowItem(BlocksSetfrm& win, std::int32_t& index_INOUT, std::int16_t colour, bool new_win);

// The list's upper bound (0: no items). With show_msg and no items every
// dialog window closes and the user is told the list is empty.
std::int32_t LST_ChkListNotEmpty(const L_ListS& list, const std::string& list_name, bool show_msg);
inline constexpr std::string_view kLstEmptyListTail = "Select Links and press the Hoardix key to add requests for web pages.";

}  // namespace velto
