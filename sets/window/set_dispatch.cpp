// The menu-code dispatcher: the set window's one entry point for actions
// given by code. A code goes first to the non-menu codes; any other code
// names an item of the main menu, whose Click handler runs after those of the
// menu heads above it, as long as the items tested are visible and enabled
// (or the caller forces the run). Describing a code builds its row from the
// live menu. A code no row names, a failed test, a describe-only code asked
// to run and an unknown action all end silently with an empty text.
#include <set>
#include <string_view>
#include <vector>

#include "keys/keys_menu_items.h"
#include "platform/controls/menu.h"
#include "sets/window/blockssetfrm.h"
#include "sets/window/set_menu_table.h"
#include "sets/window/set_menu_handlers.h"

namespace velto {

namespace {

// The codes DoMnuKeys serves itself; DoMnuKeysx serves the rest.
const std::set<std::string_view> kFirstHalf = {
    "B",   "BN",  "BY",  "C",   "E",   "E_4", "E_5", "EA",  "EE",  "EF",  "EFK", "EFL",
    "EG",  "EIA", "EIB", "EID", "EIG", "EIJ", "EIL", "EIO", "EIP", "EIS", "EK",  "EL",
    "EM",  "EN",  "EOA", "EOE", "EOG", "EON", "EOO", "EOP", "EOQ", "EOT", "EOXX7"};

bool VisEna(const platform::Menu* m) { return m != nullptr && m->Visible() && m->Enabled(); }

}  // namespace

std::string BlocksSetfrm::DoMnuKeys(const std::string& MnuAltKeys_IN, const std::string& Action_IN,
                                    bool DoEvenifNotVisEna_IN) {
  // 1. Non-menu codes first.
  std::string text;
  bool handled = false;
  DoNonMnuKeys(MnuAltKeys_IN, Action_IN, text, handled);
  if (handled) return text;
  // 2., 3. This half's codes; 4. the rest.
  if (kFirstHalf.count(MnuAltKeys_IN) != 0) return ServeMenuCode(MnuAltKeys_IN, Action_IN, DoEvenifNotVisEna_IN);
  return DoMnuKeysx(MnuAltKeys_IN, Action_IN, DoEvenifNotVisEna_IN);
}

std::string BlocksSetfrm::DoMnuKeysx(const std::string& MnuAltKeys_IN, const std::string& Action_IN,
                                     bool DoEvenifNotVisEna_IN) {
  if (kFirstHalf.count(MnuAltKeys_IN) != 0) return {};
  return ServeMenuCode(MnuAltKeys_IN, Action_IN, DoEvenifNotVisEna_IN);
}

std::string BlocksSetfrm::ServeMenuCode(const std::string& code, const std::string& action, bool force) {
  const MnuCodeDef* def = SET_MenuDef(code);
  if (def == nullptr) return {};
  platform::Menu* item = MenuOf(code);
  platform::Menu* e = MenuOf("E");
  platform::Menu* b = MenuOf("B");
  platform::Menu* ef = MenuOf("EF");
  const MnuHandler handler = def->handler;
  const std::int16_t index = def->kind == MnuKind::kUserItem ? 0 : -1;

  if (action == "-1") {
    // Each test reads the items again: a head's handler may change them.
    auto test = [&](std::initializer_list<const platform::Menu*> items) {
      if (force) return true;
      for (const platform::Menu* m : items) {
        if (!VisEna(m)) return false;
      }
      return true;
    };
    switch (def->kind) {
      case MnuKind::kTop:
      case MnuKind::kHelpItem:
      case MnuKind::kUrlItem:
      case MnuKind::kUserItem:
        if (test({item})) RunHandler(handler, index);
        break;
      case MnuKind::kBasicsItem:
        if (!test({b})) break;
        RunHandler(fMnu_B_Click);
        if (test({item, b})) RunHandler(handler);
        break;
      case MnuKind::kEItem:
      case MnuKind::kESubitem:
        if (!test({e})) break;
        RunHandler(fMnu_E_Click);
        if (test({item, e})) RunHandler(handler);
        break;
      case MnuKind::kOfflineItem:
        if (!test({e})) break;
        RunHandler(fMnu_E_Click);
        if (!test({ef, e})) break;
        RunHandler(fMnu_EF_Click);
        if (test({item, ef})) RunHandler(handler);
        break;
      case MnuKind::kDescribeOnly:
        break;
    }
    return {};
  }
  if (action != "-2") return {};

  // Describe: 1. the head's handler sets its items' state first.
  switch (def->kind) {
    case MnuKind::kEItem:
    case MnuKind::kESubitem:
    case MnuKind::kOfflineItem:
      RunHandler(fMnu_E_Click);
      break;
    case MnuKind::kBasicsItem:
      RunHandler(fMnu_B_Click);
      break;
    default:
      break;
  }
  // 2. The ancestors that make the group: from the head below the top menu
  //    down to the parent (none for U and the user items).
  std::vector<const platform::Menu*> ancestors;
  if (def->kind != MnuKind::kUrlItem && def->kind != MnuKind::kUserItem) {
    for (const MnuCodeDef* p = SET_MenuDef(def->parent); p != nullptr && !p->parent.empty();
         p = SET_MenuDef(p->parent)) {
      ancestors.insert(ancestors.begin(), MenuOf(std::string(p->code)));
    }
  }
  const auto n = static_cast<std::int32_t>(ancestors.size());
  const platform::Menu* first = n >= 1 ? ancestors[0] : item;
  const platform::Menu* second = n >= 2 ? ancestors[1] : item;
  const std::string field2 = def->kind == MnuKind::kDescribeOnly ? "0" : "-1";
  return KEYS_MenuItemsList(item, field2, SET_MenuDepth(*def), "", n, first, second, false);
}

std::string BlocksSetfrm::AllMnuKeys() const { return dNonMnuCodeList + SET_MenuCodeList(); }

}  // namespace velto
