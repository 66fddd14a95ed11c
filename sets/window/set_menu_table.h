// The set window's main menu as data: every menu code in menu order with its
// control name, design caption, parent and kind. The kind fixes what running
// ("-1") and describing ("-2") the code does (set_dispatch.cpp).
//
// Codes are the control names without "fMnu_", in upper case ("EOxx7" gives
// "EOXX7"); element 0 of a user-menu array is "<ARRAY>(0)" ("Z_(0)",
// "ZZ1_(0)"). Codes compare exactly: "ez" is no code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sets/state/set_state.h"

namespace velto {

// The tree of the user menus every set window receives: bracket-mode chunks
// ("{}", "|"); "{CODE|1}" opens a submenu headed by CODE, "{CODE|-1}" is the
// submenu's last item, "-" a separator.
inline constexpr std::string_view kMnuTreeDef =
    "EZ|U|EK|EG|{EOXX|1}|EOXXV|EOXX7|EOXXG|EOXXD|EOXXT|EOXXW|EOXXI|EOXXF|{EOXXL|-1}|-|ES|EL|-|{EF|1}|"
    "EFK|{EFL|-1}|EM|EP|EN|EY|-|EW|ET|EE|EA|-|BY|BN|-|{EO|1}|EON|EOE|EOQ|EOT|-|EOG|EOA|EOO|{EOP|-1}|"
    "{EI|1}|EIL|EIS|-|EIB|EIJ|EIA|EIG|EIP|-|EID|{EIO|-1}";

enum class MnuKind : std::uint8_t {
  kTop,           // HOARDIXMENU, B, C, E, X: the item's own test
  kBasicsItem,    // under B: B's test and handler first
  kEItem,         // under E: E's test and handler first
  kESubitem,      // under EOXX, EO or EI: as an E item (those heads are not tested)
  kOfflineItem,   // under EF: E, then EF, then the item
  kHelpItem,      // under H: the item's own test (H has no handler)
  kUrlItem,       // U: the item's own test, no group
  kUserItem,      // element 0 of a user-menu array
  kDescribeOnly,  // separators and heads without a handler: "-1" runs nothing
};

struct MnuCodeDef {
  std::string_view code;
  std::string_view name;     // control name without "fMnu_"; an array's name for user items
  std::string_view caption;  // design caption
  std::string_view parent;   // code of the parent item; empty for the top menu
  MnuKind kind;
  MnuHandler handler;        // the Click handler's body; nullptr for describe-only codes
};

// The 84 codes in menu order.
const std::vector<MnuCodeDef>& SET_MenuTable();
// The definition of a code, nullptr when the menu has none.
const MnuCodeDef* SET_MenuDef(std::string_view code);
// "HOARDIXMENU|E|EZ|...|C|X": the codes in menu order.
const std::string& SET_MenuCodeList();
// Depth in the menu (the top menu 0).
std::int32_t SET_MenuDepth(const MnuCodeDef& def);
// The definition whose Click handler is this body, nullptr for none.
const MnuCodeDef* SET_MenuDefOf(MnuHandler handler);
// The name of the item's Click handler ("fMnu_EZ_Click", "fMnu_zz1__Click");
// empty for describe-only codes.
std::string SET_HandlerName(const MnuCodeDef& def);
// What the handler stores as the last function used (empty: nothing).
std::string SET_HandlerLastFn(std::string_view handler_name);

}  // namespace velto
