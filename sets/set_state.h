// The set engine's program-wide values and its seam to the main program.
//
// The set windows live in this library; the scheduler window, the start-up
// switches and the operations that later parts of the set engine bring
// (counters layout, list dialogs, show-next, page keys, menu items ...) do
// not. The window reaches all of them through two doors:
//  - SET_Hooks(): the few values and windows of the main program (debug mode,
//    the error-trap switch, the last function used, the scheduler window).
//    Velto installs them at start; the defaults work without a program.
//  - SET_Entries(): operations and menu-handler bodies by name
//    ("fMnu_EZ_Click", "LST_LayoutCounters", "ShowNextSelected" ...). A name
//    with no entry logs "<name>: not available yet" once per run and does
//    nothing, so a step whose part is not built yet is visible in the log
//    and never faked. Tests put recording entries in.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "common/core/llist.h"
#include "common/system/timeout.h"
#include "common/ui/doac.h"

namespace velto {

class BlocksSetfrm;

// Colour numbers of the lists (ColourInx); 4 is the sets counter.
inline constexpr std::int16_t kColBlue = 0;
inline constexpr std::int16_t kColRed = 1;
inline constexpr std::int16_t kColAmber = 2;
inline constexpr std::int16_t kColGreen = 3;
inline constexpr std::int16_t kColSets = 4;
inline constexpr std::int16_t kColPurple = 5;

// Actions of the scheduler window the set windows ask for.
inline constexpr std::int32_t kSetMtAcSets = 1;
inline constexpr std::int32_t kSetMtAcCloseSet = 2;
inline constexpr std::int32_t kSetMtAcStatusText = 4;
inline constexpr std::int32_t kSetMtAcDrag = 8;
inline constexpr std::int32_t kSetMtAcCloseStatus = 9;

struct SetHookSet {
  // Debug mode of this run and the switch that traps errors of set-window
  // actions (off in debug mode).
  std::function<bool()> DebugMode;
  std::function<bool()> TrapActionErrors;
  // The code of the last function the user ran.
  std::function<std::string()> GetLastFnCode;
  std::function<void(const std::string& code)> SetLastFnCode;
  // The scheduler window; nullptr while there is none.
  std::function<DoAcHost*()> MainTmrHost;
  // True while the program is still starting up (loading its sets).
  std::function<bool()> StartupRunning;
  // Asks the start-up to load the rest of the sets without page checks.
  std::function<void()> LoadFaster;
  // The screens definitions file (options controls of dialogs); empty: none.
  std::function<std::string()> ScreensIni;
  // Shows the next item of a colour list in the browser (LST_ShowNext);
  // true when an item was shown. Empty: not available yet.
  std::function<bool(BlocksSetfrm& frm, std::int16_t colour, bool new_win)> ShowNext;
  // The running total of links requested (gTotalLinks); empty: none shown.
  std::function<double()> LinksRequested;
};
SetHookSet& SET_Hooks();

// The set windows' own working values: what the windows of this process
// did last (the code run, the position written, the Tags given) and what they
// show. The values the sets settings file HoardSets.ini keeps, and those the
// page engine shares with the windows (the current set window, the shared
// colour list, "Show Info for each Link"), have their one home in SET_State()
// (pages/sets_settings.h); SET_CurrentWin() below reads the current window
// from there.
struct SetState {
  // The code last run through a set window's pDoAcFromTmr and the time-out
  // during which the grab and save dispatch skips it.
  std::string LastKeyCode;
  TO_Rec KeyDelay;
  // The full code list a set window's action -3 leaves for the key screens.
  std::string AllCodesText;
  // The set window's "<Left>|<Top>" as last saved.
  std::string LastLeftTop;
  // Last function used when no program installed its own (tests, tools).
  std::string LastFnCode;
  // Set windows made in this process: the third chunk of their Tags, so two
  // windows made in one clock tick never share a Tag.
  std::int64_t TagSequence = 0;
  // Show the three buttons below the counters ([Main] "Showbu", read by the
  // start-up and the view options).
  bool Showbu = false;
  // [Main] "Short SaveToSet Ind", read at the first caption of the run:
  // -1 not read yet, else 0 or 1.
  std::int32_t ShortSaveIndCache = -1;
  // HoldResults: set while a list dialog is open, so the scheduler takes no
  // fetch results into the lists under it.
  bool HoldResults = false;
  // The scheduler window's own caption while a dialog's name stands in it
  // (none while it carries its own).
  std::optional<std::string> MainCaptionBeforeDialog;
  // Entry names already reported as not available.
  std::set<std::string> reported;
  void reset() { *this = SetState(); }
};
SetState& SETW_State();

// The current set window: the window behind SET_State().CurrentSetWin while
// it is loaded, else nullptr.
BlocksSetfrm* SET_CurrentWin();
void SET_SetCurrentWin(const std::shared_ptr<BlocksSetfrm>& frm);

// An operation or handler body reached by name: (the set window, the
// arguments as one "|" text).
using SetEntry = std::function<void(BlocksSetfrm& frm, const std::string& args)>;
std::map<std::string, SetEntry>& SET_Entries();
// Back to the built-in entries (the handler bodies that do nothing beyond
// the frame).
void SET_ResetEntries();
// Runs the entry of the name, or logs that it is not available yet.
void SET_Call(BlocksSetfrm& frm, const std::string& name, const std::string& args = {});
// Logs "<what>: not available yet" the first time in this run.
void SET_NotAvailable(const std::string& what);

// Test reset of the state, the hooks and the entries.
void SET_ResetForTest();

}  // namespace velto
