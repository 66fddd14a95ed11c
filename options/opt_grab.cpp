/*
 * Runs the grab's link filter and options dialogs over the main, filter and screens settings
 * files. OPT_GrabOptsDlg shows the selected rule with the options and can lead on to
 * OPT_LnkFltrDlg, which sets up the shared rules dialog for links. Both end by bringing the set
 * window's menu checks in line with the main settings, except when the options dialog is
 * cancelled.
 */
#include "options/opt_grab.h"

#include <memory>

#include "common/ini/ini.h"
#include "common/text/txt.h"
#include "dialogs/mb_wrappers.h"
#include "options/opt_files.h"
#include "options/opt_filter_rules.h"
#include "platform/controls/menu.h"
#include "runtime/variant.h"
#include "sets/window/blockssetfrm.h"
#include "sets/state/set_state.h"
#include "web/flt_rules.h"

namespace velto {

namespace {

constexpr std::int32_t kGrabOK = 1;
constexpr std::int32_t kGrabCancel = 2;
constexpr std::int32_t kGrabRule = 3;

}  // namespace

const std::vector<std::string>& OPT_LnkFltrKinds() { return FLT_LinkColumns(); }

void OPT_LnkFltrDlg(BlocksSetfrm* set_window) {
  // 1.-2. Opening the filter dialog switches the filter on.
  const bool was_on = INI_GetBool("Main", "EL", OPT_MainIni(), INI_MissingMode::kEmpty);
  // The Boolean read does not show whether the entry exists, so this second read asks for the
  // marker. It must run before EL is written, or the cancel step below could not restore a missing
  // entry.
  const bool was_missing = OPT_IsMissing(INI_GetV("Main", "EL", OPT_MainIni(), INI_MissingMode::kMarker));
  if (!was_on) INI_PutV("Main", "EL", true, OPT_MainIni());
  // 3.-4. The rules dialog with the grab's columns.
  const bool name_mode = INI_GetBool("Main", "V1.2EnterName", OPT_MainIni(), INI_MissingMode::kEmpty);
  FltRulesArgs a;
  a.columns = OPT_LnkFltrKinds();
  a.file = OPT_FtrIni();
  a.caption = "Rule for Get Links Containing ... ";
  a.item_word = "Rule";
  a.highest_column = -1;
  a.where_label = "Select links where";
  a.offer_equals = true;
  a.offer_number = true;
  a.opt_section = "ColDef";
  a.opt_key = "FilterOff";
  a.opt_file = OPT_ScreensIni();
  a.name_mode = name_mode;
  // Rules listed by their texts have no typed name, so new ones get dated names.
  a.no_names = !name_mode;
  a.main_file = OPT_MainIni();
  // 5. Cancel puts the switch back as it was (missing stays missing).
  if (FLT_RulesDlg(a) == kFltCancel && !was_on) {
    if (was_missing) {
      INI_EraseEntry("Main", "EL", OPT_MainIni());
    } else {
      INI_PutV("Main", "EL", false, OPT_MainIni());
    }
  }
  // 6. The check marks.
  OPT_SetFltrMnuChecks(set_window);
}

void OPT_GrabOptsDlg() {
  // 1. The selected rule's text.
  const std::string sel = INI_GetV(std::string(kFltSection), std::string(kFltSelKey), OPT_FtrIni(), INI_MissingMode::kEmpty);
  std::string msg;
  if (!sel.empty()) {
    msg = "Rule for Get Links Containing: " + gCR() + " " + FLT_RuleText(sel, OPT_LnkFltrKinds(), OPT_FtrIni());
  }
  // 2. The dialog.
  std::string notice, val_file = OPT_MainIni(), val_section, details;
  std::int32_t validate = -1;
  std::shared_ptr<Msgbxform> dialog;
  const std::int32_t r = MB_DialogValidated(
      msg, runtime::Variant(std::string("&OK|&Cancel|Change &Rule for \"Links Containing ...\" Filter")),
      runtime::Variant(std::string("Esc=2|DfltButton=1|")), "- [F7 Options]", "ColDef", "FilterOff", OPT_ScreensIni(),
      notice, val_file, val_section, validate, details, dialog);
  // 3. By the button.
  if (r == kGrabCancel) return;
  // A null window is accepted: OPT_LnkFltrDlg just passes it on and OPT_SetFltrMnuChecks returns
  // at once.
  BlocksSetfrm* win = SET_CurrentWin();
  if (r == kGrabRule) OPT_LnkFltrDlg(win);
  if (r == kGrabOK || r == kGrabRule) OPT_SetFltrMnuChecks(win);
}

void OPT_SetFltrMnuChecks(BlocksSetfrm* set_window) {
  if (set_window == nullptr) return;
  for (const char* code : {"EL", "ES"}) {
    platform::Menu* item = set_window->MenuOf(code);
    if (item == nullptr) continue;
    // The menu code is also the [Main] key, and a code without a menu item was skipped above.
    INI_SetChecked("Main", code, [item](bool on) { item->SetChecked(on); }, OPT_MainIni(), false);
  }
}

}  // namespace velto
