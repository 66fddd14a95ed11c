// The sets settings file HoardSets.ini and the program-wide state that
// mirrors it.
//
// Every set of pages is one section of HoardSets.ini in the param folder,
// named by the decimal text of the set's number (1, 2, 3 ...); its set
// window's `dSetSecName` names it. [Main] holds the sets to load at start
// (SetsLdd), the last set number given (MaxSetNo), the set that receives
// saved pages (SetSecName_Save) and the working copies of some dialogs. A set
// section holds the set's last request number (MaxReqNo), its request files
// (SrcPAFNs4Hoardix, oldest first), its user name (UserName4Set), the
// next-to-show indexes of its lists (DisplayInx, Blue|Amber|Green|Red|Purple),
// its show-next marks (CDSSelInx), its saved set file (Pafn) and its
// save-page defaults.
//
// Every access goes through the INI layer, whose writes are locked and
// atomic; a read-change-write of one entry (a counter, a list) holds the lock
// of the file's folder for the whole change, so two programs never interleave.
//
// The menu check marks EM, EN, EP, EY, ET, ES, EFK, EL are not kept per set:
// they are Boolean keys of [Main] of the main settings file Hoardix.ini.
#pragma once

#include <cstdint>
#include <string>

#include "common/core/llist.h"
#include "common/core/showflags.h"
#include "common/ini/ini.h"
#include "pages/set_win.h"

namespace velto {

inline constexpr std::string_view kSetsMain = "Main";
inline constexpr std::string_view kSetsIniName = "HoardSets.ini";

// The sets' program-wide values: what HoardSets.ini says and the values
// that mirror it, and what the page engine and the set windows share: the
// current set window, the shared colour list and "Show Info for each Link".
// Each has its one home here; the set windows' own working values (the last
// code run, the last position written, the Tags given) are SETW_State()
// (sets/state/set_state.h).
struct SetsState {
  // HoardSets.ini (the start-up paths set it; empty: param\HoardSets.ini of
  // the data folder).
  std::string HoardSetsIni;
  // Sections of the loaded sets in load order, from 1; never filled = no
  // set loaded yet.
  L_ListS LoadedSetList;
  // The set window shown now (at most one is visible): a loaded window's
  // view, cleared when that view goes.
  SetWin* CurrentSetWin = nullptr;
  // The section of the set that receives saved pages.
  std::string SaveSetSecName;
  // The shared colour list the list dialogs and summaries work in: a copy of
  // one colour list of a set window (pSetgColrList).
  L_ListS gColrList;
  // The check mark of "Show Info for each Link" (EFK).
  bool ShowLinkInfo = false;
  void reset() { *this = SetsState(); }
};
SetsState& SET_State();

// The path of HoardSets.ini.
std::string SET_SetsIni();

// Writes DisplayInx of the window's section: its next-to-show indexes of
// Blue, Amber, Green, Red and Purple joined by "|".
void SET_PersistState(SetWin& win);
// Writes CDSSelInx of the window's section: the window's marked colours.
void SET_PersistCDSSelInx(SetWin& win);
// Sets the menu check marks fMnu_EM, EN, EP, EY, ET, ES, EFK, EL from the
// Boolean keys of that name of the section and file (a missing key goes
// through `missing`, by default the INI layer's current missing-entry mode);
// EFK is copied into ShowLinkInfo.
void SET_LoadMenuChecks(SetWin& win, const std::string& section, const std::string& ini,
                        INI_MissingMode missing = INI_MissingMode::kCurrent);
// EN, EP and EM of the show flags from the window's menu check marks (the
// other flags are left as they are).
void SET_GetShowFlags(SetWin& win, ShowFlags& flags_OUT);
// The user's name of the set, or (generated_OUT true) SET_DfltName.
std::string SET_DisplayName(const std::string& section, bool& generated_OUT);
// The section itself before any set was loaded; else its 1-based place in
// LoadedSetList (ignoring case, 0 when absent), "/" and the number of sets.
std::string SET_DfltName(const std::string& section);
// The first loaded set window whose dSetSecName equals the section exactly;
// false (win_OUT untouched) when none.
bool SET_FindWin(const std::string& section, SetWin*& win_OUT);

}  // namespace velto
