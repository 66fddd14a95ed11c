// The set engine's program-wide values and its seams.
//
// The set windows live in this library; the scheduler window, the start-up
// switches and the program above (options dialogs, About, tips ...) do not.
// The window reaches them through typed doors, so a misspelt call fails to
// build:
//  - SET_Hooks(): the few values and windows of the main program (debug mode,
//    the error-trap switch, the last function used, the scheduler window).
//    Velto installs them at start; the defaults work without a program.
//  - SET_Host() (set_host.h): the calls upward into the options library and
//    Velto itself.
//  - SET_Ops(): the operations one part of the set window runs in another
//    (counters, check marks, show-next, page keys, help, the browser ...)
//    and the menu handlers' bodies, each a typed member whose default is the
//    operation itself. Tests put recorders in their place.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "common/core/llist.h"
#include "common/system/timeout.h"
#include "common/ui/doac.h"

namespace velto {

class BlocksSetfrm;
// A menu item's Click handler body (set_menu_handlers.h, named by the menu
// table set_menu_table.h).
using MnuHandler = void (*)(BlocksSetfrm& win, std::int16_t index);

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
// The hooks; on first use the defaults of sets/menus/set_defaults.h.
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
  // Names already reported as not available.
  std::set<std::string> reported;
  void reset() { *this = SetState(); }
};
SetState& SETW_State();

// The operations one part of the set window runs in another. Each member
// defaults to the operation itself (sets/menus/set_defaults.h, where
// SET_ResetForTest puts the defaults back).
struct SetOps {
  // Counters: the layout, the counts of up to five lists (-1 names none),
  // a counter's width for its caption, a counter's caption (only_if_longer:
  // changed only when the text grew), the window's caption for the section.
  std::function<void(BlocksSetfrm& win)> LST_LayoutCounters;
  std::function<void(BlocksSetfrm& win, std::int16_t c1, std::int16_t c2, std::int16_t c3, std::int16_t c4,
                     std::int16_t c5)>
      pSetCnt;
  std::function<void(BlocksSetfrm& win, std::int16_t index)> LST_CntLabel;
  std::function<void(BlocksSetfrm& win, std::int16_t colour, bool only_if_longer)> LST_CntCaption;
  std::function<void(BlocksSetfrm& win, const std::string& section)> SET_Caption;
  // Check marks: the user menus' marks, and the eight view items' marks of a
  // new window from the section of the settings file.
  std::function<void(BlocksSetfrm& win)> SetUserMnuChecks;
  std::function<void(BlocksSetfrm& win, const std::string& section, const std::string& file)> SET_LoadMenuChecks;
  // Show Next: the chosen colour's next item, the chosen colour's list, the
  // F8 colour switched on.
  std::function<void(BlocksSetfrm& win, bool new_win)> ShowNextSelected;
  std::function<void(BlocksSetfrm& win)> ListSelectedColour;
  std::function<void(BlocksSetfrm& win)> SwitchF8Colour;
  // Page keys: a page key's action (status: the status text's own two
  // chunks, empty for none) and the link keys of the window's lists.
  std::function<void(const std::string& code, const std::string& status)> LST_DoPageKeyAc;
  std::function<void(BlocksSetfrm& win, const std::string& code)> LST_DoPageKeyAcK;
  // Open Selected: the chosen items of a list in a program ("" the default,
  // "FireFox" the other browser); selection: the chosen positions as "|" list.
  std::function<void(BlocksSetfrm& win, const std::string& program, std::int16_t colour, const std::string& selection)>
      LST_OpenSelected;
  // Display copies of a cached page and its frames with the show switches.
  std::function<void(const std::string& file, std::int32_t page, const std::string& cache_dir, bool en, bool ep,
                     bool em, bool apply, bool link_info)>
      PG_PrepShowCopies;
  // The set for saved pages, the form data of the page in front, a grab or
  // save code run now for the browser window in front.
  std::function<void(const std::string& section)> SETS_SetSaveSet;
  std::function<void()> SAV_LoadFormData;
  std::function<void(const std::string& code)> CHKKY_ReqAction;
  // Help: a whole page, a function code's topic, the last help again, a
  // screen's key table (with "Define &Key", with "List By F&unction"), the
  // blank browser before a help page.
  std::function<void(const std::string& page)> HLP_ShowTopic;
  std::function<void(const std::string& code)> HLP_ShowFnHelp;
  std::function<void()> HLP_ShowAgain;
  std::function<void(BlocksSetfrm& win, std::int32_t screen, bool define_key, bool by_function)> KEYS_HelpScreen;
  std::function<void()> IE_StartQuitBlank;
  // The browser: a page in the window in use or in a new one, a link's
  // source page, a page's last fetch error.
  std::function<void(const std::string& url)> IE_OpenURLInWindow;
  std::function<void(const std::string& url)> IE_OpenURL;
  std::function<void(bool new_win, const std::string& item)> LST_ShowLinkSource;
  std::function<void(std::int32_t page)> UAU_ShowLastErr;
  // Menu items' work: the status window and the key map, a saved set loaded
  // (into a new set when has_items), the sets: switched to, closed, their
  // index page, the sets dialog, the always-on-top setting applied.
  std::function<void(const std::string& text)> SET_ShowStatusInfo;
  std::function<void()> KEYS_BuildMap;
  std::function<void()> MSE_HideInfoMsg;
  std::function<void(const std::string& path, bool has_items)> SET_LoadSavedSet;
  std::function<void(BlocksSetfrm& win)> SET_SwitchWindow;
  std::function<void(const std::string& section)> SET_Close;
  std::function<void(BlocksSetfrm& win)> SET_IndexPage;
  std::function<void()> SET_SetsMenuAc;
  std::function<void()> SET_ApplyAlwaysOnTop;
  // Runs a menu handler's body inside its frame (RunHandler).
  std::function<void(BlocksSetfrm& win, MnuHandler handler, std::int16_t index)> RunMenuBody;
  // The list store's work the window's own procedures run: the pages of a
  // list item (LST_ItemPages, which also takes its link out of its request
  // file) and the duplicate walk of one colour list (LST_DeleteDupes).
  std::function<void(const std::string& item, L_ListL& pages)> LST_ItemPages;
  std::function<void(BlocksSetfrm& win, std::int16_t colour, std::int32_t& count_INOUT, bool all_sets,
                     double& progress_INOUT, std::int32_t report_no)>
      LST_DeleteDupes;
  // Grabs one URL into the current set (GRAB_URL): the page keys of the
  // lists grab a numbered link through it.
  std::function<void(const std::string& url, const std::string& comment)> GRAB_URL;
};
// The operations; on first use the defaults, each member the operation
// itself. The tables are filled in the room that sees all the others
// (sets/menus/set_defaults.cpp), so this one knows none of them.
SetOps& SET_Ops();

// Logs "<what>: not available yet" the first time in this run.
void SET_NotAvailable(const std::string& what);

}  // namespace velto
