/*
 * Fills two tables of callables, hooks and operations, through which the set windows' code reaches
 * the rest of the program. Most operations are thin lambdas that supply arguments their callers
 * never choose, reorder others and drop results the callers don't need. SET_Hooks and SET_Ops each
 * keep one table for the life of the program and hand it out by reference, so a member assigned
 * there takes effect for later calls everywhere. The reset functions write fresh defaults over
 * those same objects.
 */
#include "sets/menus/set_defaults.h"

#include "browse/chkky_keys.h"
#include "browse/hlp_pages.h"
#include "common/ui/mse.h"
#include "keys/chkky_reg.h"
#include "keys/keys_help.h"
#include "keys/keys_map.h"
#include "pages/pg_show.h"
#include "pages/pg_showcopy.h"
#include "pages/sets_settings.h"
#include "pages/uau_lasterr.h"
#include "sets/window/blockssetfrm.h"
#include "sets/grab/grab_url.h"
#include "sets/lists/lst_index.h"
#include "sets/lists/lst_open.h"
#include "sets/lists/lst_pagekeys.h"
#include "sets/lists/lst_show.h"
#include "sets/saving/sav_forms.h"
#include "sets/store/set_delete.h"
#include "sets/store/set_dupes.h"
#include "sets/window/set_caption.h"
#include "sets/window/set_checkmarks.h"
#include "sets/startup/set_close.h"
#include "sets/window/set_counters.h"
#include "sets/menus/set_dialog.h"
#include "sets/state/set_host.h"
#include "sets/menus/set_menu_items.h"
#include "sets/saved/set_saved.h"
#include "sets/window/set_saveset.h"
#include "sets/window/set_shownext.h"
#include "sets/startup/set_startup.h"
#include "sets/window/set_status.h"
#include "sets/startup/set_switch.h"

