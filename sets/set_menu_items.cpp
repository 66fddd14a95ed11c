// The set window's menu items other than help: the sets, the view options,
// the key definitions, the options dialogs, the grab and save codes and the
// user menus. Each body runs inside the handler frame (set_handlers.cpp),
// which has already stored the item's last-function text.
#include "sets/set_menu_items.h"

#include "common/ui/err_handler.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "common/ui/ctl.h"
#include "common/ui/doac.h"
#include "common/ui/frm.h"
#include "common/ui/mse.h"
#include "dialogs/mb_wrappers.h"
#include "keys/chkky_reg.h"
#include "keys/kdef_dialogs.h"
#include "keys/keys_map.h"
#include "pages/sets_settings.h"
#include "platform/controls/menu.h"
#include "runtime/convert.h"
#include "sets/blockssetfrm.h"
#include "sets/set_caption.h"
#include "sets/set_open_dlg.h"
#include "sets/set_saved.h"
#include "sets/set_status.h"
#include "sets/set_switch.h"

namespace velto {

namespace {

const std::string& MainIniPath() { return PAFN_State().gPAFN_MainIni; }

// A handler whose one step is a call by name with fixed arguments.
SetEntry CallOf(std::string name, std::string args = {}) {
  return [name = std::move(name), args = std::move(args)](BlocksSetfrm& frm, const std::string&) {
    SET_Call(frm, name, args);
  };
}

// Flips the item's check mark and stores the new state under its code in
// [Main] of the main settings; the new state comes back.
bool ToggleAndStore(BlocksSetfrm& frm, const std::string& code) {
  platform::Menu* item = frm.MenuOf(code);
  CTL_ToggleChecked(*item);
  const bool checked = item->Checked();
  INI_PutV("Main", code, IniValue(checked), MainIniPath());
  return checked;
}

// Show Images, Enable Plug Ins, Enable Scripts (redisplay = true), Apply
// changes and Selected Only (stored only).
SetEntry ToggleItem(std::string code, bool redisplay) {
  return [code = std::move(code), redisplay](BlocksSetfrm& frm, const std::string&) {
    ToggleAndStore(frm, code);
    if (redisplay) SET_Call(frm, "LST_DoPageKeyAc", "-redspcur");
  };
}

// Show Info for each Link: the state is stored and shared with the page
// check before the page is shown again with or without the labels.
void ShowLinkInfoItem(BlocksSetfrm& frm) {
  const bool checked = ToggleAndStore(frm, "EFK");
  SET_State().ShowLinkInfo = checked;
  std::string state;
  const BlocksSetfrm* cur = SET_CurrentWin();
  const platform::Menu* item = (cur != nullptr ? cur : &frm)->MenuOf("EFK");
  if (SET_MenuCalls().MnuCheckText) {
    state = SET_MenuCalls().MnuCheckText(*item);
  } else {
    SET_NotAvailable("OPT_MnuCheckText");
  }
  SET_Call(frm, "LST_DoPageKeyAc",
           "-redsplnk|New options -" + state + "|Started. New options -" + state);
}

// Check which Links available now: the check, then the labels shown (turned
// on first when they were off).
void CheckLinksItem(BlocksSetfrm& frm) {
  SET_Call(frm, "LST_DoPageKeyAc", "-chklnk||Started. Looking for cached version for each link.");
  if (SET_State().ShowLinkInfo) {
    SET_Call(frm, "LST_DoPageKeyAc", "-redsplnk|Done. Check for available Links.|");
  } else {
    frm.RunHandler("fMnu_EFK_Click");
  }
}

// Open Saved Set: into a new set when this one holds items, else into it.
void OpenSavedSetItem(BlocksSetfrm& frm) {
  const bool has_items = frm.pUbndLst(-1) > 0;
  std::string path;
  const auto& choose = SET_MenuCalls().OpenSavedSetDlg;
  if (!choose || !choose(path)) return;
  SET_Call(frm, "SET_LoadSavedSet", path + "|" + (has_items ? "True" : "False"));
}

// Close Set: the scheduler closes the set on its next tick.
void CloseSetItem(BlocksSetfrm& frm) {
  DoAcHost* main = SET_Hooks().MainTmrHost();
  if (main == nullptr) {
    SET_NotAvailable("scheduler window (closing a set)");
    return;
  }
  DOAC_QueueSoon(*main, std::to_string(kSetMtAcCloseSet) + "|" + frm.dSetSecName, false);
}

// Cycle sets: the loaded window after the current one, the first after the
// last.
void CycleSetsItem() {
  L_ListO forms;
  FRM_FindByTag(std::string(kSetWinKind), forms);
  const std::int32_t last = L_UbndO(forms, 0);
  if (last == 1) {
    MB_MsgOK("Only one set loaded.");
    return;
  }
  const BlocksSetfrm* cur = SET_CurrentWin();
  const std::string current_tag = cur != nullptr ? cur->Tag() : std::string();
  bool passed = false;
  for (int walk = 0; walk < 2; ++walk) {
    for (std::int32_t i = 1; i <= last; ++i) {
      auto* win = dynamic_cast<BlocksSetfrm*>(L_GetO(forms, i).get());
      if (win == nullptr) continue;
      if (win->Tag() == current_tag) {
        passed = true;
      } else if (passed) {
        SET_SwitchWindow(*win);
        return;
      }
    }
  }
}

// Show Set Name: the check mark, its setting and the caption that follows it.
void ShowSetNameItem(BlocksSetfrm& frm) {
  ToggleAndStore(frm, "ET");
  bool changed = false;
  SET_Caption(frm, frm.dSetSecName, changed);
  if (changed) SET_Call(frm, "LST_LayoutCounters");
}

// Define Keys: the key map is built again once a definition was saved.
void DefineKeysItem(BlocksSetfrm& frm) {
  const auto& define = SET_MenuCalls().DefineKey;
  if (!define || !define(frm)) return;
  ErrTrap t("fMnu_EID_Click", &frm);
  t([&] {
    SET_Call(frm, "SET_ShowStatusInfo",
             "Loading Keys. This will take some time." + gCR() + "You can use other applications but " +
                 "Velto keys and menus will not be available until this process is complete.");
  });
  t([&] { SET_Call(frm, "KEYS_BuildMap"); });
  // The status window goes even when the build failed.
  t([&] { SET_Call(frm, "MSE_HideInfoMsg"); });
}

// A user-menu item: the code in chunk 1 of its Tag, run forced.
SetEntry UserItem(std::string array, bool refresh_checks) {
  return [array = std::move(array), refresh_checks](BlocksSetfrm& frm, const std::string& args) {
    const auto index = static_cast<std::int32_t>(runtime::Val(args));
    const std::string code = CHUNK_Get(1, frm.ControlByName(array, index).Tag());
    if (!code.empty()) frm.DoMnuKeys(code, "-1", true);
    if (refresh_checks) SET_Call(frm, "SetUserMnuChecks");
  };
}

}  // namespace

void SetMenuCalls::reset() {
  OpenSavedSetDlg = [](std::string& path) { return SET_OpenSavedSetDlg(path); };
  DefineKey = [](BlocksSetfrm& frm) { return KDEF_DefineKey(frm, 0); };
  ShowErrLog = [](std::string& text) {
    const std::string screens = SET_Hooks().ScreensIni ? SET_Hooks().ScreensIni() : std::string();
    return ERR_ShowLog("ErrLog", "ErrLog", screens, MainIniPath(), "", text);
  };
  // The options library installs the state text of check-mark items.
  MnuCheckText = nullptr;
}

SetMenuCalls& SET_MenuCalls() {
  static SetMenuCalls calls = [] {
    SetMenuCalls c;
    c.reset();
    return c;
  }();
  return calls;
}

void SET_AddMenuItemEntries(std::map<std::string, SetEntry>& entries) {
  // Set items.
  entries["fMnu_EE_Click"] = [](BlocksSetfrm& frm, const std::string&) { OpenSavedSetItem(frm); };
  entries["fMnu_C_Click"] = [](BlocksSetfrm& frm, const std::string&) { CloseSetItem(frm); };
  entries["fMnu_EIL_Click"] = [](BlocksSetfrm&, const std::string&) { CycleSetsItem(); };
  entries["fMnu_ET_Click"] = [](BlocksSetfrm& frm, const std::string&) { ShowSetNameItem(frm); };
  // View options.
  entries["fMnu_EM_Click"] = ToggleItem("EM", true);
  entries["fMnu_EN_Click"] = ToggleItem("EN", true);
  entries["fMnu_EP_Click"] = ToggleItem("EP", true);
  entries["fMnu_EY_Click"] = ToggleItem("EY", false);
  entries["fMnu_ES_Click"] = ToggleItem("ES", false);
  entries["fMnu_EL_Click"] = [](BlocksSetfrm& frm, const std::string&) { SET_Call(frm, "OPT_LnkFltrDlg"); };
  entries["fMnu_EFK_Click"] = [](BlocksSetfrm& frm, const std::string&) { ShowLinkInfoItem(frm); };
  entries["fMnu_EFL_Click"] = [](BlocksSetfrm& frm, const std::string&) { CheckLinksItem(frm); };
  // Key definitions.
  entries["fMnu_EID_Click"] = [](BlocksSetfrm& frm, const std::string&) { DefineKeysItem(frm); };
  entries["fMnu_EOXXD_Click"] = [](BlocksSetfrm& frm, const std::string&) { frm.RunHandler("fMnu_EID_Click"); };
  // Options dialogs; the save-page options are those of the set that
  // receives saved pages ("==").
  entries["fMnu_EOXXV_Click"] = CallOf("OPT_SavePgDlg", "==");
  entries["fMnu_EOxx7_Click"] = CallOf("OPT_GrabOptsDlg");
  entries["fMnu_EOXXG_Click"] = CallOf("OPT_CacheDirDlg");
  entries["fMnu_EOXXF_Click"] = CallOf("OPT_PgFetchDlg");
  entries["fMnu_EOXXW_Click"] = CallOf("OPT_ViewDlg");
  entries["fMnu_EOXXI_Click"] = CallOf("IESETUP_Dlg");
  entries["fMnu_EOXXT_Click"] = CallOf("OPT_ListShowDlg");
  entries["fMnu_EOXXL_Click"] = CallOf("OPT_NewSetDfltDlg");
  entries["fMnu_EIO_Click"] = CallOf("OPT_GeneralDlg");
  // Grab, save and the browser window: the key request channel runs the
  // code now for the browser window in front. Save Page As asks for "EK1".
  entries["fMnu_EZ_Click"] = CallOf("CHKKY_ReqAction", "EZ");
  entries["fMnu_EK_Click"] = CallOf("CHKKY_ReqAction", "EK");
  entries["fMnu_EG_Click"] = CallOf("CHKKY_ReqAction", "EK1");
  entries["fMnu_BN_Click"] = CallOf("CHKKY_ReqAction", "BN");
  entries["fMnu_BY_Click"] = CallOf("CHKKY_ReqAction", "BY");
  // User menus.
  entries["fMnu_z__Click"] = UserItem("fMnu_z_", true);
  for (int n = 1; n <= 5; ++n) {
    const std::string array = "fMnu_zz" + std::to_string(n) + "_";
    entries[array + "_Click"] = UserItem(array, false);
  }

  // The calls these bodies make that this library reaches itself.
  entries["CHKKY_ReqAction"] = [](BlocksSetfrm&, const std::string& code) {
    CHKKY_ReqAction(code, true, "", "", false);
  };
  entries["SET_LoadSavedSet"] = [](BlocksSetfrm&, const std::string& args) {
    const std::size_t bar = args.rfind('|');
    SET_LoadSavedSet(args.substr(0, bar), bar != std::string::npos && args.substr(bar + 1) == "True");
  };
  entries["SET_ShowStatusInfo"] = [](BlocksSetfrm&, const std::string& text) { SET_ShowStatusInfo(text); };
  entries["KEYS_BuildMap"] = [](BlocksSetfrm&, const std::string&) { KEYS_BuildMap(); };
  entries["MSE_HideInfoMsg"] = [](BlocksSetfrm&, const std::string&) { MSE_HideInfoMsg(); };
}

}  // namespace velto
