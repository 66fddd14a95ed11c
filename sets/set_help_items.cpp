// The Help menu of a set window: the help start page, the help for the last
// function, the last help again, the key tables, the error log and About.
// Before a help page opens, the status text still waiting for the browser's
// status line (the scheduler's action 4) is dropped.
#include "browse/hlp_pages.h"
#include "common/core/err.h"
#include "common/text/chunk.h"
#include "keys/keys_help.h"
#include "runtime/convert.h"
#include "sets/blockssetfrm.h"
#include "sets/set_menu_items.h"

namespace velto {

namespace {

platform::Form* MainForm() { return dynamic_cast<platform::Form*>(SET_Hooks().MainTmrHost()); }

// The steps shared by the help pages: the blank browser and the pending
// status text cancelled.
void BeforeHelpPage(BlocksSetfrm& frm) {
  SET_Call(frm, "IE_StartQuitBlank");
  if (DoAcHost* main = SET_Hooks().MainTmrHost()) {
    DOAC_Cancel(*main, std::to_string(kSetMtAcStatusText));
  } else {
    SET_NotAvailable("scheduler window (cancelling the browser status text)");
  }
}

// Problems: the restart report, the error log, the report sent on when the
// user pressed OK, the counters laid out again.
void ProblemsItem(BlocksSetfrm& frm) {
  SET_Call(frm, "DC_RestartCountMsg");
  std::string text;
  const auto& show_log = SET_MenuCalls().ShowErrLog;
  if (show_log && show_log(text) == 2) SET_Call(frm, "FB_ErrListReport", text);
  SET_Call(frm, "LST_LayoutCounters");
}

}  // namespace

std::string HLP_StartPagePath() {
  const bool from_context = SET_Hooks().GetLastFnCode() == "IEContext";
  return HLP_State().HelpFolder + (from_context ? "strtinfo.htm" : "hoardixmenu.htm");
}

void SET_AddHelpItemEntries(std::map<std::string, SetEntry>& entries) {
  entries["fMnu_HC_Click"] = [](BlocksSetfrm& frm, const std::string&) {
    BeforeHelpPage(frm);
    SET_Call(frm, "HLP_ShowTopic", HLP_StartPagePath());
  };
  // Stores no code, so it keeps pointing at the function before it.
  entries["fMnu_HL_Click"] = [](BlocksSetfrm& frm, const std::string&) {
    BeforeHelpPage(frm);
    SET_Call(frm, "HLP_ShowFnHelp", SET_Hooks().GetLastFnCode());
  };
  entries["fMnu_HM_Click"] = [](BlocksSetfrm& frm, const std::string&) {
    BeforeHelpPage(frm);
    SET_Call(frm, "HLP_ShowAgain");
  };
  // The key tables of the set window (screen 0) and of the browser windows
  // (screen 4), with "Define &Key" and without "List By F&unction".
  entries["fMnu_HK_Click"] = [](BlocksSetfrm& frm, const std::string&) {
    SET_Call(frm, "KEYS_HelpScreen", "0|True|False");
  };
  entries["fMnu_HI_Click"] = [](BlocksSetfrm& frm, const std::string&) {
    SET_Call(frm, "KEYS_HelpScreen", "4|True|False");
  };
  entries["fMnu_HQ_Click"] = [](BlocksSetfrm& frm, const std::string&) { ProblemsItem(frm); };
  entries["fMnu_HA_Click"] = [](BlocksSetfrm& frm, const std::string&) { SET_Call(frm, "ABT_About"); };

  // The calls these bodies make that this library reaches itself. The
  // browser Velto drives needs no warm-up before a help page.
  entries["IE_StartQuitBlank"] = [](BlocksSetfrm&, const std::string&) {};
  entries["HLP_ShowTopic"] = [](BlocksSetfrm&, const std::string& page) {
    BlocksSetfrm* cur = SET_CurrentWin();
    HLP_ShowTopic(cur, cur, page, "");
  };
  entries["HLP_ShowFnHelp"] = [](BlocksSetfrm&, const std::string& code) {
    HLP_ShowTopic(MainForm(), SET_CurrentWin(), HLP_StartPagePath(), code);
  };
  entries["HLP_ShowAgain"] = [](BlocksSetfrm&, const std::string&) { HLP_ShowAgain(MainForm(), SET_CurrentWin()); };
  entries["KEYS_HelpScreen"] = [](BlocksSetfrm& frm, const std::string& args) {
    KEYS_HelpScreen(frm, static_cast<std::int32_t>(runtime::Val(CHUNK_Get(1, args))),
                    IsTrueTxt(CHUNK_Get(2, args)) != kFalse, IsTrueTxt(CHUNK_Get(3, args)) != kFalse);
  };
}

}  // namespace velto
