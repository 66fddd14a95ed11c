// The set window's title and name counter, and the colour tables.
#include "sets/window/set_caption.h"

#include "common/core/host_hooks.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/ui/frm.h"
#include "common/ui/mse.h"
#include "dialogs/mb_captions.h"
#include "keys/keys_dispatch.h"
#include "keys/keys_map.h"
#include "keys/keys_names.h"
#include "pages/set_win.h"
#include "pages/sets_settings.h"
#include "sets/window/blockssetfrm.h"
#include "sets/state/set_host.h"
#include "sets/window/set_counters.h"

namespace velto {

namespace {

struct ColourRow {
  std::string_view list_code;
  std::string_view next_code;
};
// The position is the colour number: 2 picks {"EIA", "EOA"}. RowOf checks against kColPurple, not
// the array's size, so a row is needed for each number up to it.
constexpr ColourRow kColourRows[] = {{"EIB", ""}, {"EIJ", ""}, {"EIA", "EOA"},
                                     {"EIG", "EOG"}, {"EIY", ""}, {"EIP", "EOP"}};

const ColourRow* RowOf(std::int16_t colour) {
  if (colour < 0 || colour > kColPurple) return nullptr;
  return &kColourRows[colour];
}

// A negative cache means the setting was not read yet; afterwards it holds 0 or 1, so a later edit
// of the ini file has no effect until the cache turns negative again.
bool ShortSaveInd() {
  std::int32_t& cache = SETW_State().ShortSaveIndCache;
  if (cache < 0) {
    cache = INI_GetBoolOr("Main", "Short SaveToSet Ind", PAFN_State().gPAFN_MainIni, false) ? 1 : 0;
  }
  return cache == 1;
}

}  // namespace

// Reports a changed counter width through changed_OUT but lays nothing out itself; that is left to
// the caller, as in SET_Refresh.
void SET_Caption(BlocksSetfrm& win, const std::string& section, bool& changed_OUT) {
  changed_OUT = false;
  const std::string& main_ini = PAFN_State().gPAFN_MainIni;
  // 1. The name on the counter.
  std::string name;
  if (IsTrueTxt(INI_GetV("Main", "ET", main_ini, INI_MissingMode::kCurrent)) != kFalse) {
    name = INI_GetV(section, "UserName4Set", SET_SetsIni(), INI_MissingMode::kEmpty);
  }
  // Covers both the setting being off and a set without a user name.
  if (name.empty()) name = SET_DfltName(section);
  // 2. The title always shows the position name.
  const std::string title = " " + std::string(kProductName) + " - " + SET_DfltName(section);
  win.SetCaption(title);
  // 3. The scheduler window shows the same.
  if (auto* main = dynamic_cast<platform::Form*>(SET_Hooks().MainTmrHost())) {
    main->SetCaption(title);
    main->SetIcon(win.Icon());
  }
  // 4. Where saved pages go.
  const std::string& save_set = SET_State().SaveSetSecName;
  const bool short_ind = ShortSaveInd();
  if (save_set == section) {
    name += short_ind ? " +" : ". F2 SavePage";
  } else if (!short_ind && !save_set.empty()) {
    bool generated = false;
    name += ". Save to: " + SET_DisplayName(save_set, generated);
  }
  // 5. The counter, measured again only when its text changed; the set's
  //    name shows as the user typed it, "&" included.
  platform::Label& counter = win.fCnt(kColSets);
  const std::string caption = MB_CaptionLiteral(name);
  if (counter.Caption() != caption) {
    counter.SetCaption(caption);
    changed_OUT = LST_CntLabel(win, kColSets);
  }
}

void SET_Refresh(BlocksSetfrm& win) {
  bool changed = false;
  SET_Caption(win, win.dSetSecName, changed);
  // LST_CntLabel stands before || so that it runs for every colour; with changed first, one true
  // value would skip measuring the remaining counters.
  for (std::int16_t i = 0; i <= kColPurple; ++i) changed = LST_CntLabel(win, i) || changed;
  if (changed) LST_LayoutCounters(win);
}

std::string LST_ColourName(std::int16_t colour, bool capitalise) {
  if (colour < 0 || colour > kColPurple) return {};
  std::string name(kColourNames[colour]);
  // Needs a lower-case ASCII first letter: 'r' is 114, minus 97 plus 65 gives 82, which is 'R'.
  // The name is a copy, so kColourNames keeps its spelling.
  if (capitalise) name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return name;
}

std::string LST_ShowListCode(std::int16_t colour) {
  const ColourRow* row = RowOf(colour);
  return row == nullptr ? std::string() : std::string(row->list_code);
}

std::string LST_ShowNextCode(std::int16_t colour) {
  const ColourRow* row = RowOf(colour);
  return row == nullptr ? std::string() : std::string(row->next_code);
}

// Works through the pointer from NxtInxOf, so a "p" write lands where the next "h" reads. A 0 from
// "h" can mean index 0, no current window or a colour without an index.
std::int32_t LST_NxtInxToShow(const std::string& action, std::int16_t colour, std::int32_t value) {
  BlocksSetfrm* win = SET_CurrentWin();
  if (win == nullptr) return 0;
  std::int32_t* nxt = win->NxtInxOf(colour);
  if (nxt == nullptr) return 0;
  if (action == "h") return *nxt;
  if (action == "p") *nxt = value;
  return 0;
}

void SET_ShowErrIndicator(platform::Form* form, bool on) {
  BlocksSetfrm* win = SET_CurrentWin();
  if (win == nullptr) return;
  auto* main = dynamic_cast<platform::Form*>(SET_Hooks().MainTmrHost());
  if (on) {
    // The panel turns blue-violet and the window comes to the front; the
    // scheduler window names the dialog over it.
    win->fPicAll.SetBackColor(kAlertPicColour);
    WIN_ToForeground(win->hWnd());
    if (form != nullptr && main != nullptr && main->Visible()) {
      auto& own = SETW_State().MainCaptionBeforeDialog;
      // Saved only while nothing is held: a second dialog opened over the first would otherwise
      // store the combined title, and that would come back at the end.
      if (!own) own = main->Caption();
      main->SetCaption(form->Caption() + " - [" + win->Caption() + "]");
    }
    return;
  }
  // The colour and the scheduler window's own caption come back once the
  // last modal dialog closed.
  if (MSE_State().MSE_ModalOpen == kFalse) {
    win->fPicAll.SetBackColor(kNormalPicColour);
    auto& own = SETW_State().MainCaptionBeforeDialog;
    if (own && main != nullptr) main->SetCaption(*own);
    // Emptied even when there is no scheduler window, so the next dialog saves the caption of its
    // own time.
    own.reset();
  }
  SET_Host().QueueStatusMsg("", true);
}

std::string SET_KeyTextForCode(const std::string& code) {
  std::int32_t shift = -1;
  std::string description, action;
  const std::int32_t key = KEYS_FindKeyForAc(code, kKeysScreenSet, shift, description, action);
  if (key < 0) return {};
  std::string text = "[";
  // Shift 0 adds no prefix, and a number past the end of the names drops the prefix without
  // failing: with key F8 both give "[F8]".
  if (shift > 0) {
    const std::vector<std::string> shifts = KEYS_ShiftDescs();
    if (static_cast<std::size_t>(shift) < shifts.size()) text += shifts[static_cast<std::size_t>(shift)] + "+";
  }
  return text + KEYS_KeyName(key) + "]";
}

void SET_InstallIndicatorHooks() {
  // The cast is unchecked, so callers must pass a pointer that really is a platform::Form; null is
  // accepted and just skips the scheduler window's title.
  HostHooks().SET_ShowErrIndicator = [](HookForm form, std::int16_t on) {
    SET_ShowErrIndicator(static_cast<platform::Form*>(form), on != kFalse);
  };
  HostHooks().HOOK_ErrRefresh = [] { SET_ShowErrIndicator(nullptr, false); };
}


}  // namespace velto
