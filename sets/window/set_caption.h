// A set window's title and name counter, and the tables that turn a colour
// number (ColourInx) into its name, its menu codes and the window's
// next-to-show index of that list.
//
// Title: a space, "Velto", " - " and the set's position name ("2/3"). The
// Yellow counter shows the set's name (its user name when [Main] "ET" is on)
// followed by the save-set indicator: for the set that receives saved pages
// " +" (short form, [Main] "Short SaveToSet Ind") or ". F2 SavePage"; for
// another set ". Save to: " and that set's name, or nothing in the short form.
// The short-form setting is read once per run.
//
// Colour tables (any other number gives "" and no index):
//   0 "blue"   "EIB"  ""     dNxtInxBtoShow
//   1 "red"    "EIJ"  ""     dNxtInxRtoShow
//   2 "amber"  "EIA"  "EOA"  dNxtInxAtoShow
//   3 "green"  "EIG"  "EOG"  dNxtInxGtoShow
//   4 "yellow" "EIY"  ""     none
//   5 "purple" "EIP"  "EOP"  dNxtInxPtoShow
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/forms/form.h"
#include "sets/state/set_state.h"

namespace velto {

// Sets the window's title, the scheduler window's title and icon, and the
// Yellow counter; changed_OUT is true when the counter's width changed.
void SET_Caption(BlocksSetfrm& win, const std::string& section, bool& changed_OUT);
// The caption of the window's own set, the widths of all six counters, and
// one layout when any changed.
void SET_Refresh(BlocksSetfrm& win);

std::string LST_ColourName(std::int16_t colour, bool capitalise);
std::string LST_ShowListCode(std::int16_t colour);
std::string LST_ShowNextCode(std::int16_t colour);
// On the current set window: "h" returns the list's next-to-show index, "p"
// stores `value` there and returns 0; anything else does nothing and gives 0.
std::int32_t LST_NxtInxToShow(const std::string& action, std::int16_t colour, std::int32_t value);

// The panel's colours: normal, and while a modal dialog is open or after an
// error was logged (until the error state is refreshed).
inline constexpr std::int32_t kNormalPicColour = 13421755;
inline constexpr std::int32_t kAlertPicColour = 16744576;
// On the current set window: on tints the panel, brings the window to the
// front and, given a form and a visible scheduler window, titles that
// "<form title> - [<set window title>]"; off gives the normal colour back
// unless a modal dialog is still open, and clears the browser's status text.
void SET_ShowErrIndicator(platform::Form* form, bool on);
// The hot key bound to the code on the set window's key screen as
// "[<shift name>+<key name>]" ("[F8]" without a shift state); "" for none.
std::string SET_KeyTextForCode(const std::string& code);
// Puts the tint into the host hooks: the modal-show operation's
// SET_ShowErrIndicator and the error log's HOOK_ErrRefresh (off). The
// indicator hook itself is Velto's (app/err_indicator.h).
void SET_InstallIndicatorHooks();

}  // namespace velto
