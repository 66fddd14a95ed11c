#include "options/opt_view.h"

#include <memory>

#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/ui/act.h"
#include "dialogs/mb_wrappers.h"
#include "dialogs/mbo.h"
#include "options/opt_files.h"
#include "runtime/paths.h"
#include "runtime/variant.h"
#include "sets/window/blockssetfrm.h"
#include "sets/state/set_state.h"

namespace velto {

namespace {

constexpr const char* kDefSection = "Options";

std::int32_t ShowOptions(const std::string& buttons, const std::string& options, const std::string& title,
                         const std::string& def_key) {
  std::string notice, val_file = OPT_MainIni(), val_section, details;
  std::int32_t validate = -1;
  std::shared_ptr<Msgbxform> dialog;
  return MB_DialogValidated("", runtime::Variant(buttons), runtime::Variant(options), title, kDefSection, def_key,
                            OPT_ScreensIni(), notice, val_file, val_section, validate, details, dialog);
}

std::string MinWidthPct(std::int32_t pct) {
  return MBO_MinWidth(static_cast<float>(pct) / 100.0F * WRK_AreaWidth(1));
}

}  // namespace

void OPT_ViewDlg(SetWin* /*set_window*/) {
  // One inline button (the skins), then OK 2 and Cancel 3.
  std::int32_t r = 0;
  for (;;) {
    r = ShowOptions("&OK|&Cancel", MBO_DfltButton(2) + MBO_Esc(3), "- Options. View.", "View");
    if (r != 1) break;
    OPT_ViewSkinsDlg(nullptr);
  }
  if (r != 2) return;
  // The switch the counters layout reads, so the buttons follow at once.
  SETW_State().Showbu = INI_GetBool("Main", "Showbu", OPT_MainIni(), INI_MissingMode::kEmpty);
  if (BlocksSetfrm* win = SET_CurrentWin()) {
    SET_Ops().SET_ApplyAlwaysOnTop();
    SET_Ops().LST_LayoutCounters(*win);
  }
}

void OPT_ViewSkinsDlg(SetWin* /*set_window*/) {
  ShowOptions("&OK|&Cancel", MinWidthPct(50) + MBO_DfltButton(1) + MBO_Esc(2), "- Options. View. Skins.",
              "View-Skins");
}

void OPT_ListShowDlg() {
  const std::int32_t r =
      ShowOptions("&OK|&Cancel", MinWidthPct(70) + MBO_DfltButton(1) + MBO_Esc(2), "- Options. List n Show.", "List");
  if (r == 1) OPT_ChkFireFoxPath();
}

void OPT_ChkFireFoxPath() {
  const std::string path = INI_GetV("Main", "FireFox", OPT_MainIni(), INI_MissingMode::kEmpty);
  if (path.empty()) return;
  std::string msg;
  if (PAFN_FileExists(path, kFalse, msg) == kFalse) return;
  const std::string long_name = runtime::LongPathName(path);
  if (!long_name.empty() && long_name != path) INI_PutV("Main", "FireFox", long_name, OPT_MainIni());
}

}  // namespace velto
