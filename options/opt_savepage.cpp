#include "options/opt_savepage.h"

#include <memory>

#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/text/txt.h"
#include "dialogs/mb_wrappers.h"
#include "dialogs/mbo.h"
#include "options/opt_files.h"
#include "options/opt_hooks.h"
#include "pages/req_files.h"
#include "pages/sets_settings.h"
#include "runtime/variant.h"
#include "sets/window/set_saveset.h"
#include "sets/state/set_state.h"

namespace velto {

namespace {

constexpr const char* kDefSection = "Options";
constexpr std::int32_t kSavePgPick = 1;
constexpr std::int32_t kSavePgOK = 2;
constexpr std::int32_t kSavePgCancel = 3;
constexpr std::int32_t kSavePgSelectSet = 4;

// The folder picker of the inline button: writes [section] "DirNm" when the
// user picked one.
void PickSaveFolder(const std::string& section) {
  if (!OPT_Hooks().PickFolder) return SET_NotAvailable("SAV_PickFolder");
  std::string folder = INI_GetV(section, "DirNm", OPT_SetsIni(), INI_MissingMode::kEmpty);
  if (OPT_Hooks().PickFolder(folder)) INI_PutV(section, "DirNm", folder, OPT_SetsIni());
}

}  // namespace

void OPT_SavePgDlg(std::string& set_section_INOUT) {
  // 1. "==" is the save set.
  if (set_section_INOUT == "==") {
    SetWin* win = nullptr;
    set_section_INOUT = SET_SaveSetSecName(win);
  }
  const std::string product(kProductName);
  for (;;) {
    // 2a. The set's name.
    bool generated = false;
    const std::string name = SET_DisplayName(set_section_INOUT, generated);
    // 2b. The dialog; every save is validated first, Cancel saves nothing.
    const std::string msg = "When you press F2 the current page will be saved to a file in the directory entered"
                            "and added to " +
                            product + " set >>" + name + "<<" + gCRCR() +
                            "NB. Pages are always added to the set selected here." +
                            " The set displayed does not make a difference." + gCR();
    const std::string options =
        MBO_FixedWidth(9000) + MBO_DfltButton(kSavePgOK) + MBO_Esc(kSavePgCancel) + MBO_MaxBpl(3);
    std::string notice, val_file = OPT_SetsIni(), details;
    std::string val_section = set_section_INOUT;
    std::int32_t validate = -1;
    std::shared_ptr<Msgbxform> dialog;
    const std::int32_t r = MB_DialogValidated(
        msg, runtime::Variant(std::string("&OK|&Cancel|Select &Set for saved pages")), runtime::Variant(options),
        "- Options. Save Page / Image", kDefSection, "SvPgSet", OPT_ScreensIni(), notice, val_file, val_section,
        validate, details, dialog);
    // 2c. The folder picker, then again.
    if (r == kSavePgPick) {
      PickSaveFolder(set_section_INOUT);
      continue;
    }
    // 2d. The set for saved pages, then again.
    if (r == kSavePgSelectSet) {
      SetWin* win = nullptr;
      OPT_SelSaveSet(SET_SaveSetSecName(win), true);
      continue;
    }
    // 2e. Done.
    return;
  }
}

std::int32_t OPT_NewSetDfltDlg() {
  // 1. The inline buttons of the definition.
  const std::int32_t n =
      static_cast<std::int32_t>(INI_GetNum(kDefSection, "ButtsInXctls", OPT_ScreensIni(), INI_MissingMode::kCurrent));
  const std::int32_t ok = n + 1;
  const std::int32_t cancel = n + 2;
  for (;;) {
    // 2. OK and Cancel after them, each its own number.
    std::string notice, val_file = OPT_MainIni(), val_section, details;
    std::int32_t validate = -1;
    std::shared_ptr<Msgbxform> dialog;
    const std::int32_t r = MB_DialogValidated(
        "", runtime::Variant(std::string("&OK|&Cancel")), runtime::Variant(MBO_DfltButton(ok) + MBO_Esc(cancel)),
        "- Options. Defaults for new sets.", kDefSection, "Dfltops", OPT_ScreensIni(), notice, val_file, val_section,
        validate, details, dialog);
    if (r == 1) {
      std::string section = "NewSetsDefault";
      OPT_SavePgDlg(section);
      continue;
    }
    return r - 1;
  }
}

}  // namespace velto
