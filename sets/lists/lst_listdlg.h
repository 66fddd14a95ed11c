// The list dialog of one colour list of a set window: a grid with one row per
// item (row n is item n) and buttons that act on the current row or on the
// selected rows: show the page or the page its link was grabbed from, open
// the selection in another browser, go to the online page or link source,
// refresh (send to Blue), delete, delete duplicates, list what items still
// need, edit links and, in debug mode, show a page's last error or save the
// selection to a folder.
//
// Contract:
// - While the dialog runs, SETW_State().HoldResults is set, so the scheduler
//   takes no fetch results into the lists under the grid; it is cleared on
//   every way out, a failure included. Failures reach the error handler as
//   "LST_ListDlg".
// - Rows are read back by the item number the grid keeps in its hidden
//   column 0, so a grid the user sorted still acts on the items chosen.
// - `next_inx` is the window's own show-next index of `colour`
//   (*win.NxtInxOf(colour)): Show Page sets it to the row after the shown one
//   before the item is shown, so that a Green item's move to Purple pulls it
//   back onto the item that now follows, and only then stores the set's
//   state (SET_PersistState).
// - [Main] "newIEwin" of the main settings starts false at every opening
//   and then follows the check box "Create Ne&w IE window"; [Main]
//   "Intnl - shwopts" (the extra buttons shown) survives between openings.
// - After each action the dialog reads the list again, shows it again with
//   the rows as they were, or ends (see the action table in the .cpp).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/core/llist.h"
#include "pages/lst_disprecs.h"
#include "sets/state/set_state.h"

namespace velto {

class BlocksSetfrm;

inline constexpr std::string_view kListDlgSavedItemText =
    "The selected item is a page you have saved that is now being processed. This option is not available.";
inline constexpr std::string_view kListDlgDeletedText = " items deleted from this list.";

// The grid of a colour list: headings (Tab-separated), the control spec
// before MB_CtlSpec and one row text per record (records from 1).
struct ListDlgGrid {
  std::string headings;
  std::string spec;
  std::vector<std::string> rows;
};
// `show_page_button`: the number of the Show Page button, -1 without one;
// screen size in twips, 0 when it cannot be read.
ListDlgGrid LST_ListDlgGrid(std::int16_t colour, const std::vector<ListDispRec>& recs,
                            std::int16_t show_page_button, std::int32_t screen_width, std::int32_t screen_height);

// `items_reqd_flag` is the callers' option for the items-required dialog,
// which this version of that dialog does not use.
void LST_ListDlg(BlocksSetfrm& win, std::int32_t& next_inx, L_ListS& list, const L_ListS& link_arr,
                 L_ListS& link_src_arr, std::int16_t colour, bool items_reqd_flag);

}  // namespace velto
