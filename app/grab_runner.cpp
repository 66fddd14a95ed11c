#include "app/grab_runner.h"

#include "app/main_tmr.h"
#include "app/start_paths.h"
#include "app/start_state.h"
#include "common/core/err.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "common/ui/doac.h"
#include "common/ui/frm.h"
#include "common/ui/mse.h"
#include "dialogs/mb_instances.h"
#include "dialogs/mb_state.h"
#include "dialogs/msgbxform.h"
#include "keys/keys_dispatch.h"
#include "platform/forms/object.h"
#include "channel/lcl_names.h"
#include "sets/window/blockssetfrm.h"
#include "sets/grab/grab_links.h"
#include "sets/saving/sav_forms.h"
#include "sets/saving/sav_page.h"
#include "sets/state/set_state.h"

namespace velto {

namespace {

constexpr char kBlank160 = '\xA0';

// The grab codes and their arguments (True = on).
struct GrabCode {
  const char* code;
  int selected;  // 1 on, 0 off, -1 [Main] ES, -2 [Main] GrabListES
  bool skip_limit, no_rule, from_list, images;
  const char* kind;
};
constexpr GrabCode kGrabCodes[] = {
    {"EZ", -1, false, false, false, false, ""},
    {"-GrabSel", 1, true, false, false, false, ""},
    {"-GrabAll", 0, true, false, false, false, ""},
    {"-GrabList", -2, false, true, true, false, ""},
    {"-GrabImgs", -1, true, false, false, true, "GrabIMG"},
};

const GrabCode* FindGrab(const std::string& code) {
  for (const GrabCode& g : kGrabCodes) {
    if (code == g.code) return &g;
  }
  return nullptr;
}

void RunGrab(const GrabCode& g, const std::string& section) {
  const std::string& ini = PAFN_State().gPAFN_MainIni;
  std::string entry = section, token(kLclPagesToken), kind = g.kind;
  bool selected = g.selected == 1;
  if (g.selected == -1) selected = INI_GetBool("Main", "ES", ini, INI_MissingMode::kCurrent);
  if (g.selected == -2) selected = INI_GetBool("Main", "GrabListES", ini, INI_MissingMode::kEmpty);
  bool quiet = false, skip = g.skip_limit, no_rule = g.no_rule, from_list = g.from_list, images = g.images;
  START_State().LastFnCode = "EZ";
  auto& gs = GRAB_State();
  gs.DetlIni = START_Paths().detl;
  gs.FtrIni = START_Paths().ftr;
  GRAB_FromIEDoc(entry, selected, token, quiet, skip, no_rule, from_list, images, kind);
}

// F2: the captured page saved into a chosen folder.
void RunSavePage(const std::string& section, bool as_flag) {
  START_State().LastFnCode = "EK";
  GRAB_State().DetlIni = START_Paths().detl;
  SAV_SavePage(section, as_flag);
}

// The status window's text with the description of the code after the last
// character 160.
void Describe(BlocksSetfrm& win, const std::string& code) {
  const std::string desc = CHUNK_Get(1, KEYS_DescribeOnForm(win, code));
  std::string text;
  auto& m = MSE_State();
  // The status window's message label comes back as an object: its text is
  // the label's caption.
  if (m.InfoMsgWin) {
    const runtime::Variant msg = FRM_GetMsgCtl(m.InfoMsgWin->Ref(), runtime::Variant(std::string()));
    const auto* label = msg.IsObject() ? dynamic_cast<const platform::Object*>(msg.Obj().get()) : nullptr;
    text = label != nullptr ? label->GetProperty("Caption").ToText() : msg.ToText();
  }
  const std::size_t mark = text.rfind(kBlank160);
  if (mark == std::string::npos) {
    text += kBlank160;
  } else {
    text.erase(mark + 1);
  }
  MSE_InfoMsg(text + gCRCR() + desc, kTrue);
}

// Any other code: menu codes on the current set window, in their order.
void ToSetWindow(const std::string& code, const std::shared_ptr<Msgbxform>& dialog) {
  // 1. A dialog open on top closes as cancelled first.
  MB_CancelOpenDialog(dialog);
  // 2. Bracketed codes are several items.
  VbArray<std::string> items;
  if (code.starts_with("{")) {
    CHUNK_SplitX(code, "|", "{}", items, 0, CHUNK_EscMark);
  } else {
    items.Assign(0, {code});
  }
  BlocksSetfrm* win = SET_CurrentWin();
  if (win == nullptr) runtime::Raise(runtime::kErrObjectVariableNotSet, "No set window for the code " + code);
  // 3. Put first from the last, so they run in their order.
  for (std::int32_t i = items.UBound(); i >= items.LBound(); --i) {
    std::int32_t used = 0;
    DOAC_Queue(*win, "-1|" + items(i), "False|", used, -1);
  }
}

}  // namespace

bool GRAB_IsGrabCode(const std::string& code) { return FindGrab(code) != nullptr; }

void GRAB_RunQueuedAcs() {
  const std::string detl = START_Paths().detl;
  // 1. The dialog open now, to close it before a menu code runs.
  std::shared_ptr<Msgbxform> dialog;
  if (MSE_State().MSE_ModalOpen != kFalse) dialog = MB_State().MB_CurDialog;
  // 2. The status window goes once the set window is idle.
  auto& m = MSE_State();
  if (m.InfoMsgWin && FRM_IsLoaded(m.InfoMsgWin.get()) && MT_State().main) {
    std::int32_t used = 0;
    DOAC_Queue(*MT_State().main, std::to_string(kMtAcCloseStatus), "|True|True", used, -1);
  }
  // 3. The queue is taken whole and emptied at once.
  const std::string queue = INI_GetV("Main", std::string(kGrabQueueKey), detl, INI_MissingMode::kCurrent);
  if (queue.empty()) return;
  INI_PutV("Main", std::string(kGrabQueueKey), "", detl);
  VbArray<std::string> entries;
  CHUNK_SplitX(queue, "|", "{}", entries, 0, CHUNK_EscMark);
  std::vector<std::string> sections;
  // 4. Each entry under its own trap: one failure never stops the rest.
  for (std::int32_t i = entries.LBound(); i <= entries.UBound(); ++i) {
    const std::string& entry = entries(i);
    const std::size_t bar = entry.find('|');
    std::string code = bar == std::string::npos ? entry : entry.substr(0, bar);
    const std::string section = bar == std::string::npos ? std::string() : entry.substr(bar + 1);
    sections.push_back(section);
    code = TXT_Replace(code, ">>", "|", kTrue);
    ErrTrap t("GRAB_RunQueuedAcs");
    t.SetExtra("Queued action " + code);
    t([&] {
      // 4.2 A key pressed twice within the key delay runs once.
      bool first = false;
      auto& sw = SETW_State();
      if (!sw.LastKeyCode.empty() && CHUNK_Get(1, code) == sw.LastKeyCode && !TO_IsUp(sw.KeyDelay, first)) return;
      // 4.3 What runs, in the status window.
      if (BlocksSetfrm* win = SET_CurrentWin()) Describe(*win, code);
      // 4.4 Dispatch.
      if (const GrabCode* g = FindGrab(code)) {
        RunGrab(*g, section);
      } else if (code == "EK" || code == "EK1") {
        RunSavePage(section, code == "EK1");
      } else if (code == "FA") {
        START_State().LastFnCode = "FA";
        GRAB_State().DetlIni = START_Paths().detl;
        SAV_SaveFormData(section);
      } else {
        ToSetWindow(code, dialog);
      }
    });
  }
  // 5. Every entry's section goes, skipped and failed ones included.
  for (const std::string& s : sections) {
    if (s.empty()) continue;
    std::int16_t quiet = -1;
    IgnoreErrors([&] { INI_EraseSection(s, detl, quiet); });
  }
}

}  // namespace velto
