// The sets at start-up, and the one way a set window is made.
//
// At start Velto opens one set window per set named in [Main] SetsLdd of
// HoardSets.ini, in that order. With two or more sets and [Main]
// "StartupSelSets" of Hoardix.ini on (missing = on) the user first strikes
// out the sets not wanted now in a grid; those stay in SetsLdd and load at
// the next start. "/NOSETS", an empty SetsLdd or every row struck out gives
// one new set made from the section "NewSetsDefault" (a new MaxSetNo), which
// becomes the save set when there was none. Each window's lists are rebuilt
// from the set's request files; a request file that is gone or lacks parts
// leaves the set partly loaded with a warning.
//
// SET_LoadSetsAndMenus makes every set window (start-up, New set, closing the
// last set, saved and copied sets): a new BlocksSetfrm that becomes the
// current one, its display state from the source section, its user menus
// from kMnuTreeDef, optionally added to SetsLdd and its state written. A new
// set made from another section starts its lists at the top (next-to-show
// indexes 0): the source's indexes would skip that many of the new set's
// first items. Its show-next marks and save-page options are copied.
//
// Ending the program (the grid's Exit, the Exit command) goes through the
// main program's hook; without one it only logs.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/form.h"
#include "sets/window/set_menu_table.h"
#include "sets/state/set_state.h"

namespace velto {

class BlocksSetfrm;

inline constexpr std::string_view kNewSetsDefault = "NewSetsDefault";

struct SetStartupHooks {
  // Drops dead fetcher clients, unloads the scheduler window and ends the
  // program; does not return when the program ends.
  std::function<void()> ExitProgram;
  void reset() { *this = SetStartupHooks(); }
};
SetStartupHooks& SET_StartupHooks();

// Loads the sets at start (no_sets: "/NOSETS" was given), then refreshes the
// current set window.
void SET_LoadAtStart(bool no_sets);

// The grid of sets to strike out. sets_INOUT holds the section names; on
// true it keeps only those the user left. False: the user chose to exit.
// An empty sets_file means HoardSets.ini; path_replacement ("from|to") is
// applied to the request-file paths read for the figures.
bool SET_StartupSelDlg(std::vector<std::string>& sets_INOUT, const std::string& prompt_tail,
                       const std::string& opt_section, const std::string& opt_key, const std::string& opt_file,
                       const std::string& sets_file, const std::string& path_replacement,
                       const std::string& exit_caption);

// Loads the sets in order, each in a new window whose lists are filled from
// its request files. With skip_first the first set's files go into the
// current window instead. The fetches the sets' pages need are written to
// the request queue together once the last set is in (one fetch batch,
// pages/pg_check.h), unless a batch is open already.
void SET_LoadSetList(const std::vector<std::string>& sets, bool add, bool persist, bool& any_loaded_OUT,
                     bool skip_first);

// Makes a new set window for new_section (source when empty) and makes it the
// current one; see the file comment.
void SET_LoadSetsAndMenus(const std::string& source, const std::string& new_section, bool add, bool persist,
                          const std::string& extra);

// Builds the window's user menus from the tree. Raises 55511 for an entry
// at a level other than 0 or 1 and 55512 for a sixth submenu.
void SET_BuildUserMenus(BlocksSetfrm& win, std::string_view tree = kMnuTreeDef);

// The window at [Main] LeftTop, kept at least half on the screen.
void SET_RestorePos(platform::Form& win);
// The current set window on top of other windows when [Main] AlwaysOnTop is
// on (missing = on).
void SET_ApplyAlwaysOnTop();
void SET_ExitProgram();

// The loaded-at-start set (SetsLdd) whose request-file list holds the file as
// a whole entry (ignoring case).
bool SET_OfReqFile(const std::string& req_file, std::string& section_OUT);

// A new set: the next MaxSetNo, made from NewSetsDefault when [Main]
// UseDflts4NewSet of Hoardix.ini is on, else from `source`; added to SetsLdd.
// Returns the new section.
std::string SET_NewSetFrom(const std::string& source);

// Lets opened saved sets and sets copied from another drive open their
// windows through SET_LoadSetsAndMenus.
void SET_InstallSetOpeners();

}  // namespace velto
