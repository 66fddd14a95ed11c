// The Help menu of a set window: the help start page, the help for the last
// function, the last help again, the key tables, the error log and About.
// Before a help page opens, the status text still waiting for the browser's
// status line (the scheduler's action 4) is dropped.
#include "browse/hlp_pages.h"
#include "sets/window/blockssetfrm.h"
#include "sets/state/set_host.h"
#include "sets/window/set_menu_handlers.h"
#include "sets/menus/set_menu_items.h"

namespace velto {

namespace {

// The steps shared by the help pages: the blank browser and the pending
// status text cancelled.
void BeforeHelpPage() {
  SET_Ops().IE_StartQuitBlank();
  if (DoAcHost* main = SET_Hooks().MainTmrHost()) {
    DOAC_Cancel(*main, std::to_string(kSetMtAcStatusText));
  } else {
    SET_NotAvailable("scheduler window (cancelling the browser status text)");
  }
}

// Problems: the restart report, the error log, the report sent on when the
// user pressed OK, the counters laid out again.
void ProblemsItem(BlocksSetfrm& frm) {
  SET_Host().RestartCountMsg();
  std::string text;
  const auto& show_log = SET_MenuCalls().ShowErrLog;
  if (show_log && show_log(text) == 2) SET_Host().ErrListReport(text);
  SET_Ops().LST_LayoutCounters(frm);
}

}  // namespace

std::string HLP_StartPagePath() {
  const bool from_context = SET_Hooks().GetLastFnCode() == "IEContext";
  return HLP_State().HelpFolder + (from_context ? "strtinfo.htm" : "hoardixmenu.htm");
}

void fMnu_HC_Click(BlocksSetfrm&, std::int16_t) {
  BeforeHelpPage();
  SET_Ops().HLP_ShowTopic(HLP_StartPagePath());
}

// Stores no code, so it keeps pointing at the function before it.
void fMnu_HL_Click(BlocksSetfrm&, std::int16_t) {
  BeforeHelpPage();
  SET_Ops().HLP_ShowFnHelp(SET_Hooks().GetLastFnCode());
}

void fMnu_HM_Click(BlocksSetfrm&, std::int16_t) {
  BeforeHelpPage();
  SET_Ops().HLP_ShowAgain();
}

// The key tables of the set window (screen 0) and of the browser windows
// (screen 4), with "Define &Key" and without "List By F&unction".
void fMnu_HK_Click(BlocksSetfrm& frm, std::int16_t) { SET_Ops().KEYS_HelpScreen(frm, 0, true, false); }
void fMnu_HI_Click(BlocksSetfrm& frm, std::int16_t) { SET_Ops().KEYS_HelpScreen(frm, 4, true, false); }

void fMnu_HQ_Click(BlocksSetfrm& frm, std::int16_t) { ProblemsItem(frm); }
void fMnu_HA_Click(BlocksSetfrm&, std::int16_t) { SET_Host().About(); }
void fMnu_HT_Click(BlocksSetfrm&, std::int16_t) { SET_Host().ShowTips(); }

}  // namespace velto
