#include "app/velto_hooks.h"

#include "app/cleanup.h"
#include "app/context_cmds.h"
#include "app/err_indicator.h"
#include "app/main_tmr.h"
#include "app/start_paths.h"
#include "app/start_state.h"
#include "common/core/err.h"
#include "common/core/host_hooks.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "common/ui/frm.h"
#include "dialogs/msgbxform.h"
#include "keys/chkky_poll.h"
#include "keys/keys_dispatch.h"
#include "platform/controls/colors.h"
#include "runtime/module_state.h"
#include "sets/window/set_menu_table.h"

namespace velto {

namespace {

constexpr std::string_view kMaxReq = "MaxReq";
constexpr std::string_view kSecListHoard = "SecListHoard";
constexpr std::string_view kSecListHoardMaxSecNo = "SecListHoardMaxSecNo_";

std::int32_t ToLong(const std::string& value) { return runtime::CLng(runtime::Variant(TXT_Val(value))); }

enum class SectGroup { kNone, kKeys, kMain, kTips };

SectGroup GroupOf(const std::string& section) {
  if (section == "Keys" || section == "IEMsg") return SectGroup::kKeys;
  if (section == "Main" || section == "MB formats" || section == "Browser For Help") return SectGroup::kMain;
  if (section == "Tips") return SectGroup::kTips;
  return SectGroup::kNone;
}

}  // namespace

VeltoHookState& VH_State() { return runtime::ModuleState<VeltoHookState>(); }

std::string INI_HookVirtualVelto(int op, const std::string& section, const std::string& key,
                                 const std::string& file, const std::string& value) {
  // Every read of every file asks here: the keys kept in memory are all of
  // [Main], so anything else goes to its file at once.
  if (section != "Main") return {};
  VeltoHookState& h = VH_State();
  const StartPaths& p = START_Paths();
  // 1. The key-request count lives in memory.
  if (!p.chkky.empty() && file == p.chkky) {
    if (key != kMaxReq) return {};
    if (op == 2) {
      h.MaxReq = ToLong(value);
      // Several writes in one tick wake the key-request server once.
      if (MT_State().main) DOAC_QueueSoon(*MT_State().main, std::to_string(kMtAcKeyRequests), false);
    }
    return std::to_string(h.MaxReq);
  }
  // 2. The queued grab and save actions live in memory.
  if (!p.detl.empty() && file == p.detl) {
    if (key == kSecListHoardMaxSecNo) {
      if (op == 1) return std::to_string(h.SecListHoardMaxSecNo);
      h.SecListHoardMaxSecNo = ToLong(value);
      // The grab and save dispatch runs inside the write; the write then
      // goes on to the file.
      if (MT_State().main) {
        std::int32_t ac = kMtAcGrabs;
        std::string parm;
        MT_State().main->pDoAcFromTmr(ac, parm);
      }
      return {};
    }
    if (key == kSecListHoard) {
      if (op == 1) return h.SecListHoard;
      h.SecListHoard = value;
      return {};
    }
  }
  // 3. Every other key goes to its file.
  return {};
}

void INI_SectFileMap(int mode, const std::string& section, std::string& path_INOUT) {
  StartPaths& p = START_Paths();
  std::string* slot = nullptr;
  switch (GroupOf(section)) {
    case SectGroup::kKeys: slot = &p.keydef; break;
    case SectGroup::kMain: slot = &PAFN_State().gPAFN_MainIni; break;
    case SectGroup::kTips: slot = &p.tips; break;
    case SectGroup::kNone: return;
  }
  if (mode == 1) {
    path_INOUT = *slot;
  } else if (mode == 2) {
    *slot = path_INOUT;
  }
}

void HOOK_MsgColoursVelto(platform::Form& dialog) {
  // 1. The dialog comes to the front.
  IgnoreErrors([&] { WIN_ToForeground(dialog.hWnd()); });
  // 2. The new back colour; a setting that cannot be read counts as off.
  const std::string& ini = PAFN_State().gPAFN_MainIni;
  bool white = false, blue = false;
  IgnoreErrors([&] { white = INI_GetBoolOr("Main", "MsgWhite", ini, false); });
  IgnoreErrors([&] { blue = INI_GetBoolOr("Main", "MsgBlue", ini, false); });
  const std::int32_t back = white ? kMsgColourWhite : blue ? kMsgColourBlue : platform::kColorButtonFace;
  // 3. The form and its controls in the standard grey with standard (or
  // black) text take it; their text takes the window-text colour.
  IgnoreErrors([&] {
    L_ListL backs, fores;
    backs.ReDim(0, 2);
    fores.ReDim(0, 2);
    backs(0) = back;
    backs(1) = platform::kColorButtonFace;
    backs(2) = kColorLightGrey;
    fores(0) = platform::kColorWindowText;
    fores(1) = platform::kColorWindowText;
    fores(2) = 0;
    std::string exclusion = "TextBox|CommandButton";
    FRM_Recolour(dialog, backs, fores, exclusion, kTrue);
  });
}

void VH_ClearQueuedGrabs() {
  const std::string& detl = START_Paths().detl;
  if (detl.empty()) return;
  // Erased before the hooks keep any value: the file entry is the only copy.
  INI_EraseEntry("Main", std::string(kSecListHoard), detl);
  VH_State().SecListHoard.clear();
}

void VH_Install() {
  HostHookSet& h = HostHooks();
  h.INI_HookVirtual = INI_HookVirtualVelto;
  KEYS_InstallHooks();
  // The poll tick of long walks: context commands and hot keys, never during
  // the start-up; the caller pumps the loop itself.
  h.CHKKY_Tick = [] {
    if (!START_State().gStartupRunning) {
      IEC_RunContextCmds();
      CHKKY_PollKeys();
    }
    return false;
  };
  h.INI_SectFile = [](const std::string& section, const std::string&) {
    std::string path;
    INI_SectFileMap(1, section, path);
    return path;
  };
  h.INI_SetSectFile = [](const std::string& section, const std::string&, const std::string& file) {
    std::string path = file;
    INI_SectFileMap(2, section, path);
  };
  // The dialog engine hands its dialog form.
  h.HOOK_MsgColours = [](HookForm dialog) {
    if (dialog != nullptr) HOOK_MsgColoursVelto(*static_cast<Msgbxform*>(dialog));
  };
  // The red "E" and the tint live on the set window.
  h.HOOK_ErrIndicator = HOOK_ErrIndicatorVelto;
  h.HOOK_ErrRefresh = [] {};
  h.CLN_OnFoundFile = [](std::int32_t mode, const std::string& path, const platform::Win32FindData* data,
                         void*) { return CLN_OnFoundFile(mode, path, data); };
  h.HOOK_FindAbort = HOOK_FindAbortVelto;
}

std::string MNU_CodeList() {
  // 1. The items of the menu tree.
  VbArray<std::string> items;
  CHUNK_SplitX(kMnuTreeDef, "|", "{}", items, 1);
  // 2., 3. Every menu code in order, separators and empty items left out.
  std::string list = "|";
  for (std::int32_t i = items.LBound(); i <= items.UBound(); ++i) {
    if (items(i) == "-" || items(i).empty()) continue;
    list += CHUNK_GetBr(1, items(i)) + "|";
  }
  // 4. The user-menu codes are published beside it.
  VH_State().UserMenuCodeList = std::string(kUserMenuCodes);
  return list;
}

void KEYS_ScreenHeads(std::int16_t section, VbArray<std::string>& heads_OUT, VbArray<std::string>& listA_OUT,
                      VbArray<std::string>& listB_OUT) {
  static constexpr const char* kHeads[] = {"Main Keys:",       "Mouse Keys/Sort:", "Define File List:",
                                           "Show File/Info:",  "Format Keys:",     "Move Rows/Options:"};
  static constexpr std::int32_t kBounds[] = {8, 5, 5, 8, 6, 7, 5, 3, 2};
  // 1. Every list sized for the largest section; the six headings.
  heads_OUT.ReDim(0, 8);
  listA_OUT.ReDim(0, 8);
  listB_OUT.ReDim(0, 8);
  for (int i = 1; i <= 6; ++i) heads_OUT(i) = kHeads[i - 1];
  // 2. The section's own heading.
  const std::string own = section >= 1 && section <= 6 ? std::string(kHeads[section - 1]) : std::string();
  // 3. Sections other than 0 and 3 have their own length.
  if (section != 0 && section != 3 && section >= 0 && section <= 8) {
    const std::int32_t ub = kBounds[section];
    heads_OUT.ReDim(0, ub);
    listA_OUT.ReDim(0, ub);
    listB_OUT.ReDim(0, ub);
  }
  // 4. The section's heading goes first.
  heads_OUT(0) = own;
}

}  // namespace velto
