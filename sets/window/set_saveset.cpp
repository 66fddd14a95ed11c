/*
 * Lets the user pick one of the loaded set windows as the save set and records the choice. The
 * windows are gathered into two parallel arrays, display names and section names, so the row
 * picked in one is the index into the other. The chosen section then goes to the shared set state,
 * the current window's caption and the ini file, and last to that window's counters.
 */
#include "sets/window/set_saveset.h"

#include "common/core/llist.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/text/txt.h"
#include "common/ui/frm.h"
#include "dialogs/mb_seqedit.h"
#include "pages/sets_settings.h"
#include "sets/window/blockssetfrm.h"
#include "sets/state/set_state.h"

namespace velto {

namespace {

constexpr std::int16_t kButtonOK = 1;

}  // namespace

void SETS_ListLoaded(VbArray<std::string>& names_OUT, VbArray<std::string>& sections_OUT,
                     const std::string& current_section, std::int32_t& position_INOUT, const std::string& infix) {
  // 1. Both lists start with one empty item.
  names_OUT = VbArray<std::string>(0, 0);
  sections_OUT = VbArray<std::string>(0, 0);
  // 2. One item per set window, in the order they are found.
  L_ListO forms;
  FRM_FindByTag(std::string(kSetWinKind), forms);
  std::int32_t i = 0;
  for (const auto& form : forms.Items()) {
    const auto* win = dynamic_cast<const BlocksSetfrm*>(form.get());
    // A form that is not a set window is skipped before i advances, so the rows stay without gaps
    // and the number in the text equals the row.
    if (win == nullptr) continue;
    ++i;
    bool generated = false;
    names_OUT.ReDimPreserve(i);
    sections_OUT.ReDimPreserve(i);
    names_OUT(i) = std::to_string(i) + infix + SET_DisplayName(win->dSetSecName, generated);
    sections_OUT(i) = win->dSetSecName;
    if (win->dSetSecName == current_section) position_INOUT = i;
  }
}

std::string OPT_SelSaveSet(const std::string& current_section, bool store) {
  // 1. The loaded sets.
  VbArray<std::string> names, sections;
  // Stays -1 when the current save set has no loaded window; the check on a.current below treats
  // that as no choice.
  std::int32_t position = -1;
  SETS_ListLoaded(names, sections, current_section, position, ". Set: ");
  // 2. A pick list with its own cancel number.
  MbSeqArgs a;
  a.message = "Select set to which all pages and images saved using the " + std::string(kProductName) +
              " save functions will be added." + gCR();
  a.what = "set";
  a.first = 1;
  a.list_size = "5000|1500";
  a.extra_button = "&OK";
  a.more_buttons = "|&Cancel";
  a.cancel_offset = 1;
  a.current = position;
  a.no_up_down = true;
  const std::int16_t r = MB_SeqEditor(a, names);
  // 3. Only OK with a set selected chooses one.
  if (r != kButtonOK || a.current < 1 || a.current > sections.UBound()) return {};
  const std::string chosen = sections(a.current);
  // Without store the section is only returned, and the save set stays as it was.
  if (store) SETS_SetSaveSet(chosen);
  return chosen;
}

void SETS_SetSaveSet(const std::string& section) {
  // Set before the window calls below, so they run with the new section already in the state.
  // Without a current window, the state and the ini file are still updated.
  SET_State().SaveSetSecName = section;
  BlocksSetfrm* win = SET_CurrentWin();
  if (win != nullptr) SET_Ops().SET_Caption(*win, "");
  INI_PutV(std::string(kSetsMain), "SetSecName_Save", section, SET_SetsIni());
  if (win != nullptr) {
    SET_Ops().LST_CntLabel(*win, kColSets);
    SET_Ops().LST_CntLabel(*win, kColPurple);
    SET_Ops().LST_LayoutCounters(*win);
  }
}

}  // namespace velto
