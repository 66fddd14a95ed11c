#include "options/tips.h"

#include "common/core/vbtypes.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "dialogs/ctl_table.h"
#include "dialogs/mb_dialog.h"
#include "dialogs/mb_instances.h"
#include "dialogs/mb_wrappers.h"
#include "dialogs/mbo.h"
#include "runtime/variant.h"

namespace velto {

namespace {

constexpr std::int16_t kTipOK = 1;
constexpr std::int16_t kTipNext = 2;
constexpr std::int16_t kTipPrev = 3;

const std::string& TipsFile() {
  static const std::string file(INI_HostFile);
  return file;
}

std::int32_t CurrNo() {
  return static_cast<std::int32_t>(TXT_Val(INI_GetV(kTipsSection, "Curr No", TipsFile(), INI_MissingMode::kEmpty)));
}

}  // namespace

void TIPS_Show(std::int16_t force, const platform::Picture& picture, const std::string& text) {
  // 1. At start only when the user wants them.
  if (force != -1 && !INI_GetBool(kTipsSection, "Show At Start", TipsFile(), INI_MissingMode::kCurrent)) return;
  for (;;) {
    // 2.-3. The tip to show; past the last one (or before the first) the
    //       tips start again at T0.
    std::int32_t n = CurrNo();
    std::string tip = INI_GetV(kTipsSection, "T" + std::to_string(n), TipsFile(), INI_MissingMode::kMarker);
    if (tip.rfind(INI_NotFound, 0) == 0 && n != 0) {
      n = 0;
      tip = INI_GetV(kTipsSection, "T0", TipsFile(), INI_MissingMode::kMarker);
    }
    if (tip.rfind(INI_NotFound, 0) == 0) {
      MB_MsgOK("All tips have been deleted.");
      return;
    }
    // 4. The next start shows the next tip.
    INI_PutV(kTipsSection, "Curr No", std::to_string(n + 1), TipsFile());
    // 5. The header between the caller's two texts.
    const std::string number = std::to_string(n + 1);
    const std::string msg =
        CHUNK_Get(1, text) + "Velto tips." + gCR() + "  *** Tip No " + number + " *** " + gCR() + CHUNK_Get(2, text);
    // 6. The tip in a multi-line box, and the start-up switch.
    VbArray<std::string> defs(0, 0), vals(0, 0);
    ARR_Tbl lists(0, 0, 0, 0);
    MB_AddCtl("TextBox", MB_CtlSpec("4000|1500||||||||True"), tip, defs, vals, lists, false);
    MB_AddCtl("JustAddHeight", "60", "", defs, vals, lists, false);
    const bool at_start = INI_GetBool(kTipsSection, "Show At Start", TipsFile(), INI_MissingMode::kEmpty);
    const std::int32_t check =
        MB_AddCtl("CheckBox", "Show Tips At &Startup", at_start ? "1" : "0", defs, vals, lists, false);
    MB_AddCtl("JustAddHeight", "60", "", defs, vals, lists, false);
    // 7.-8. The information icon, the picture behind the text, bold text;
    //       Esc is OK.
    const std::string options = "64|" + MBO_SetPic(picture) + MBO_TextBold() + MBO_Esc(kTipOK);
    std::string details;
    std::shared_ptr<Msgbxform> dialog;
    const std::int16_t r =
        MB_Dialog(msg, runtime::Variant(std::string("&OK|&Next Tip|&Prev Tip")), runtime::Variant(options),
                  "- [Tip No " + number + "]", defs, vals, lists, details, dialog);
    // 9. The switch as the user left it.
    INI_PutV(kTipsSection, "Show At Start", TXT_Val(vals(check)) == 1, TipsFile());
    // 10. Prev Tip steps back one before the next round; Next Tip shows the
    //     number already stored.
    if (r == kTipPrev) {
      INI_PutV(kTipsSection, "Curr No", std::to_string(n - 1), TipsFile());
    } else if (r != kTipNext) {
      return;
    }
  }
}

}  // namespace velto
