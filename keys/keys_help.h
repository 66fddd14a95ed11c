// The keys help screen: every key bound on one screen of the key map, with
// its menu group, the caption of its action and its shift states, in a grid
// dialog. From it the user can define a key, show or hide keys whose menu
// item is not available at present, and sort by function group or by key.
//
// Rows (six tab-separated columns): key name, function group (field 7 of the
// code's description row, "z" when empty so such rows sort last), caption,
// shift states, an extra narrow column and the key code (hidden). The shift
// column reads "(all)" for an action bound in every state, "(all except
// <state>)" for a standard key whose Alt-for-standard state stays free, the
// state names when a key's two actions split the states by one modifier
// (key column "**F2" and "**Alt+F2"), else the combinations three to a row.
// A "*" after the key name marks a standard key; an empty row follows every
// key with more than one action.
//
// Settings in keydef.ini [Main]: "Keys HelpAll sort col" ("2" by group,
// "999" by key code) and "Save Help array for keys" (keep the built rows
// until a definition changes or the show-unavailable toggle flips).
//
// Without an X display keys pressed in other programs cannot be seen: the
// screen of the browser windows says so above its rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/ui/doac.h"

namespace velto {

struct KeysHelpState {
  // Keys whose menu item is not available are shown too.
  bool ShowUnavailable = false;
  // The rows of the last build (with "Save Help array for keys" on).
  std::vector<std::string> Cached;
  std::int32_t CachedScreen = -1;
  bool CacheValid = false;
  void reset() { *this = KeysHelpState(); }
};
KeysHelpState& KEYS_HelpState();

// Forgets the cached rows (after a definition was saved).
void KEYS_InvalidateHelp();

// The header row and one row per shown action of the screen.
std::vector<std::string> KEYS_HelpRows(DoAcHost& form, std::int32_t screen);

// The grid's control spec for a sort column ("2" or "999").
std::string KEYS_HelpGridSpec(const std::string& sort_col);

// The dialog's message for the screen.
std::string KEYS_HelpMessage(std::int32_t screen);

// Shows the screen's keys until OK or Esc; `may_define` adds "Define &Key",
// `list_by_function` adds "List By F&unction", which lists the keys by
// function group (the group sort) and shows the screen again. The set
// window's Help items pass true and false.
void KEYS_HelpScreen(DoAcHost& form, std::int32_t screen, bool may_define, bool list_by_function);

}  // namespace velto
