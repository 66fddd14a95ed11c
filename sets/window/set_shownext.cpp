// The show-next choice and the items of the Show Next submenu.
#include "sets/window/set_shownext.h"

#include "common/core/host_hooks.h"
#include "common/text/txt.h"
#include "platform/controls/menu.h"
#include "sets/window/blockssetfrm.h"
#include "pages/sets_settings.h"
#include "sets/window/set_counters.h"
#include "sets/window/set_win_view.h"
#include "sets/window/set_menu_handlers.h"

namespace velto {

namespace {

std::int32_t Count(BlocksSetfrm& win, std::int16_t colour) { return L_UbndS(*win.ColourList(colour), -1); }

bool ShowNextOf(BlocksSetfrm& win, std::int16_t colour, bool new_win) {
  auto& show = SET_Hooks().ShowNext;
  if (!show) {
    SET_NotAvailable("LST_ShowNext");
    return false;
  }
  return show(win, colour, new_win);
}

void MarkAlone(BlocksSetfrm& win, std::int16_t colour) { LST_MarkShowNextColour(win, colour, false); }

// A Show Next item: the browser is started once on a blank page and closed
// before the page window opens, then one step is taken.
void ShowNextItem(BlocksSetfrm& win, const char* code) {
  SET_Ops().IE_StartQuitBlank();
  ShowNextByCode(win, code, false);
}

void MarkItem(BlocksSetfrm& win, std::int16_t colour, bool add_amber) {
  MarkAlone(win, colour);
  if (add_amber) LST_MarkShowNextColour(win, kColAmber, true);
}

// The head of the submenu: the F8 item that matches the marks is checked.
void MenuHeadE(BlocksSetfrm& win) {
  static constexpr std::pair<const char*, const char*> kItems[] = {
      {"EOT", "2|3"}, {"EON", "3"}, {"EOE", "2"}, {"EOQ", "5"}};
  const std::string marks = LST_MarkedColours(win);
  for (const auto& [code, wanted] : kItems) {
    if (platform::Menu* item = win.MenuOf(code)) item->SetChecked(marks == wanted);
  }
}

}  // namespace

void ShowNextByCode(BlocksSetfrm& win, const std::string& code, bool new_win) {
  // 1. The code is remembered as the last one run.
  SET_Hooks().SetLastFnCode(code);
  // 2. Amber or Green walks Green while it holds an item.
  std::string step = code;
  if (step == "EOO") step = Count(win, kColGreen) < 1 ? "EOA" : "EOG";
  const std::string marks = LST_MarkedColours(win);
  bool shown = false;
  if (step == "EOP") {
    // 3. Purple alone is marked and walked.
    MarkAlone(win, kColPurple);
    shown = ShowNextOf(win, kColPurple, new_win);
  } else if (step == "EOA") {
    // 4. A choice that holds Amber stays.
    if (!LST_IsMarked(marks, kColAmber)) MarkAlone(win, kColAmber);
    shown = ShowNextOf(win, kColAmber, new_win);
  } else if (step == "EOG") {
    // 5. The shown Green item has moved to Purple, so the next one now sits
    //    at the old index.
    if (!LST_IsMarked(marks, kColGreen)) MarkAlone(win, kColGreen);
    shown = ShowNextOf(win, kColGreen, new_win);
    if (shown) --win.dNxtInxGtoShow;
  }
  // 6. The set's state is stored once the next index is final.
  if (shown) SET_PersistState(win.View());
}

void ShowNextSelected(BlocksSetfrm& win, bool new_win) {
  const std::string marks = LST_MarkedColours(win);
  const char* code = marks == "2|3" ? "EOO" : marks == "3" ? "EOG" : marks == "2" ? "EOA" : marks == "5" ? "EOP" : nullptr;
  if (code != nullptr) ShowNextByCode(win, code, new_win);
}

void SwitchF8Colour(BlocksSetfrm& win) {
  const std::string marks = LST_MarkedColours(win);
  win.RunHandler(marks == "3" ? fMnu_EOE_Click : marks == "2" ? fMnu_EOQ_Click : marks == "5" ? fMnu_EOT_Click : fMnu_EON_Click);
}

void ListSelectedColour(BlocksSetfrm& win) {
  const std::string marks = LST_MarkedColours(win);
  if (marks == "2|3") {
    if (Count(win, kColGreen) >= 1) {
      win.RunHandler(fMnu_EIG_Click);
    } else if (Count(win, kColAmber) >= 1) {
      win.RunHandler(fMnu_EIA_Click);
    } else {
      LST_UbndOrSay(*win.ColourList(kColAmber), "green or amber", true);
    }
  } else if (marks == "3") {
    win.RunHandler(fMnu_EIG_Click);
  } else if (marks == "2") {
    win.RunHandler(fMnu_EIA_Click);
  } else if (marks == "5") {
    win.RunHandler(fMnu_EIP_Click);
  }
}

std::int32_t LST_UbndOrSay(const L_ListS& list, const std::string& colour_name, bool say) {
  const std::int32_t ubound = list.HasStorage() ? L_UbndS(list, -1) : 0;
  if (say && ubound <= 0) {
    MB_Msg("At present there are no entries in the " + colour_name + " list." + gCRCR() +
               "Select Links and press the Hoardix key to add requests for web pages.",
           "0", "", "");
  }
  return ubound;
}

void fMnu_EOG_Click(BlocksSetfrm& win, std::int16_t) { ShowNextItem(win, "EOG"); }
void fMnu_EOA_Click(BlocksSetfrm& win, std::int16_t) { ShowNextItem(win, "EOA"); }
void fMnu_EOO_Click(BlocksSetfrm& win, std::int16_t) { ShowNextItem(win, "EOO"); }
void fMnu_EOP_Click(BlocksSetfrm& win, std::int16_t) { ShowNextItem(win, "EOP"); }
void fMnu_EON_Click(BlocksSetfrm& win, std::int16_t) { MarkItem(win, kColGreen, false); }
void fMnu_EOE_Click(BlocksSetfrm& win, std::int16_t) { MarkItem(win, kColAmber, false); }
void fMnu_EOQ_Click(BlocksSetfrm& win, std::int16_t) { MarkItem(win, kColPurple, false); }
void fMnu_EOT_Click(BlocksSetfrm& win, std::int16_t) { MarkItem(win, kColGreen, true); }
void fMnu_E_Click(BlocksSetfrm& win, std::int16_t) { MenuHeadE(win); }

}  // namespace velto
