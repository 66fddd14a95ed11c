// The sets dialog: every loaded set window in one list, a one-line summary
// of its colour lists per row and, for the selected set, the sites and link
// texts of each list in the text box below.
//
// Contract:
// - Rows follow the set windows in the order the forms list finds them. A
//   row reads "[* ][+ ]k. <name> - <summary>": "* " marks the current set,
//   "+ " the set for saved pages, a generated name has " Set: " in front,
//   and the summary is "NONE" when every list is empty.
// - The dialog is rebuilt from the loaded windows before every showing, so a
//   set closed meanwhile is gone and a new name shows at once. The current
//   set's row is selected at the first showing; later showings keep the last
//   selection.
// - Buttons: "&Select set" switches to the set and ends, "Clos&e set" asks
//   (No is the default) and closes it, "Edit Set &Name [F2]" (or F2) asks for
//   the set's user name, "Select this set for Sa&ve Pages" makes it the set
//   for saved pages, the two duplicate buttons remove duplicate pages from
//   the set or from every set and show "<n> Items removed". "&OK", Esc and
//   the close box end the dialog.
// - Switching, closing and the set for saved pages are the set windows'
//   operations SET_Ops().SET_SwitchWindow (on the set's window), SET_Close
//   and SETS_SetSaveSet (the set's section).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sets/state/set_state.h"

namespace velto {

class BlocksSetfrm;

inline constexpr std::string_view kSetsDlgSelect = "&Select set";
inline constexpr std::string_view kSetsDlgButtons =
    "&Select set|Clos&e set|Edit Set &Name [F2]|Select this set for Sa&ve Pages|"
    "Delete Duplicate Pa&ges from Set|Delete Duplicate Pages from &All Sets";
inline constexpr std::int16_t kSetsDlgRenameKey = 113;  // F2

// Appends colour list `colour` of the window to the short and the long
// summary (nothing for an empty list); the list is copied into the shared
// colour list on the way.
void LST_ListSummary(BlocksSetfrm& win, std::int16_t colour, std::string& short_INOUT, std::string& long_INOUT);

// The dialog's lines for the loaded set windows: row texts, detail texts
// and sections; `current` is the row of the current set (-1: none).
struct SetsDialogRows {
  std::vector<std::string> rows;
  std::vector<std::string> details;
  std::vector<std::string> sections;
  std::int32_t current = -1;
};
SetsDialogRows SET_SetsDialogRows();

// Runs the sets dialog until the user leaves it.
void SET_SetsMenuAc();

}  // namespace velto
