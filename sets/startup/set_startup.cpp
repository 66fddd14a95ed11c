#include "sets/startup/set_startup.h"

#include <algorithm>
#include <set>

#include "common/core/err.h"
#include "common/files/pafn.h"
#include "common/ini/chunk_ini.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "common/ui/act.h"
#include "common/ui/frm.h"
#include "common/ui/mse.h"
#include "dialogs/mb_select.h"
#include "dialogs/mb_instances.h"
#include "dialogs/mb_wrappers.h"
#include "pages/pg_check.h"
#include "pages/req_add.h"
#include "pages/req_summary.h"
#include "pages/sets_settings.h"
#include "platform/controls/menu.h"
#include "runtime/module_state.h"
#include "runtime/text.h"
#include "sets/window/blockssetfrm.h"
#include "sets/window/set_caption.h"
#include "sets/saved/set_otherdrive.h"
#include "sets/saved/set_saved.h"
#include "sets/window/set_status.h"
#include "sets/window/set_menu_handlers.h"

namespace velto {

namespace {

constexpr std::int32_t kErrMenuLevel = 55511;
constexpr std::int32_t kErrMenuTooManySubs = 55512;
constexpr std::int32_t kMaxSubmenus = 5;
constexpr char kSelGridLayout[] = "11000|5400||||||||1||{400|3000|780|780|8940}||3|True";

const std::string& MainIni() { return PAFN_State().gPAFN_MainIni; }

std::vector<std::string> SplitSets(const std::string& text) {
  std::vector<std::string> out;
  if (text.empty()) return out;
  VbArray<std::string> parts;
  CHUNK_Split(text, parts, 1);
  for (std::int32_t i = 1; i <= parts.UBound(); ++i) out.push_back(parts(i));
  return out;
}

}  // namespace

SetStartupHooks& SET_StartupHooks() { return runtime::ModuleState<SetStartupHooks>(); }

void SET_LoadAtStart(bool no_sets) {
  ErrTrap t("SET_LoadAtStart");
  std::vector<std::string> sets;
  // 1. The sets to load.
  t([&] {
    if (!no_sets) sets = SplitSets(INI_GetV("Main", "SetsLdd", SET_SetsIni(), INI_MissingMode::kEmpty));
  });
  // 2. The set that receives saved pages.
  t([&] { SET_State().SaveSetSecName = INI_GetV("Main", "SetSecName_Save", SET_SetsIni(), INI_MissingMode::kEmpty); });
  // 3. Two or more sets: the user may strike some out, or exit.
  t([&] {
    if (sets.size() < 2 || !INI_GetBoolOr("Main", "StartupSelSets", MainIni(), true)) return;
    std::string screens;
    if (SET_Hooks().ScreensIni) screens = SET_Hooks().ScreensIni();
    if (!SET_StartupSelDlg(sets, " and press OK to start Velto", "Options", "Startup", screens, "", "",
                           "E&xit Velto")) {
      SET_ExitProgram();
    }
  });
  // 4. Each set in its window.
  bool any = false;
  t([&] { SET_LoadSetList(sets, false, false, any, false); });
  // 5. Nothing loaded: one new set.
  t([&] {
    if (any) return;
    const std::int32_t no = INI_IncCounter("Main", "MaxSetNo", SET_SetsIni(), kTrue, INI_MissingMode::kZero);
    SET_LoadSetsAndMenus(std::string(kNewSetsDefault), std::to_string(no), true, true, "");
    if (SET_State().SaveSetSecName.empty()) SET_State().SaveSetSecName = std::to_string(no);
  });
  // 6. The current set's window shows its lists and counters.
  t([&] {
    if (BlocksSetfrm* cur = SET_CurrentWin()) SET_Refresh(*cur);
  });
}

bool SET_StartupSelDlg(std::vector<std::string>& sets_INOUT, const std::string& prompt_tail,
                       const std::string& opt_section, const std::string& opt_key, const std::string& opt_file,
                       const std::string& sets_file, const std::string& path_replacement,
                       const std::string& exit_caption) {
  // 1. The sets file asked for, else the usual one.
  const std::string file = sets_file.empty() ? SET_SetsIni() : sets_file;
  // 2. The main window is shown and the status says the sets are being read.
  MSE_HideInfoMsg();
  if (auto* main = dynamic_cast<platform::Form*>(SET_Hooks().MainTmrHost())) main->Show();
  const std::string head = "Get info for all sets.\n\xA0\xA0" + gCRCR();
  SET_ShowStatusInfo(head);
  // 3. One row per set: its name and what its request files hold.
  const auto n = static_cast<std::int32_t>(sets_INOUT.size());
  VbArray<std::string> row_list;
  if (n > 0) row_list.ReDim(1, n);
  for (std::int32_t i = 1; i <= n; ++i) {
    const std::string& section = sets_INOUT[static_cast<std::size_t>(i - 1)];
    MSE_InfoMsg(TXT_ReplaceAfterLast(head, "\xA0\xA0", "\xA0\xA0" + gCR() + "Set " + std::to_string(i) + " / " +
                                                           std::to_string(n)),
                kTrue);
    bool generated = false;
    std::string name = SET_DisplayName(section, generated);
    if (generated) name.clear();
    ReqLinksWant want;
    want.sites = true;
    want.sites_uq = kUqIgnoreCase;
    want.sets_file = file;
    want.path_replacement = path_replacement;
    ReqLinksFound found;
    REQ_ReadLinks(section, want, found);
    std::string sites;
    for (const std::string& site : CHUNK_NonEmpty(found.sites)) sites += (sites.empty() ? "" : ", ") + site;
    sites = runtime::LCase(sites);
    // A "|" inside a name or a site stays: the rows are joined as chunks,
    // which carry their separator escaped.
    row_list(i) = std::to_string(i) + ".\t" + name + "\t" + std::to_string(found.req_file_count) + "\t" +
                  std::to_string(found.link_count) + "\t" + sites;
  }
  std::string rows = n > 0 ? CHUNK_JoinX(row_list, "|", CHUNK_NoExclude, 1, false, CHUNK_EscMark) : std::string();
  // 4. - 5. The grid until OK or Exit.
  for (;;) {
    MbSelectArgs a;
    a.item_word = "sets";
    a.list_text = rows;
    a.headings = "\tName\t#Hoards\t#Pages\tLinks From Sites";
    a.grid_spec = kSelGridLayout;
    a.column_separator = "tab";
    a.message = "Remove Sets which you don't want to load now" + prompt_tail;
    a.remove_caption = "R&emove ";
    a.first_notice = "(Use Remove button) until have list of sets to load";
    // Option controls only when the settings file defines them.
    if (!opt_file.empty() &&
        INI_GetV(opt_section, opt_key, opt_file, INI_MissingMode::kMarker).rfind(INI_NotFound, 0) != 0) {
      a.opt_section = opt_section;
      a.opt_key = opt_key;
      a.opt_file = opt_file;
    }
    a.ok = true;
    a.cancel_flag = true;
    a.cancel_caption = exit_caption;
    a.values_file = MainIni();
    const std::int16_t r = MB_SelectFromGrid(a);
    rows = a.list_text;
    if (r == 1) {
      MB_UnloadDialogs("");
      return false;
    }
    if (r == 2) break;
  }
  // 6. Only the sets whose rows are left.
  MB_UnloadDialogs("");
  std::set<std::string> kept;
  if (!rows.empty()) {
    VbArray<std::string> left;
    CHUNK_SplitX(rows, "|", CHUNK_NoExclude, left, 1, CHUNK_EscMark);
    for (const std::string& row : left.Items()) kept.insert(row.substr(0, row.find('\t')));
  }
  for (std::int32_t i = n; i >= 1; --i) {
    if (!kept.contains(std::to_string(i) + ".")) sets_INOUT.erase(sets_INOUT.begin() + (i - 1));
  }
  // 7. The status tells how many sets were kept.
  SET_ShowStatusInfo("No. of sets selected: " + std::to_string(sets_INOUT.size()) + std::string(kStatusMarker) +
                     gCR() + gCR() + gCR() + gCR() + gCR());
  return true;
}

void SET_LoadSetList(const std::vector<std::string>& sets, bool add, bool persist, bool& any_loaded_OUT,
                     bool skip_first) {
  ErrTrap t("SET_LoadSetList");
  // The fetches of every set's missing pages are written to the request
  // queue in one batch once all the sets are in: while the lists are built,
  // the page fetcher then does not keep changing the very folders whose
  // names the page checks look up (each failed or finished fetch leaves a
  // file there), and the queue file is changed once instead of once per few
  // hundred pages.
  const FetchBatchScope batch;
  const auto n = static_cast<std::int32_t>(sets.size());
  for (std::int32_t i = 1; i <= n; ++i) {
    const std::string& section = sets[static_cast<std::size_t>(i - 1)];
    const std::string place = std::to_string(i) + " / " + std::to_string(n);
    // 1. A window of its own, unless the first set goes into the current one.
    t([&] {
      if (skip_first && i == 1) return;
      if (BlocksSetfrm* cur = SET_CurrentWin()) cur->Hide();
      SET_LoadSetsAndMenus(section, "", add, persist, std::to_string(i) + " of " + std::to_string(n));
    });
    // 2. The set is loaded; its window remembers the folder its pages came from.
    t([&] {
      any_loaded_OUT = true;
      if (BlocksSetfrm* cur = SET_CurrentWin()) {
        cur->dFromPAFN_Set = INI_GetV(section, "Pafn", SET_SetsIni(), INI_MissingMode::kEmpty);
      }
    });
    // 3. The status tells which set of how many is loading.
    t([&] { SET_StatusAfterMarker(gCRCR() + "Load Existing Sets. Set: " + place + "." + gCR()); });
    // 4. - 5. The lists from the request files.
    t([&] {
      SetWin* cur = SET_State().CurrentSetWin;
      if (cur == nullptr) return;
      std::string files = INI_GetV(section, "SrcPAFNs4Hoardix", SET_SetsIni(), INI_MissingMode::kEmpty);
      bool missing = false;
      if (!files.empty()) GRAB_AddReqToLists(files, *cur, MSE_State().InfoMsgWin.get(), false, missing, true);
      if (missing) {
        MB_MsgOK("Warning. Some parts of set have not been loaded." + gCRCR() +
                     "Hoard details have been deleted or moved." + gCRCR() + "Set: " + place);
      }
    });
  }
}

void SET_LoadSetsAndMenus(const std::string& source, const std::string& new_section, bool add, bool persist,
                          const std::string& extra) {
  ErrTrap t("SET_LoadSetsAndMenus");
  // 1. The section the set is kept under: the new one if given.
  const std::string section = new_section.empty() ? source : new_section;
  // 2. The window, current from now on.
  std::shared_ptr<BlocksSetfrm> win;
  t([&] {
    win = platform::NewForm<BlocksSetfrm>();
    SET_SetCurrentWin(win);
    win->Load();
    win->dSetSecName = section;
  });
  if (!win || !win->IsLoaded()) return;
  // 3. The Yellow counter says it is loading.
  t([&] { win->fCnt(kColSets).SetCaption("** LOADING " + (extra.empty() ? "" : extra + " ") + "**"); });
  // 4. The window's background in its normal colour.
  t([&] { win->fPicAll.SetBackColor(kNormalPicColour); });
  // 5. The window where the user left it, shown, on top if so set.
  t([&] {
    SET_RestorePos(*win);
    win->Show();
    SET_ApplyAlwaysOnTop();
  });
  // 6. Display state. A new set made from another section starts at the top
  //    of its lists; only the marks are taken over.
  t([&] {
    if (section == source) {
      const std::string inx = INI_GetV(source, "DisplayInx", SET_SetsIni(), INI_MissingMode::kCurrent);
      win->dNxtInxBtoShow = static_cast<std::int32_t>(CHUNK_GetN(1, inx));
      win->dNxtInxAtoShow = static_cast<std::int32_t>(CHUNK_GetN(2, inx));
      win->dNxtInxGtoShow = static_cast<std::int32_t>(CHUNK_GetN(3, inx));
      win->dNxtInxRtoShow = static_cast<std::int32_t>(CHUNK_GetN(4, inx));
      win->dNxtInxPtoShow = static_cast<std::int32_t>(CHUNK_GetN(5, inx));
    }
    const std::string marks = INI_GetV(source, "CDSSelInx", SET_SetsIni(), INI_MissingMode::kCurrent);
    if (marks == "3") {
      win->RunHandler(fMnu_EON_Click);
    } else if (marks == "2") {
      win->RunHandler(fMnu_EOE_Click);
    } else if (marks == "5") {
      win->RunHandler(fMnu_EOQ_Click);
    } else {
      win->RunHandler(fMnu_EOT_Click);
    }
  });
  // 7. The user's own menus.
  t([&] { SET_BuildUserMenus(*win); });
  // 8. An added set joins the list of sets loaded at start.
  t([&] {
    if (!add) return;
    VbBool added = kFalse;
    CHUNK_IniAddItem("Main", "SetsLdd", SET_SetsIni(), section, "|", CHUNK_NoExclude, kUqNone, kFalse, kFalse, added,
                     INI_MissingMode::kCurrent);
  });
  // 9. The marks and display state are written for the next start.
  t([&] {
    if (!persist) return;
    SET_PersistCDSSelInx(win->View());
    SET_PersistState(win->View());
  });
  // 10. The set is named in the list of loaded sets once.
  t([&] {
    L_ListS& loaded = SET_State().LoadedSetList;
    L_EnsureDimS(loaded);
    if (L_FindS(loaded, section, 1, kCaseIgnore) < 1) L_PutS(loaded, -1, section);
  });
  // 11. A set made from another takes over its Save Page options.
  t([&] {
    if (source != section) SET_CopySavePgOpts(SET_SetsIni(), source, "", section);
  });
}

void SET_BuildUserMenus(BlocksSetfrm& win, std::string_view tree) {
  VbArray<std::string> items;
  CHUNK_SplitX(tree, "|", "{}", items, 1);
  std::int32_t level = 0;
  std::int32_t submenu = 0;
  std::int32_t top = 0;
  std::int32_t item_index = 0;
  std::string bounds = "|||||";
  for (std::int32_t e = 1; e <= items.UBound(); ++e) {
    const std::string& entry = items(e);
    const std::string code = CHUNK_GetBr(1, entry);
    const auto d = static_cast<std::int32_t>(CHUNK_GetBrN(2, entry));
    const std::int32_t new_level = level + d;
    platform::Menu* item = nullptr;
    if (level == 0 && new_level == 0) {
      platform::ControlArrayBase* arr = win.ArrayByName("fMnu_z_");
      if (e > 1 && !arr->Exists(top)) arr->Load(top);
      item = &dynamic_cast<platform::Menu&>(win.ControlByName("fMnu_z_", top));
      ++top;
    } else if (level == 0 && new_level == 1) {
      if (++submenu > kMaxSubmenus) runtime::Raise(kErrMenuTooManySubs);
      item = &dynamic_cast<platform::Menu&>(win.ControlByName("fMnu_zz" + std::to_string(submenu)));
      item_index = 0;
    } else if (level == 1) {
      const std::string name = "fMnu_zz" + std::to_string(submenu) + "_";
      platform::ControlArrayBase* arr = win.ArrayByName(name);
      if (item_index > 0 && !arr->Exists(item_index)) arr->Load(item_index);
      item = &dynamic_cast<platform::Menu&>(win.ControlByName(name, item_index));
      CHUNK_Put(submenu, bounds, std::to_string(item_index));
      ++item_index;
    } else {
      runtime::Raise(kErrMenuLevel);
    }
    item->SetVisible(true);
    if (entry == "-") {
      item->SetTag("");
      item->SetCaption("-");
    } else {
      item->SetTag(code);
      item->SetCaption(CHUNK_Get(1, win.pDoAcFromTmr(-2, code + "|False")));
    }
    level = new_level;
  }
  CHUNK_Put(6, bounds, std::to_string(top - 1));
  win.dUbnd_Mnu_z_ = bounds;
  for (std::int32_t s = submenu + 1; s <= kMaxSubmenus; ++s) {
    win.ControlByName("fMnu_zz" + std::to_string(s)).SetVisible(false);
  }
}

void SET_RestorePos(platform::Form& win) {
  ErrTrap t("SET_RestorePos");
  t([&] {
    const std::string lt = INI_GetV("Main", "LeftTop", MainIni(), INI_MissingMode::kCurrent);
    SETW_State().LastLeftTop = lt;
    win.SetLeft(static_cast<float>(CHUNK_GetN(1, lt)));
    win.SetTop(static_cast<float>(CHUNK_GetN(2, lt)));
    POS_KeepOnScreen(win, 50, kPosNotGivenF, kPosNotGivenF);
  });
}

void SET_ApplyAlwaysOnTop() {
  ErrTrap t("SET_ApplyAlwaysOnTop");
  t([&] {
    BlocksSetfrm* cur = SET_CurrentWin();
    if (cur == nullptr) return;
    const bool on = INI_GetBoolOr("Main", "AlwaysOnTop", MainIni(), true);
    WND_SetPos(cur->hWnd(), on ? -1 : -2, 0, 0, 0, 0, 3);
  });
}

void SET_ExitProgram() {
  auto& hook = SET_StartupHooks().ExitProgram;
  if (hook) {
    hook();
  } else {
    SET_NotAvailable("ending the program");
  }
}

bool SET_OfReqFile(const std::string& req_file, std::string& section_OUT) {
  section_OUT.clear();
  bool found = false;
  ErrTrap t("SET_OfReqFile");
  t([&] {
    const std::string wanted = runtime::LCase("|" + req_file + "|");
    for (const std::string& section : SplitSets(INI_GetV("Main", "SetsLdd", SET_SetsIni(), INI_MissingMode::kEmpty))) {
      const std::string list = INI_GetV(section, "SrcPAFNs4Hoardix", SET_SetsIni(), INI_MissingMode::kEmpty);
      if (runtime::LCase("|" + list + "|").find(wanted) != std::string::npos) {
        section_OUT = section;
        found = true;
        return;
      }
    }
  });
  return found;
}

std::string SET_NewSetFrom(const std::string& source) {
  const std::string section =
      std::to_string(INI_IncCounter("Main", "MaxSetNo", SET_SetsIni(), kTrue, INI_MissingMode::kZero));
  const bool defaults = INI_GetBoolOr("Main", "UseDflts4NewSet", MainIni(), false);
  SET_LoadSetsAndMenus(defaults ? std::string(kNewSetsDefault) : source, section, true, true, "");
  return section;
}

void fMnu_X_Click(BlocksSetfrm&, std::int16_t) { SET_ExitProgram(); }

// New set: from the defaults or from this set, shown at once. While a
// modal dialog is open no window is hidden or shown under it.
void fMnu_EW_Click(BlocksSetfrm& win, std::int16_t) {
  const bool modal = MSE_State().MSE_ModalOpen != kFalse;
  BlocksSetfrm* old = SET_CurrentWin();
  if (!modal && old != nullptr) old->Hide();
  SET_NewSetFrom(old != nullptr ? old->dSetSecName : win.dSetSecName);
  if (BlocksSetfrm* cur = SET_CurrentWin()) {
    if (!modal) cur->Show();
    SET_Refresh(*cur);
  }
  // Loading the set may have stored another last function.
  SET_Hooks().SetLastFnCode("EW");
}

void SET_InstallSetOpeners() {
  if (SET_Hooks().ScreensIni) SET_OtherDriveState().ScreensIni = SET_Hooks().ScreensIni();
  SET_SavedSetHooks().OpenSetWindow = [](const std::string& section, const std::string& extra) {
    if (BlocksSetfrm* cur = SET_CurrentWin()) cur->Hide();
    SET_LoadSetsAndMenus(section, "", true, true, extra);
  };
  SET_OtherDriveState().OpenSetWindow = [](const std::string& section) {
    bool any = false;
    SET_LoadSetList({section}, true, true, any, false);
  };
}

}  // namespace velto
