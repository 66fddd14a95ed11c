// The Edit Link dialog: the link text and the comment of one list item,
// edited through the options definition "EditLink" of screens.ini (its two
// values bound to [TempVals] "1" and "2"), and the walk over several chosen
// items, one dialog each, that the list dialog runs.
//
// OK stores the new text in the link-source list and as LnkTxts of the
// link's section of its request file, and the comment as Save_Comments there
// (lst_linkedit.h). Cancel changes nothing but the scratch values. In the
// walk, Cancel goes on with the next item and "&Quit - Skip rest of selected
// links." (button 3) ends it.
#pragma once

#include <cstdint>
#include <string>

#include "common/core/llist.h"

namespace velto {

class BlocksSetfrm;

inline constexpr std::string_view kEditLinkQuit = "|&Quit - Skip rest of selected links.";

// The button used: 1 OK, 2 Cancel, 3 and up the extra buttons ("|" each).
// `counter` is "<position>/<count>" or empty.
std::int16_t LST_EditLinkDlg(std::string& item, const L_ListS& link_arr, L_ListS& link_src_arr,
                             const std::string& counter, const std::string& extra_buttons);
// One dialog per position of `sel` ("|" list indexes of `colour_list`), in
// the given order.
void LST_EditLinks(const L_ListS& colour_list, const std::string& sel, const L_ListS& link_arr,
                   L_ListS& link_src_arr);

// The screens definitions file the dialog reads and its scratch values go to.
std::string LST_ScreensIni();

}  // namespace velto
