// The non-menu codes: keys that act on browser pages or in the list
// dialogs, the grab and Firefox actions, help and show-next. The dispatcher
// offers every code here first; a code found here never reaches the menu.
#include <string_view>
#include <vector>

#include "common/core/llist.h"
#include "common/ui/doac.h"
#include "common/ui/frm.h"
#include "common/ui/mse.h"
#include "sets/window/blockssetfrm.h"
#include "sets/state/set_host.h"
#include "sets/state/set_state.h"

namespace velto {

namespace {

constexpr std::string_view kSeparator = "Dummy add split at End list";

struct NonMnuDef {
  std::string_view code;
  std::string_view description;
  std::string_view category;
};

// In the order DoNonMnuKeys tests them; codes compare exactly.
const std::vector<NonMnuDef> kCodes = {
    {kSeparator, "-", ""},
    {"-HL", "Show Help for Last Function Used", "Help"},
    {"-ShwNxtNewWin", "Show Next Item (from selected list) in new window", "Navigation keys"},
    {"-ShwNxt", "Show Next Item (from selected list)", "Navigation keys"},
    {"LookUnder", "Look Under (View Source Formatted)", "Special Keys"},
    {"-togadr", "Show address bar in current IE window", "Special Keys"},
    {"RClick", "Show Velto Menu", "Navigation keys"},
    {"DblClick", "Double Click (Lists only)", "Mouse Keys"},
    {"88", "Sort by selected Col (Lists only)", "Mouse Keys"},
    {"-LstItms", "Select Item from List (for selected list)", "Navigation keys"},
    {"-SwtchColr", "Switch selected List Color (for Show Next Item [F8])", "Navigation keys"},
    {"-redspcur", "Re-Display Page to Apply Show Images/Scripts (Page on a Velto list ONLY)", "Velto Keys"},
    {"-GrabByNmr", "Browsing By Numbers - Enter numbers of links to grab or surf to", "Velto Keys"},
    {"-U", "Refresh Page using IE (Page on a Velto list ONLY)", "Velto Keys"},
    {"-R", "Refresh Page - Send To Blue (Page on a Velto list ONLY)", "Velto Keys"},
    {"-L", "List Items Reqd (Page on a Velto list ONLY)", "Velto Keys"},
    {"-S", "Show Link Source (Page on a Velto list ONLY)", "Velto Keys"},
    {"-E", "Delete from List (Page on a Velto list ONLY)", "Velto Keys"},
    {"-V", "Add Saved Pages to Current Set when press F2", "Save Page"},
    {"FA", "Save Form Contents", "Save Page"},
    {"-SelSvdForms", "Load Saved Form Data", "Save Page"},
    {"-GrabSel", "Grab Selected Links.", "Velto Keys"},
    {"-GrabAll", "Grab All Links.", "Velto Keys"},
    {"-GrabList", "Select Links to Grab from a List.", "Velto Keys"},
    {"-GrabImgs", "Grab All/Selected Images from the page.", "Velto Keys"},
    {"-FFGr", "Open all Pages from Green List in FireFox tabs.", "Velto Keys"},
    {"-FFPu", "Open all Pages from Purple List in FireFox tabs.", "Velto Keys"},
    {"-FFAm", "Open all Pages from Amber List in FireFox tabs.", "Velto Keys"},
    {"-K", "Edit Link or Saved Page.", "Velto Keys"},
};

const NonMnuDef* Find(const std::string& code) {
  for (const NonMnuDef& d : kCodes) {
    if (d.code == code) return &d;
  }
  return nullptr;
}

bool IsPageKey(std::string_view code) {
  return code == "-redspcur" || code == "-GrabByNmr" || code == "-U" || code == "-R" || code == "-L" ||
         code == "-S" || code == "-E";
}

}  // namespace

void BlocksSetfrm::DoNonMnuKeys(const std::string& Code, const std::string& Action, std::string& Text_OUT,
                                bool& Handled_OUT) {
  // 1. The code's definition; a code that is not one is not handled.
  const NonMnuDef* def = Find(Code);
  Handled_OUT = def != nullptr;
  if (def == nullptr) return;
  if (Action == "-2") {
    // 2. The description asked for: its text, the menu fields and the category.
    Text_OUT = def->code == kSeparator
                   ? std::string("-|-1|-1|-1|-1")
                   : std::string(def->description) + "|-1|-1|-1|-1||" + std::string(def->category);
  } else if (Action == "-1") {
    // 3. The code is run.
    RunNonMnuCode(Code);
  }
}

void BlocksSetfrm::RunNonMnuCode(const std::string& code) {
  auto set_last = [](const std::string& c) { SET_Hooks().SetLastFnCode(c); };
  if (code == kSeparator || code == "DblClick" || code == "88" || code == "FA") return;
  if (code == "-HL") {
    if (DoAcHost* main = SET_Hooks().MainTmrHost()) {
      DOAC_Cancel(*main, std::to_string(kSetMtAcStatusText));
    } else {
      SET_NotAvailable("scheduler window (cancelling the browser status text)");
    }
    SET_Ops().HLP_ShowFnHelp(SET_Hooks().GetLastFnCode());
  } else if (code == "-ShwNxtNewWin" || code == "-ShwNxt") {
    set_last("EON");
    SET_Ops().ShowNextSelected(*this, code == "-ShwNxtNewWin");
    set_last("EON");
  } else if (code == "LookUnder") {
    set_last("LookUnder");
  } else if (code == "-togadr") {
    set_last("EID");
  } else if (code == "RClick") {
    NonMnuRClick();
  } else if (code == "-LstItms") {
    set_last("EIG");
    SET_Ops().ListSelectedColour(*this);
  } else if (code == "-SwtchColr") {
    set_last("EON");
    SET_Ops().SwitchF8Colour(*this);
  } else if (IsPageKey(code)) {
    SET_Ops().LST_DoPageKeyAc(code, "");
  } else if (code == "-V") {
    SET_Ops().SETS_SetSaveSet(SET_CurrentWin() != nullptr ? SET_CurrentWin()->dSetSecName : dSetSecName);
  } else if (code == "-SelSvdForms") {
    SET_Ops().SAV_LoadFormData();
  } else if (code == "-GrabSel" || code == "-GrabAll" || code == "-GrabList" || code == "-GrabImgs") {
    SET_Ops().CHKKY_ReqAction(code);
  } else if (code == "-FFGr" || code == "-FFPu" || code == "-FFAm") {
    const std::int16_t colour = code == "-FFGr" ? kColGreen : code == "-FFPu" ? kColPurple : kColAmber;
    SET_Ops().LST_OpenSelected(*this, "FireFox", colour, L_InxListS(*ColourList(colour), 1));
  } else if (code == "-K") {
    SET_Ops().LST_DoPageKeyAcK(*this, "-K");
  }
}

// RClick: the main menu at the lower right corner of the picture box,
// whatever the mouse position.
void BlocksSetfrm::NonMnuRClick() {
  // 1.-3.
  MSE_HideInfoMsg();
  WIN_ToForeground(hWnd());
  SET_Host().QueueStatusMsg("", true);
  // 4. Fresh check marks on the user menu items.
  SET_Ops().SetUserMnuChecks(*this);
  // 5. The menu opens at the lower right corner of the picture box.
  MSE_State().MSE_PopupX = fPicAll.Width();
  MSE_State().MSE_PopupY = fPicAll.Height();
  MSE_PopupMenu(*this, fMnu_HoardixMenu());
}

}  // namespace velto
