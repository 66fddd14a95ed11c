// The set window's menu items other than help: the sets, the view options,
// the key definitions, the options dialogs, the grab and save codes and the
// user menus. Each body runs inside the handler frame (set_handlers.cpp),
// which has already stored the item's last-function text.
#include "sets/menus/set_menu_items.h"

#include "common/ui/err_handler.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "common/ui/ctl.h"
#include "common/ui/doac.h"
#include "common/ui/frm.h"
#include "dialogs/mb_wrappers.h"
#include "keys/kdef_dialogs.h"
#include "pages/sets_settings.h"
#include "platform/controls/menu.h"
#include "sets/window/blockssetfrm.h"
#include "sets/window/set_caption.h"
#include "sets/state/set_host.h"
#include "sets/window/set_menu_handlers.h"
#include "sets/startup/set_open_dlg.h"
#include "sets/startup/set_switch.h"

namespace velto {

namespace {

const std::string& MainIniPath() { return PAFN_State().gPAFN_MainIni; }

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
void ToggleItem(BlocksSetfrm& frm, const std::string& code, bool redisplay) {
  ToggleAndStore(frm, code);
  if (redisplay) SET_Ops().LST_DoPageKeyAc("-redspcur", "");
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
  SET_Ops().LST_DoPageKeyAc("-redsplnk", "New options -" + state + "|Started. New options -" + state);
}

// Check which Links available now: the check, then the labels shown (turned
// on first when they were off).
void CheckLinksItem(BlocksSetfrm& frm) {
  SET_Ops().LST_DoPageKeyAc("-chklnk", "|Started. Looking for cached version for each link.");
  if (SET_State().ShowLinkInfo) {
    SET_Ops().LST_DoPageKeyAc("-redsplnk", "Done. Check for available Links.|");
  } else {
    frm.RunHandler(fMnu_EFK_Click);
  }
}

// Open Saved Set: into a new set when this one holds items, else into it.
void OpenSavedSetItem(BlocksSetfrm& frm) {
  const bool has_items = frm.pUbndLst(-1) > 0;
  std::string path;
  const auto& choose = SET_MenuCalls().OpenSavedSetDlg;
  if (!choose || !choose(path)) return;
  SET_Ops().SET_LoadSavedSet(path, has_items);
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
  if (changed) SET_Ops().LST_LayoutCounters(frm);
}

// Define Keys: the key map is built again once a definition was saved.
void DefineKeysItem(BlocksSetfrm& frm) {
  const auto& define = SET_MenuCalls().DefineKey;
  if (!define || !define(frm)) return;
  ErrTrap t("fMnu_EID_Click", &frm);
  t([&] {
    SET_Ops().SET_ShowStatusInfo(
        "Loading Keys. This will take some time." + gCR() + "You can use other applications but " +
        "Velto keys and menus will not be available until this process is complete.");
  });
  t([&] { SET_Ops().KEYS_BuildMap(); });
  // The status window goes even when the build failed.
  t([&] { SET_Ops().MSE_HideInfoMsg(); });
}

// A user-menu item: the code in chunk 1 of its Tag, run forced.
void UserItem(BlocksSetfrm& frm, const std::string& array, std::int16_t index, bool refresh_checks) {
  const std::string code = CHUNK_Get(1, frm.ControlByName(array, index < 0 ? 0 : index).Tag());
  if (!code.empty()) frm.DoMnuKeys(code, "-1", true);
  if (refresh_checks) SET_Ops().SetUserMnuChecks(frm);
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

// Set items.
void fMnu_EE_Click(BlocksSetfrm& frm, std::int16_t) { OpenSavedSetItem(frm); }
void fMnu_C_Click(BlocksSetfrm& frm, std::int16_t) { CloseSetItem(frm); }
void fMnu_EIL_Click(BlocksSetfrm&, std::int16_t) { CycleSetsItem(); }
void fMnu_ET_Click(BlocksSetfrm& frm, std::int16_t) { ShowSetNameItem(frm); }

// View options.
void fMnu_EM_Click(BlocksSetfrm& frm, std::int16_t) { ToggleItem(frm, "EM", true); }
void fMnu_EN_Click(BlocksSetfrm& frm, std::int16_t) { ToggleItem(frm, "EN", true); }
void fMnu_EP_Click(BlocksSetfrm& frm, std::int16_t) { ToggleItem(frm, "EP", true); }
void fMnu_EY_Click(BlocksSetfrm& frm, std::int16_t) { ToggleItem(frm, "EY", false); }
void fMnu_ES_Click(BlocksSetfrm& frm, std::int16_t) { ToggleItem(frm, "ES", false); }
void fMnu_EL_Click(BlocksSetfrm& frm, std::int16_t) { SET_Host().LinkFilterDlg(frm); }
void fMnu_EFK_Click(BlocksSetfrm& frm, std::int16_t) { ShowLinkInfoItem(frm); }
void fMnu_EFL_Click(BlocksSetfrm& frm, std::int16_t) { CheckLinksItem(frm); }

// Key definitions.
void fMnu_EID_Click(BlocksSetfrm& frm, std::int16_t) { DefineKeysItem(frm); }
void fMnu_EOXXD_Click(BlocksSetfrm& frm, std::int16_t) { frm.RunHandler(fMnu_EID_Click); }

// Options dialogs; the save-page options are those of the set that receives
// saved pages ("==").
void fMnu_EOXXV_Click(BlocksSetfrm&, std::int16_t) { SET_Host().SavePageOptionsDlg("=="); }
void fMnu_EOxx7_Click(BlocksSetfrm&, std::int16_t) { SET_Host().GrabOptionsDlg(); }
void fMnu_EOXXG_Click(BlocksSetfrm&, std::int16_t) { SET_Host().CacheDirDlg(); }
void fMnu_EOXXF_Click(BlocksSetfrm&, std::int16_t) { SET_Host().PageFetchDlg(); }
void fMnu_EOXXW_Click(BlocksSetfrm& frm, std::int16_t) { SET_Host().ViewDlg(frm); }
void fMnu_EOXXI_Click(BlocksSetfrm&, std::int16_t) { SET_Host().AddinSetupDlg(); }
void fMnu_EOXXT_Click(BlocksSetfrm&, std::int16_t) { SET_Host().ListShowDlg(); }
void fMnu_EOXXL_Click(BlocksSetfrm&, std::int16_t) { SET_Host().NewSetDefaultsDlg(); }
void fMnu_EIO_Click(BlocksSetfrm&, std::int16_t) { SET_Host().GeneralDlg(); }

// Grab, save and the browser window: the key request channel runs the code
// now for the browser window in front. Save Page As asks for "EK1".
void fMnu_EZ_Click(BlocksSetfrm&, std::int16_t) { SET_Ops().CHKKY_ReqAction("EZ"); }
void fMnu_EK_Click(BlocksSetfrm&, std::int16_t) { SET_Ops().CHKKY_ReqAction("EK"); }
void fMnu_EG_Click(BlocksSetfrm&, std::int16_t) { SET_Ops().CHKKY_ReqAction("EK1"); }
void fMnu_BN_Click(BlocksSetfrm&, std::int16_t) { SET_Ops().CHKKY_ReqAction("BN"); }
void fMnu_BY_Click(BlocksSetfrm&, std::int16_t) { SET_Ops().CHKKY_ReqAction("BY"); }

// User menus.
void fMnu_z__Click(BlocksSetfrm& frm, std::int16_t index) { UserItem(frm, "fMnu_z_", index, true); }
void fMnu_zz1__Click(BlocksSetfrm& frm, std::int16_t index) { UserItem(frm, "fMnu_zz1_", index, false); }
void fMnu_zz2__Click(BlocksSetfrm& frm, std::int16_t index) { UserItem(frm, "fMnu_zz2_", index, false); }
void fMnu_zz3__Click(BlocksSetfrm& frm, std::int16_t index) { UserItem(frm, "fMnu_zz3_", index, false); }
void fMnu_zz4__Click(BlocksSetfrm& frm, std::int16_t index) { UserItem(frm, "fMnu_zz4_", index, false); }
void fMnu_zz5__Click(BlocksSetfrm& frm, std::int16_t index) { UserItem(frm, "fMnu_zz5_", index, false); }

}  // namespace velto