namespace velto {

SetHookSet SET_DefaultHooks() {
  SetHookSet h;
  h.DebugMode = [] { return false; };
  h.TrapActionErrors = [] { return true; };
  h.GetLastFnCode = [] { return SETW_State().LastFnCode; };
  h.SetLastFnCode = [](const std::string& code) { SETW_State().LastFnCode = code; };
  // Null stands for "no scheduler", so callers must test it: the close-set and help items then
  // report through SET_NotAvailable, while fMnu_EIS_Click queues nothing.
  h.MainTmrHost = []() -> DoAcHost* { return nullptr; };
  h.StartupRunning = [] { return false; };
  h.LoadFaster = [] { SET_NotAvailable("start-up (faster loads)"); };
  h.ScreensIni = [] { return std::string(); };
  // new_win is a by-value copy here, though LST_ShowNext takes it by reference; a change made
  // there is lost and only the bool result reaches the caller.
  h.ShowNext = [](BlocksSetfrm& frm, std::int16_t colour, bool new_win) { return LST_ShowNext(frm, colour, new_win); };
  return h;
}

namespace {

// The scheduler window as the owner of help windows.
platform::Form* MainForm() { return dynamic_cast<platform::Form*>(SET_Hooks().MainTmrHost()); }

}  // namespace

// None of the lambdas captures anything, so a table can be copied or replaced freely; whatever
// they need, such as the current window or a hook, is looked up when the operation runs.
SetOps SET_DefaultOps() {
  SetOps o;
  o.LST_LayoutCounters = [](BlocksSetfrm& win) { LST_LayoutCounters(win); };
  o.pSetCnt = [](BlocksSetfrm& win, std::int16_t c1, std::int16_t c2, std::int16_t c3, std::int16_t c4,
                 std::int16_t c5) { win.pSetCnt(c1, c2, c3, c4, c5); };
  o.LST_CntLabel = [](BlocksSetfrm& win, std::int16_t index) { LST_CntLabel(win, index); };
  o.LST_CntCaption = [](BlocksSetfrm& win, std::int16_t colour, bool only_if_longer) {
    bool changed = false;
    LST_SetCntCaption(win, colour, false, changed, only_if_longer);
  };
  // Drops the changed flag. A caller that must lay out the counters after a new caption, as
  // ShowSetNameItem does, calls SET_Caption directly instead.
  o.SET_Caption = [](BlocksSetfrm& win, const std::string& section) {
    bool changed = false;
    SET_Caption(win, section, changed);
  };
  o.SetUserMnuChecks = [](BlocksSetfrm& win) { SetUserMnuChecks(win); };
  // A window being built asks nothing: a state never stored (a fresh
  // installation stores none until an item is toggled) leaves its item
  // unchecked.
  o.SET_LoadMenuChecks = [](BlocksSetfrm& win, const std::string& section, const std::string& file) {
    SET_LoadMenuChecks(win.View(), section, file, INI_MissingMode::kEmpty);
  };
  o.ShowNextSelected = [](BlocksSetfrm& win, bool new_win) { ShowNextSelected(win, new_win); };
  o.ListSelectedColour = [](BlocksSetfrm& win) { ListSelectedColour(win); };
  o.SwitchF8Colour = [](BlocksSetfrm& win) { SwitchF8Colour(win); };
  o.LST_DoPageKeyAc = [](const std::string& code, const std::string& status) {
    std::string item;
    LST_DoPageKeyAc(code, "", status, item);
  };
  o.LST_DoPageKeyAcK = [](BlocksSetfrm& win, const std::string& code) {
    LST_DoPageKeyAcK(code, win.SetLinkArr(), win.SetLinkSrcArr(), "", "");
  };
  // The last two arguments change places: callers give colour then selection, the function takes
  // selection first.
  o.LST_OpenSelected = [](BlocksSetfrm& win, const std::string& program, std::int16_t colour,
                          const std::string& selection) { LST_OpenSelected(win, program, selection, colour); };
  o.PG_PrepShowCopies = [](const std::string& file, std::int32_t page, const std::string& cache_dir, bool en, bool ep,
                           bool em, bool apply, bool link_info) {
    ShowFlags flags;
    flags.EN = en ? kTrue : kFalse;
    flags.EP = ep ? kTrue : kFalse;
    flags.EM = em ? kTrue : kFalse;
    // Scripts and images are fetched only if they are also enabled, and other content regardless:
    // with ep true and em false, scripts are fetched and images are not.
    flags.FetchScripts = flags.EP;
    flags.FetchImages = flags.EM;
    flags.FetchOther = kTrue;
    PG_PrepShowCopies(file, flags, page, cache_dir, apply, link_info);
  };
  o.SETS_SetSaveSet = [](const std::string& section) { SETS_SetSaveSet(section); };
  // The browser address is read at each call, so the form data belongs to the page current at that
  // moment.
  o.SAV_LoadFormData = [] { SAV_LoadFormData(CHKKY_CurIEHref()); };
  o.CHKKY_ReqAction = [](const std::string& code) { CHKKY_ReqAction(code, true, "", "", false); };
  o.HLP_ShowTopic = [](const std::string& page) {
    BlocksSetfrm* cur = SET_CurrentWin();
    HLP_ShowTopic(cur, cur, page, "");
  };
  // The page comes from the stored last-function code, not from the code argument: "IEContext"
  // stored gives strtinfo.htm, anything else hoardixmenu.htm. Both agree when fMnu_HL_Click calls,
  // since it passes the stored code. The owner form is null while no scheduler is installed.
  o.HLP_ShowFnHelp = [](const std::string& code) {
    HLP_ShowTopic(MainForm(), SET_CurrentWin(), HLP_StartPagePath(), code);
  };
  o.HLP_ShowAgain = [] { HLP_ShowAgain(MainForm(), SET_CurrentWin()); };
  o.KEYS_HelpScreen = [](BlocksSetfrm& win, std::int32_t screen, bool define_key, bool by_function) {
    KEYS_HelpScreen(win, screen, define_key, by_function);
  };
  // The browser Velto drives needs no warm-up before a help page.
  o.IE_StartQuitBlank = [] {};
  // Differs from IE_OpenURL below only in the second argument, false here and true there; the
  // browser reference that comes back is dropped in both.
  o.IE_OpenURLInWindow = [](const std::string& url) {
    web::BrowserRef used;
    IE_OpenURL(url, false, false, used);
  };
  o.IE_OpenURL = [](const std::string& url) {
    web::BrowserRef used;
    IE_OpenURL(url, true, false, used);
  };
  o.LST_ShowLinkSource = [](bool new_win, const std::string& item) {
    web::BrowserRef used;
    LST_ShowLinkSource(item, new_win, used);
  };
  o.UAU_ShowLastErr = [](std::int32_t page) { UAU_ShowLastErr(page); };
  o.SET_ShowStatusInfo = [](const std::string& text) { SET_ShowStatusInfo(text); };
  o.KEYS_BuildMap = [] { KEYS_BuildMap(); };
  o.MSE_HideInfoMsg = [] { MSE_HideInfoMsg(); };
  o.SET_LoadSavedSet = [](const std::string& path, bool has_items) { SET_LoadSavedSet(path, has_items); };
  o.SET_SwitchWindow = [](BlocksSetfrm& win) { SET_SwitchWindow(win); };
  o.SET_Close = [](const std::string& section) { SET_Close(section); };
  o.SET_IndexPage = [](BlocksSetfrm& win) { LST_WriteIndexPage(win, "", true); };
  o.SET_SetsMenuAc = [] { SET_SetsMenuAc(); };
  o.SET_ApplyAlwaysOnTop = [] { SET_ApplyAlwaysOnTop(); };
  o.RunMenuBody = [](BlocksSetfrm& win, MnuHandler handler, std::int16_t index) { handler(win, index); };
  o.LST_ItemPages = [](const std::string& item, L_ListL& pages) { LST_ItemPages(item, pages); };
  // The count and progress references go straight through, so the caller's own variables are
  // updated in place.
  o.LST_DeleteDupes = [](BlocksSetfrm& win, std::int16_t colour, std::int32_t& count_INOUT, bool all_sets,
                         double& progress_INOUT, std::int32_t report_no) {
    LST_DeleteDupes(win, colour, count_INOUT, all_sets, progress_INOUT, report_no);
  };
  o.GRAB_URL = [](const std::string& url, const std::string& comment) { GRAB_URL(url, comment); };
  return o;
}

// The table is built on the first call, which keeps it independent of the order in which other
// files' statics are initialised.
SetHookSet& SET_Hooks() {
  static SetHookSet hooks = SET_DefaultHooks();
  return hooks;
}

SetOps& SET_Ops() {
  static SetOps ops = SET_DefaultOps();
  return ops;
}

// Leaves installed hooks, the host and the menu calls as they are.
void SET_ResetOps() { SET_Ops() = SET_DefaultOps(); }

// Install test doubles after this call, since it overwrites earlier ones. The menu calls' reset
// also clears MnuCheckText, so Show Info for each Link reports it as not available until it is
// installed again.
void SET_ResetForTest() {
  SETW_State().reset();
  SET_Hooks() = SET_DefaultHooks();
  SET_Ops() = SET_DefaultOps();
  SET_InstallHost(nullptr);
  SET_MenuCalls().reset();
}

}  // namespace velto
