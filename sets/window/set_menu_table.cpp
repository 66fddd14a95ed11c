/*
 * Answers questions about the menu from one constant table: a code or a handler leads to its row,
 * and a row leads to its depth and its handler's name. The text stored as last function used comes
 * in two steps, as SET_HandlerName builds the name from a row and SET_HandlerLastFn turns it into
 * text, through a small map of exceptions first and a naming rule otherwise. The code index and
 * the joined code list are built from the table at their first use and kept, so those first calls
 * must come after the table is constructed.
 */
#include "sets/window/set_menu_table.h"

#include <map>

#include "sets/window/set_menu_handlers.h"

namespace velto {

namespace {

using K = MnuKind;

// Row order matters: SET_MenuCodeList joins the codes in this order and SET_MenuDefOf takes the
// first match. A parent must be the code, not the name, of another row, or the climb in
// SET_MenuDepth breaks. Name and handler must agree, letter case included, because the handler's
// name is built from the name field: "EOxx7" goes with fMnu_EOxx7_Click though its code is
// "EOXX7". Rows of kind kDescribeOnly carry nullptr. The texts are views of string literals, so
// they stay valid for the whole run.
const std::vector<MnuCodeDef> kTable = {
    {"HOARDIXMENU", "HoardixMenu", "HoardixMenu", "", K::kTop, fMnu_HoardixMenu_Click},
    {"E", "E", "Hoardix and Sav&ePage menu items", "HOARDIXMENU", K::kTop, fMnu_E_Click},
    {"EZ", "EZ", "Hoardix - Gra&b Links - &Z  [F7]", "E", K::kEItem, fMnu_EZ_Click},
    {"U", "U", "Enter &URL to Grab and Save", "E", K::kUrlItem, fMnu_U_Click},
    {"EK", "EK", "&V Save Page [F2]", "E", K::kEItem, fMnu_EK_Click},
    {"EG", "EG", "V Save Pa&ge As ...  [Ctrl+F2]", "E", K::kEItem, fMnu_EG_Click},
    {"EOXX", "EOXX", "&Options", "E", K::kDescribeOnly, nullptr},
    {"EOXXV", "EOXXV", "Sa&ve Page Options", "EOXX", K::kESubitem, fMnu_EOXXV_Click},
    {"EOXX7", "EOxx7", "Hoardix - Current F&7 Options", "EOXX", K::kESubitem, fMnu_EOxx7_Click},
    {"EOXXG", "EOXXG", "&Hoardix Options", "EOXX", K::kESubitem, fMnu_EOXXG_Click},
    {"EOXXF", "EOXXF", "Page &Fetcher n Version Check", "EOXX", K::kESubitem, fMnu_EOXXF_Click},
    {"EOXXW", "EOXXW", "Vie&w", "EOXX", K::kESubitem, fMnu_EOXXW_Click},
    {"EOXXI", "EOXXI", "&IE Setup - Add or Remove IE toolbar and IE context menu", "EOXX", K::kESubitem, fMnu_EOXXI_Click},
    {"EOXXT", "EOXXT", "Lis&t n Show", "EOXX", K::kESubitem, fMnu_EOXXT_Click},
    {"EOXXS", "EOXXS", "&Saved Options", "EOXX", K::kESubitem, fMnu_EOXXS_Click},
    {"EOXXL", "EOXXL", "Defau&lts for New Sets", "EOXX", K::kESubitem, fMnu_EOXXL_Click},
    {"EOXXD", "EOXXD", "&Define Keys", "EOXX", K::kESubitem, fMnu_EOXXD_Click},
    {"E_9", "E_9", "-", "E", K::kDescribeOnly, nullptr},
    {"ES", "ES", "&Selected Only", "E", K::kEItem, fMnu_ES_Click},
    {"EL", "EL", "Get Only &Links Containing ...", "E", K::kEItem, fMnu_EL_Click},
    {"E_4", "E_4", "-", "E", K::kEItem, fMnu_E_4_Click},
    {"EM", "EM", "Show I&mages", "E", K::kEItem, fMnu_EM_Click},
    {"EP", "EP", "Enable Scri&pts", "E", K::kEItem, fMnu_EP_Click},
    {"EN", "EN", "Enable Plug I&ns (media player, flash, etc.)", "E", K::kEItem, fMnu_EN_Click},
    {"EY", "EY", "Appl&y changes to Show Images/Scripts/Plug Ins when display page", "E", K::kEItem, fMnu_EY_Click},
    {"E_2", "E_2", "-", "E", K::kDescribeOnly, nullptr},
    {"EW", "EW", "Ne&w set of links", "E", K::kEItem, fMnu_EW_Click},
    {"ET", "ET", "Show Se&t Name", "E", K::kEItem, fMnu_ET_Click},
    {"EA", "EA", "S&ave Set", "E", K::kEItem, fMnu_EA_Click},
    {"EE", "EE", "Op&en Saved Set", "E", K::kEItem, fMnu_EE_Click},
    {"E_5", "E_5", "-", "E", K::kEItem, fMnu_E_5_Click},
    {"EF", "EF", "O&ffline Browsing", "E", K::kEItem, fMnu_EF_Click},
    {"EFK", "EFK", "Show Info for each Lin&k", "EF", K::kOfflineItem, fMnu_EFK_Click},
    {"EFL", "EFL", "Check which &Links available now", "EF", K::kOfflineItem, fMnu_EFL_Click},
    {"E_3", "E_3", "-", "E", K::kDescribeOnly, nullptr},
    {"EO", "EO", "Show Nex&t", "E", K::kDescribeOnly, nullptr},
    {"EON", "EON", "F8 to Show &Next Green", "EO", K::kESubitem, fMnu_EON_Click},
    {"EOE", "EOE", "F8 to Show N&ext Amber", "EO", K::kESubitem, fMnu_EOE_Click},
    {"EOQ", "EOQ", "F8 to Show Ne&xt Purple", "EO", K::kESubitem, fMnu_EOQ_Click},
    {"EOT", "EOT", "F8 to Show Nex&t Amber or Green", "EO", K::kESubitem, fMnu_EOT_Click},
    {"EO_2", "EO_2", "-", "EO", K::kDescribeOnly, nullptr},
    {"EOG", "EOG", "Show Next &Green", "EO", K::kESubitem, fMnu_EOG_Click},
    {"EOA", "EOA", "Show Next &Amber", "EO", K::kESubitem, fMnu_EOA_Click},
    {"EOO", "EOO", "Show Next Amber &or Green", "EO", K::kESubitem, fMnu_EOO_Click},
    {"EOP", "EOP", "Show Next &Purple", "EO", K::kESubitem, fMnu_EOP_Click},
    {"EI", "EI", "&Info. Link Lists. Sets", "E", K::kDescribeOnly, nullptr},
    {"EIL", "EIL", "Cycle - show next Set of &Links   [Ctrl+Shift+Y]", "EI", K::kESubitem, fMnu_EIL_Click},
    {"EIS", "EIS", "Select from List of &Sets", "EI", K::kESubitem, fMnu_EIS_Click},
    {"EI_3", "EI_3", "-", "EI", K::kDescribeOnly, nullptr},
    {"EIG", "EIG", "&Green (complete) URL-File List", "EI", K::kESubitem, fMnu_EIG_Click},
    {"EIA", "EIA", "&Amber (partial) URL-File List", "EI", K::kESubitem, fMnu_EIA_Click},
    {"EIP", "EIP", "&Purple (viewed) URL-File List", "EI", K::kESubitem, fMnu_EIP_Click},
    {"EIJ", "EIJ", "Red (re&jected) URL-File List", "EI", K::kESubitem, fMnu_EIJ_Click},
    {"EIB", "EIB", "&Blue (requested) URL-File List", "EI", K::kESubitem, fMnu_EIB_Click},
    {"EID", "EID", "&Define Keys", "EI", K::kESubitem, fMnu_EID_Click},
    {"EIO", "EIO", "&Options", "EI", K::kESubitem, fMnu_EIO_Click},
    {"B", "B", "&Basics", "HOARDIXMENU", K::kTop, fMnu_B_Click},
    {"BY", "BY", "C&ycle - Show Next IE window   [F9]", "B", K::kBasicsItem, fMnu_BY_Click},
    {"BN", "BN", "Fill scree&n   [Ctrl+Shift+N]", "B", K::kBasicsItem, fMnu_BN_Click},
    {"_1", "_1", "-", "HOARDIXMENU", K::kDescribeOnly, nullptr},
    {"Z_(0)", "z_", "1", "HOARDIXMENU", K::kUserItem, fMnu_z__Click},
    {"ZZ1", "zz1", "21", "HOARDIXMENU", K::kDescribeOnly, nullptr},
    {"ZZ1_(0)", "zz1_", "31", "ZZ1", K::kUserItem, fMnu_zz1__Click},
    {"ZZ2", "zz2", "22", "HOARDIXMENU", K::kDescribeOnly, nullptr},
    {"ZZ2_(0)", "zz2_", "32", "ZZ2", K::kUserItem, fMnu_zz2__Click},
    {"ZZ3", "zz3", "23", "HOARDIXMENU", K::kDescribeOnly, nullptr},
    {"ZZ3_(0)", "zz3_", "33", "ZZ3", K::kUserItem, fMnu_zz3__Click},
    {"ZZ4", "zz4", "24", "HOARDIXMENU", K::kDescribeOnly, nullptr},
    {"ZZ4_(0)", "zz4_", "34", "ZZ4", K::kUserItem, fMnu_zz4__Click},
    {"ZZ5", "zz5", "25", "HOARDIXMENU", K::kDescribeOnly, nullptr},
    {"ZZ5_(0)", "zz5_", "35", "ZZ5", K::kUserItem, fMnu_zz5__Click},
    {"_4", "_4", "-", "HOARDIXMENU", K::kDescribeOnly, nullptr},
    {"H", "H", "&Help", "HOARDIXMENU", K::kDescribeOnly, nullptr},
    {"HC", "HC", "&Contents", "H", K::kHelpItem, fMnu_HC_Click},
    {"HL", "HL", "Help for &Last function  [Alt+F1]", "H", K::kHelpItem, fMnu_HL_Click},
    {"HI", "HI", "Keys available on &IE windows", "H", K::kHelpItem, fMnu_HI_Click},
    {"HK", "HK", "&Keys", "H", K::kHelpItem, fMnu_HK_Click},
    {"HM", "HM", "Show Sa&me Help Again", "H", K::kHelpItem, fMnu_HM_Click},
    {"H_1", "H_1", "-", "H", K::kDescribeOnly, nullptr},
    {"HQ", "HQ", "Problems - &Quality Feedback Agent", "H", K::kHelpItem, fMnu_HQ_Click},
    {"HT", "HT", "&Tips", "H", K::kHelpItem, fMnu_HT_Click},
    {"HA", "HA", "&About", "H", K::kHelpItem, fMnu_HA_Click},
    {"C", "C", "&Close Set", "HOARDIXMENU", K::kTop, fMnu_C_Click},
    {"X", "X", "E&xit && Keep all Sets", "HOARDIXMENU", K::kTop, fMnu_X_Click},
};

// Handlers whose stored text is not their own code; frame-only handlers,
// the E head, Help for last function and the user-menu items store nothing.
const std::map<std::string_view, std::string_view> kLastFnTexts = {
    {"fMnu_C_Click", "c"},
    {"fMnu_HC_Click", "hc"},
    {"fMnu_HK_Click", "hk"},
    {"fMnu_HI_Click", "hi"},
    {"fMnu_HM_Click", "hm"},
    {"fMnu_HQ_Click", "hq"},
    {"fMnu_HA_Click", "HA"},
    {"fMnu_HT_Click", "ht"},
    {"fMnu_X_Click", "x"},
    {"fMnu_EOxx7_Click", "EOXX7"},
    {"fMnu_HoardixMenu_Click", ""},
    {"fMnu_B_Click", ""},
    {"fMnu_E_Click", ""},
    {"fMnu_EF_Click", ""},
    {"fMnu_E_4_Click", ""},
    {"fMnu_E_5_Click", ""},
    {"fMnu_EOXXS_Click", ""},
    {"fMnu_HL_Click", ""},
    {"fMnu_z__Click", ""},
    {"fMnu_zz1__Click", ""},
    {"fMnu_zz2__Click", ""},
    {"fMnu_zz3__Click", ""},
    {"fMnu_zz4__Click", ""},
    {"fMnu_zz5__Click", ""},
};

}  // namespace

// Hands out the table itself, not a copy, so the address of an element equals the pointer
// SET_MenuDef or SET_MenuDefOf gives for that row.
const std::vector<MnuCodeDef>& SET_MenuTable() { return kTable; }

// Looks the code up in a map built once, on the first call. The pointer returned refers to a table
// row and stays valid, since the constant vector never reallocates. Callers have to test it for
// nullptr before use.
const MnuCodeDef* SET_MenuDef(std::string_view code) {
  static const std::map<std::string_view, const MnuCodeDef*> by_code = [] {
    std::map<std::string_view, const MnuCodeDef*> m;
    // Codes must be unique: with a duplicate the later row would replace the earlier one here,
    // while the code list would still name both.
    for (const MnuCodeDef& d : kTable) m[d.code] = &d;
    return m;
  }();
  auto it = by_code.find(code);
  return it == by_code.end() ? nullptr : it->second;
}

// Joined on the first call and kept, so later calls return a reference to the same string.
const std::string& SET_MenuCodeList() {
  static const std::string list = [] {
    std::string s;
    for (const MnuCodeDef& d : kTable) {
      // The bar goes before every code but the first, which leaves none at either end. A code must
      // therefore not contain a bar itself.
      if (!s.empty()) s += '|';
      s += d.code;
    }
    return s;
  }();
  return list;
}

// Counts the steps up the parent links to the row with an empty parent. For "EFK" the climb is EF,
// E, HOARDIXMENU, which gives 3.
std::int32_t SET_MenuDepth(const MnuCodeDef& def) {
  std::int32_t depth = 0;
  // The lookup result is used without a test, so each parent named in the table needs a row of its
  // own, and the links must not form a loop.
  for (const MnuCodeDef* d = &def; !d->parent.empty(); d = SET_MenuDef(d->parent)) ++depth;
  return depth;
}

const MnuCodeDef* SET_MenuDefOf(MnuHandler handler) {
  // Describe-only rows hold nullptr too, so without this test a null handler would match the first
  // of them, "EOXX".
  if (handler == nullptr) return nullptr;
  for (const MnuCodeDef& d : kTable) {
    if (d.handler == handler) return &d;
  }
  return nullptr;
}

// Uses the name, not the code, because handler names keep their letter case and an array's own
// underscore: "zz1_" gives "fMnu_zz1__Click", with two underscores.
std::string SET_HandlerName(const MnuCodeDef& def) {
  if (def.kind == MnuKind::kDescribeOnly) return {};
  return "fMnu_" + std::string(def.name) + "_Click";
}

// Expects a name as SET_HandlerName builds it. The exceptions are matched with letter case, so
// "fMnu_eoxx7_Click" would miss its entry.
std::string SET_HandlerLastFn(std::string_view handler_name) {
  auto it = kLastFnTexts.find(handler_name);
  // An entry with an empty text is an answer too: "fMnu_E_Click" ends here with nothing, where the
  // rule below would give "E".
  if (it != kLastFnTexts.end()) return std::string(it->second);
  // "fMnu_<name>_Click" stores its code: the name in upper case.
  constexpr std::string_view head = "fMnu_", tail = "_Click";
  // Covers the empty name of a describe-only row, and keeps the unsigned subtraction below from
  // wrapping round on a short name.
  if (handler_name.size() <= head.size() + tail.size()) return {};
  // Head and tail are cut off by length and not compared. "fMnu_EZ_Click" has 13 characters, less
  // 5 and 6 leaves 2, so "EZ" is taken from position 5.
  std::string code(handler_name.substr(head.size(), handler_name.size() - head.size() - tail.size()));
  // Only a to z change, by the ASCII distance of 32, whatever the locale; digits and underscores
  // stay as they are.
  for (char& c : code) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return code;
}

}  // namespace velto
