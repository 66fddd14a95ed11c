/*
 * Holds what the set window's handlers share: the replaceable hooks, the table of entries by name
 * and the search for the current set window. A menu handler reaches its body through SET_Call, and
 * bodies call further steps by name the same way, so replacing one entry changes it for every
 * caller using that name. Hooks and entries are built from defaults on first use.
 */
#include "sets/set_state.h"

#include <cstdio>

#include "runtime/module_state.h"
#include "pages/sets_settings.h"
#include "sets/blockssetfrm.h"
#include "sets/grab_url.h"
#include "sets/sav_forms.h"
#include "sets/set_caption.h"
#include "sets/set_checkmarks.h"
#include "sets/set_counters.h"
#include "sets/set_dialog.h"
#include "sets/set_dupes.h"
#include "sets/set_menu_items.h"
#include "sets/set_saved_dlg.h"
#include "sets/lst_index.h"
#include "sets/lst_open.h"
#include "sets/lst_listdlg.h"
#include "sets/lst_pagekeys.h"
#include "sets/lst_show.h"
#include "sets/set_shownext.h"
#include "sets/set_startup.h"

namespace velto {

namespace {

// These defaults work without a main program: with no scheduler window, items such as Close Set
// report that they are not available. The last-function hooks fetch SETW_State at each call
// instead of keeping a reference to it.
SetHookSet DefaultHooks() {
  SetHookSet h;
  h.DebugMode = [] { return false; };
  h.TrapActionErrors = [] { return true; };
  h.GetLastFnCode = [] { return SETW_State().LastFnCode; };
  h.SetLastFnCode = [](const std::string& code) { SETW_State().LastFnCode = code; };
  h.MainTmrHost = []() -> DoAcHost* { return nullptr; };
  h.StartupRunning = [] { return false; };
  h.LoadFaster = [] { SET_NotAvailable("start-up (faster loads)"); };
  h.ScreensIni = [] { return std::string(); };
  h.ShowNext = [](BlocksSetfrm& frm, std::int16_t colour, bool new_win) { return LST_ShowNext(frm, colour, new_win); };
  return h;
}

// Handler bodies that do nothing beyond the frame: menu heads and
// separators, which the dispatcher still runs as parents of their items.
std::map<std::string, SetEntry> DefaultEntries() {
  std::map<std::string, SetEntry> m;
  // Without an entry, even an empty one, SET_Call would report these names as not available.
  for (const char* name : {"fMnu_HoardixMenu_Click", "fMnu_B_Click", "fMnu_EF_Click", "fMnu_E_4_Click",
                           "fMnu_E_5_Click", "fMnu_EOXXS_Click"}) {
    m[name] = [](BlocksSetfrm&, const std::string&) {};
  }
  SET_AddCounterEntries(m);
  SET_AddCaptionEntries(m);
  SET_AddShowNextEntries(m);
  SET_AddCheckMarkEntries(m);
  SET_AddListOpEntries(m);
  SET_AddSetsDialogEntries(m);
  SET_AddSavedSetDialogEntries(m);
  SET_AddIndexEntries(m);
  SET_AddShowEntries(m);
  SET_AddOpenSelectedEntries(m);
  SET_AddListDlgEntries(m);
  SET_AddStartupEntries(m);
  SET_AddGrabUrlEntries(m);
  SET_AddPageKeyEntries(m);
  // The menu and help groups assign by key, so they replace anything an earlier group registered
  // under the same name.
  SET_AddMenuItemEntries(m);
  SET_AddHelpItemEntries(m);
  SET_AddFormDataEntries(m);
  return m;
}

}  // namespace

SetHookSet& SET_Hooks() {
  static SetHookSet hooks = DefaultHooks();
  return hooks;
}

SetState& SETW_State() { return runtime::ModuleState<SetState>(); }

// Null when no set is current or its window is no longer loaded; callers need a fallback, as
// ShowLinkInfoItem has with its own form.
BlocksSetfrm* SET_CurrentWin() {
  // Only a loaded set window's view counts; the pointer itself is compared,
  // never followed, so a window gone since is simply not found.
  const SetWin* current = SET_State().CurrentSetWin;
  if (current == nullptr) return nullptr;
  for (platform::Form& f : platform::Forms()) {
    auto* frm = dynamic_cast<BlocksSetfrm*>(&f);
    if (frm != nullptr && frm->IsLoaded() && &frm->View() == current) return frm;
  }
  return nullptr;
}

// Keeps only the view's address, not a share of the window, so this does not keep the window
// alive. A null frm clears the current set.
void SET_SetCurrentWin(const std::shared_ptr<BlocksSetfrm>& frm) {
  SET_State().CurrentSetWin = frm ? &frm->View() : nullptr;
}

std::map<std::string, SetEntry>& SET_Entries() {
  static std::map<std::string, SetEntry> entries = DefaultEntries();
  return entries;
}

void SET_ResetEntries() { SET_Entries() = DefaultEntries(); }

void SET_NotAvailable(const std::string& what) {
  // insert reports false for a text already in the set, so each one is logged once however often
  // it is met.
  if (!SETW_State().reported.insert(what).second) return;
  std::fprintf(stderr, "velto: %s: not available yet\n", what.c_str());
}

// All arguments travel in one string, and the entry splits it itself, as KEYS_HelpScreen does with
// "0|True|False".
void SET_Call(BlocksSetfrm& frm, const std::string& name, const std::string& args) {
  auto& entries = SET_Entries();
  auto it = entries.find(name);
  // An empty function counts as missing, since calling it would throw.
  if (it == entries.end() || !it->second) {
    SET_NotAvailable(name);
    return;
  }
  auto entry = it->second;  // an entry may replace itself
  entry(frm, args);
}

void SET_ResetForTest() {
  SETW_State().reset();
  SET_Hooks() = DefaultHooks();
  SET_ResetEntries();
  SET_MenuCalls().reset();
}

}  // namespace velto
