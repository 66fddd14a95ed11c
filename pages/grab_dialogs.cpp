#include "pages/grab_dialogs.h"

#include <memory>

#include "common/core/vbtypes.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/text/txt.h"
#include "dialogs/mb_wrappers.h"
#include "dialogs/mbo.h"
#include "dialogs/mbx_multiselect.h"
#include "pages/pg_show.h"
#include "pages/set_win.h"
#include "runtime/variant.h"

namespace velto {

namespace {

// The main settings file as the INI layer names it for the dialogs.
constexpr const char* kMainIni = "::*";
constexpr const char* kDefSection = "ColDef";

std::string ScreensIni() {
  std::string path = PAFN_DataPath("screens.ini", "param", kFalse);
  INI_ApplyAltFiles(path, "");
  return path;
}

// The set window's check marks follow the options the dialog stored. (The
// dialog's controls write the settings; copying the marks the other way
// would undo what the user just switched.)
void MarksFromSettings(SetWin* set_window) {
  if (set_window == nullptr) return;
  for (const char* code : {"EL", "ES"}) {
    set_window->SetMenuChecked(std::string("fMnu_") + code,
                               INI_GetBool("Main", code, kMainIni, INI_MissingMode::kEmpty));
  }
}

// Warnings first, then the rule text; the warnings are used up.
std::string ExtraText(std::string& warnings_INOUT, const std::string& rule_text) {
  if (warnings_INOUT.empty()) return rule_text;
  std::string extra = gCRCR() + warnings_INOUT + rule_text;
  warnings_INOUT.clear();
  return extra;
}

}  // namespace

bool GRAB_ConfirmLimit(double count, SetWin* set_window, const std::string& confirm_key,
                       std::string& warnings_INOUT, const std::string& rule_text, bool& repeat_OUT) {
  constexpr std::int32_t kNo = 2, kRetry = 3;
  repeat_OUT = false;
  // 1.-3. The buttons and the message; the warnings join it only if shown.
  std::string warnings = warnings_INOUT;
  const std::string extra = ExtraText(warnings, rule_text);
  const std::string msg = "Are you sure? You have selected " + runtime::VarCStr(runtime::Variant(count)) +
                          " links. " + extra + gCRCR() +
                          "Press Yes to request all pages selected. Press No to abort Hoardix request.";
  // 4. Shown from the stored threshold on, with the options controls.
  MbMsgCountArgs a;
  a.things = "links";
  a.section = "Main";
  a.key = "WngNoLinks";
  a.ini_file = kMainIni;
  a.def_section = kDefSection;
  a.def_key = confirm_key;
  a.def_file = ScreensIni();
  a.val_file = kMainIni;
  const std::int32_t r =
      MB_MsgCount(count, msg, runtime::Variant(std::string("&Yes|&No|&Retry")),
                  runtime::Variant(MBO_DfltButton(kRetry) + MBO_Esc(kNo)), "- Confirm Grab. No of links exceeds limit.", a);
  // 5. Below the threshold: nothing shown, the grab goes on.
  if (r == -1) return true;
  // 6. Shown: the warnings are used up, the menu follows the options.
  warnings_INOUT.clear();
  MarksFromSettings(set_window);
  if (r == kNo) return false;
  if (r == kRetry) repeat_OUT = true;
  return true;
}

bool GRAB_NoneFoundDlg(const std::string& message, const std::string& rule_section, std::int32_t count_before_rule,
                       const std::string& problem_frame_url, const L_ListS& page_tags, SetWin* set_window,
                       const std::string& confirm_key, std::string& warnings_INOUT, std::string& rule_text_INOUT) {
  constexpr std::int32_t kOK = 1, kRetry = 2, kProblemFrame = 3;
  // 1. Warnings and rule text; the warnings are used up.
  std::string extra = ExtraText(warnings_INOUT, rule_text_INOUT);
  // 2. The buttons; what the rule dropped.
  std::string buttons = "&OK|&Retry";
  if (!problem_frame_url.empty()) buttons += "|Open &Problem Frame 1 in New Window";
  if (!rule_section.empty()) {
    extra += gCRCR() + "Get Links without applying this rule will select: " + std::to_string(count_before_rule) +
             " links.";
  }
  // 3. A frameset: how to grab the links of one frame.
  if (L_IsDimS(page_tags) && L_FindS(page_tags, "FRAME", -1, kCaseIgnore) > 0) {
    extra += gCRCR() + "NB This page uses Frames." + gCRCR() + "To get All Links on a frame:" + gCR() +
             "Select any text and/or links on the frame and press F7 again.";
  }
  // 4. The message with the options controls.
  std::string def_section = kDefSection, def_key = confirm_key, def_file = ScreensIni();
  std::string details, val_file = kMainIni, val_section;
  const std::int32_t r = MB_Msg(
      message + gCRCR() + "Select Link(s) to pages you require or change options and try again." + extra,
      runtime::Variant(buttons), runtime::Variant(MBO_DfltButton(kRetry) + MBO_Esc(kOK)), "- " + message,
      def_section, def_key, def_file, details, val_file, val_section);
  // 5. The menu follows the options.
  MarksFromSettings(set_window);
  // 6. By the button.
  if (r == kRetry) return true;
  if (r == kProblemFrame) {
    web::BrowserRef used;
    IE_OpenURL(problem_frame_url, true, true, used);
  }
  return false;
}

std::string GRAB_PickEntry(std::int32_t number, std::int32_t count, const std::string& text, const std::string& url) {
  const std::int32_t w = static_cast<std::int32_t>(std::to_string(count).size());
  return TXT_RightN(TXT_Repeat(" ", w) + std::to_string(number), w) + ". " + text + " .  .  .  " + gCRCR() + " " +
         url;
}

bool GRAB_PickFromList(L_ListS& urls_INOUT, L_ListS& texts_INOUT, std::string& warnings_INOUT, bool& repeat_OUT) {
  constexpr std::int32_t kOptOK = 1, kOptRetry = 2;
  repeat_OUT = false;
  // 1.-2. One entry per link, numbered from 1.
  const std::int32_t n = L_UbndS(texts_INOUT, 0);
  L_ListS all(0, 0);
  for (std::int32_t i = 1; i <= n; ++i) {
    L_PutS(all, -1, GRAB_PickEntry(i, n, L_GetS(texts_INOUT, i, ""), L_GetS(urls_INOUT, i, "")));
  }
  // The user's choice so far survives a visit to the options.
  L_ListS chosen;
  for (;;) {
    // 3. The two-list dialog; the warnings show once.
    L_ListL numbers;
    L_ListS exclude;
    VbArray<std::string> defs, vals;
    ARR_Tbl lists;
    MbxMultiSelectArgs a;
    a.ItemWord = "Link";
    a.Msg = warnings_INOUT;
    a.UpDown = true;
    a.ExtraButtons = "Change Op&tions";
    const std::int16_t r = MBX_MultiSelect(chosen, all, numbers, exclude, defs, vals, lists, a);
    warnings_INOUT.clear();
    // 4. Cancel ends the grab.
    if (r == 1) return false;
    // 5. OK: the chosen links in the user's order.
    if (r == 2) {
      const L_ListS urls = urls_INOUT, texts = texts_INOUT;
      urls_INOUT = L_ListS(0, 0);
      texts_INOUT = L_ListS(0, 0);
      for (std::int32_t k = L_LbndS(chosen, 0); k <= L_UbndS(chosen, -1); ++k) {
        const std::string entry = L_GetS(chosen, k, "");
        if (entry.empty()) continue;
        const auto i = static_cast<std::int32_t>(TXT_Val(TXT_BeforeFirst(entry, ".", kTrue)));
        if (i < 1 || i > n) continue;
        L_PutS(urls_INOUT, -1, L_GetS(urls, i, ""));
        L_PutS(texts_INOUT, -1, L_GetS(texts, i, ""));
      }
      return true;
    }
    // 6. "Change Op&tions": Retry repeats the grab, OK goes back to the list.
    if (r == 7) {
      std::string notice, val_file = kMainIni, val_section, details;
      std::int32_t validate = -1;
      std::shared_ptr<Msgbxform> dialog;
      const std::int32_t o = MB_DialogValidated(
          "", runtime::Variant(std::string("&OK|&Retry")), runtime::Variant(MBO_DfltButton(kOptRetry) + MBO_Esc(kOptOK)),
          "", kDefSection, kGrabKeyPick, ScreensIni(), notice, val_file, val_section, validate, details, dialog);
      if (o == kOptRetry) {
        repeat_OUT = true;
        return true;
      }
    }
    // 7. Anything else shows the list again.
  }
}

}  // namespace velto
