/*
 * Describes the set window's menu as a flat table of rows, each naming its parent by code, and
 * answers questions about it: which row has a code, how deep a row sits, which handler it runs and
 * which text that handler leaves as the last function. RunHandler asks for that text before it
 * calls the handler's entry, and Help for Last function later opens help from it. The row's name
 * becomes the handler name, and SET_Call looks that name up exactly. The tables are constant, and
 * the lookups built from them are made on first use.
 */
#include "sets/set_menu_table.h"

#include <map>

namespace velto {

namespace {

using K = MnuKind;

// Order and spelling both matter here. SET_MenuCodeList lists the rows in this order. A non-empty
// parent must be the code of another row, and the chain must end at a row with an empty parent,
// because SET_MenuDepth walks it without a check. The code is the lookup key and the name is the
// handler's spelling; they may differ in case, as in EOXX7 and EOxx7, and the name must match the
// entry registered for "fMnu_EOxx7_Click".
const std::vector<MnuCodeDef> kTable = {
    {"HOARDIXMENU", "HoardixMenu", "HoardixMenu", "", K::kTop},
    {"E", "E", "Hoardix and Sav&ePage menu items", "HOARDIXMENU", K::kTop},
    {"EZ", "EZ", "Hoardix - Gra&b Links - &Z  [F7]", "E", K::kEItem},
    {"U", "U", "Enter &URL to Grab and Save", "E", K::kUrlItem},
    {"EK", "EK", "&V Save Page [F2]", "E", K::kEItem},
    {"EG", "EG", "V Save Pa&ge As ...  [Ctrl+F2]", "E", K::kEItem},
    {"EOXX", "EOXX", "&Options", "E", K::kDescribeOnly},
    {"EOXXV", "EOXXV", "Sa&ve Page Options", "EOXX", K::kESubitem},
    {"EOXX7", "EOxx7", "Hoardix - Current F&7 Options", "EOXX", K::kESubitem},
    {"EOXXG", "EOXXG", "&Hoardix Options", "EOXX", K::kESubitem},
    {"EOXXF", "EOXXF", "Page &Fetcher n Version Check", "EOXX", K::kESubitem},
    {"EOXXW", "EOXXW", "Vie&w", "EOXX", K::kESubitem},
    {"EOXXI", "EOXXI", "&IE Setup - Add or Remove IE toolbar and IE context menu", "EOXX", K::kESubitem},
    {"EOXXT", "EOXXT", "Lis&t n Show", "EOXX", K::kESubitem},
    {"EOXXS", "EOXXS", "&Saved Options", "EOXX", K::kESubitem},
    {"EOXXL", "EOXXL", "Defau&lts for New Sets", "EOXX", K::kESubitem},
    {"EOXXD", "EOXXD", "&Define Keys", "EOXX", K::kESubitem},
    {"E_9", "E_9", "-", "E", K::kDescribeOnly},
    {"ES", "ES", "&Selected Only", "E", K::kEItem},
    {"EL", "EL", "Get Only &Links Containing ...", "E", K::kEItem},
    {"E_4", "E_4", "-", "E", K::kEItem},
    {"EM", "EM", "Show I&mages", "E", K::kEItem},
    {"EP", "EP", "Enable Scri&pts", "E", K::kEItem},
    {"EN", "EN", "Enable Plug I&ns (media player, flash, etc.)", "E", K::kEItem},
    {"EY", "EY", "Appl&y changes to Show Images/Scripts/Plug Ins when display page", "E", K::kEItem},
    {"E_2", "E_2", "-", "E", K::kDescribeOnly},
    {"EW", "EW", "Ne&w set of links", "E", K::kEItem},
    {"ET", "ET", "Show Se&t Name", "E", K::kEItem},
    {"EA", "EA", "S&ave Set", "E", K::kEItem},
    {"EE", "EE", "Op&en Saved Set", "E", K::kEItem},
    {"E_5", "E_5", "-", "E", K::kEItem},
    {"EF", "EF", "O&ffline Browsing", "E", K::kEItem},
    {"EFK", "EFK", "Show Info for each Lin&k", "EF", K::kOfflineItem},
    {"EFL", "EFL", "Check which &Links available now", "EF", K::kOfflineItem},
    {"E_3", "E_3", "-", "E", K::kDescribeOnly},
    {"EO", "EO", "Show Nex&t", "E", K::kDescribeOnly},
    {"EON", "EON", "F8 to Show &Next Green", "EO", K::kESubitem},
    {"EOE", "EOE", "F8 to Show N&ext Amber", "EO", K::kESubitem},
    {"EOQ", "EOQ", "F8 to Show Ne&xt Purple", "EO", K::kESubitem},
    {"EOT", "EOT", "F8 to Show Nex&t Amber or Green", "EO", K::kESubitem},
    {"EO_2", "EO_2", "-", "EO", K::kDescribeOnly},
    {"EOG", "EOG", "Show Next &Green", "EO", K::kESubitem},
    {"EOA", "EOA", "Show Next &Amber", "EO", K::kESubitem},
    {"EOO", "EOO", "Show Next Amber &or Green", "EO", K::kESubitem},
    {"EOP", "EOP", "Show Next &Purple", "EO", K::kESubitem},
    {"EI", "EI", "&Info. Link Lists. Sets", "E", K::kDescribeOnly},
    {"EIL", "EIL", "Cycle - show next Set of &Links   [Ctrl+Shift+Y]", "EI", K::kESubitem},
    {"EIS", "EIS", "Select from List of &Sets", "EI", K::kESubitem},
    {"EI_3", "EI_3", "-", "EI", K::kDescribeOnly},
    {"EIG", "EIG", "&Green (complete) URL-File List", "EI", K::kESubitem},
    {"EIA", "EIA", "&Amber (partial) URL-File List", "EI", K::kESubitem},
    {"EIP", "EIP", "&Purple (viewed) URL-File List", "EI", K::kESubitem},
    {"EIJ", "EIJ", "Red (re&jected) URL-File List", "EI", K::kESubitem},
    {"EIB", "EIB", "&Blue (requested) URL-File List", "EI", K::kESubitem},
    {"EID", "EID", "&Define Keys", "EI", K::kESubitem},
    {"EIO", "EIO", "&Options", "EI", K::kESubitem},
    {"B", "B", "&Basics", "HOARDIXMENU", K::kTop},
    {"BY", "BY", "C&ycle - Show Next IE window   [F9]", "B", K::kBasicsItem},
    {"BN", "BN", "Fill scree&n   [Ctrl+Shift+N]", "B", K::kBasicsItem},
    {"_1", "_1", "-", "HOARDIXMENU", K::kDescribeOnly},
    {"Z_(0)", "z_", "1", "HOARDIXMENU", K::kUserItem},
    {"ZZ1", "zz1", "21", "HOARDIXMENU", K::kDescribeOnly},
    {"ZZ1_(0)", "zz1_", "31", "ZZ1", K::kUserItem},
    {"ZZ2", "zz2", "22", "HOARDIXMENU", K::kDescribeOnly},
    {"ZZ2_(0)", "zz2_", "32", "ZZ2", K::kUserItem},
    {"ZZ3", "zz3", "23", "HOARDIXMENU", K::kDescribeOnly},
    {"ZZ3_(0)", "zz3_", "33", "ZZ3", K::kUserItem},
    {"ZZ4", "zz4", "24", "HOARDIXMENU", K::kDescribeOnly},
    {"ZZ4_(0)", "zz4_", "34", "ZZ4", K::kUserItem},
    {"ZZ5", "zz5", "25", "HOARDIXMENU", K::kDescribeOnly},
    {"ZZ5_(0)", "zz5_", "35", "ZZ5", K::kUserItem},
    {"_4", "_4", "-", "HOARDIXMENU", K::kDescribeOnly},
    {"H", "H", "&Help", "HOARDIXMENU", K::kDescribeOnly},
    {"HC", "HC", "&Contents", "H", K::kHelpItem},
    {"HL", "HL", "Help for &Last function  [Alt+F1]", "H", K::kHelpItem},
    {"HI", "HI", "Keys available on &IE windows", "H", K::kHelpItem},
    {"HK", "HK", "&Keys", "H", K::kHelpItem},
    {"HM", "HM", "Show Sa&me Help Again", "H", K::kHelpItem},
    {"H_1", "H_1", "-", "H", K::kDescribeOnly},
    {"HQ", "HQ", "Problems - &Quality Feedback Agent", "H", K::kHelpItem},
    {"HT", "HT", "&Tips", "H", K::kHelpItem},
    {"HA", "HA", "&About", "H", K::kHelpItem},
    {"C", "C", "&Close Set", "HOARDIXMENU", K::kTop},
    {"X", "X", "E&xit && Keep all Sets", "HOARDIXMENU", K::kTop},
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

const std::vector<MnuCodeDef>& SET_MenuTable() { return kTable; }

// Finds a row by exact, case-sensitive code: "EOXX7" is found, "EOxx7" gives nullptr, so callers
// must be ready for null. The index is built on the first call and needs kTable to be constructed
// by then, so do not call this from another file's static initialiser.
const MnuCodeDef* SET_MenuDef(std::string_view code) {
  static const std::map<std::string_view, const MnuCodeDef*> by_code = [] {
    std::map<std::string_view, const MnuCodeDef*> m;
    // The loop must take rows by reference, since the index keeps their addresses. These stay
    // valid because kTable is const and never reallocates. If two rows shared a code, the later
    // one would win.
    for (const MnuCodeDef& d : kTable) m[d.code] = &d;
    return m;
  }();
  auto it = by_code.find(code);
  return it == by_code.end() ? nullptr : it->second;
}

// Every row's code in table order, separators and describe-only rows included, joined once and
// then shared: "HOARDIXMENU|E|EZ|U|EK|...".
const std::string& SET_MenuCodeList() {
  static const std::string list = [] {
    std::string s;
    for (const MnuCodeDef& d : kTable) {
      // The bar goes in only between codes, so the list neither starts nor ends with one.
      if (!s.empty()) s += '|';
      s += d.code;
    }
    return s;
  }();
  return list;
}

// Counts the steps up to the row without a parent. HOARDIXMENU gives 0, E gives 1, EOXX gives 2
// and EOXXV gives 3 (EOXXV, EOXX, E, then HOARDIXMENU).
std::int32_t SET_MenuDepth(const MnuCodeDef& def) {
  std::int32_t depth = 0;
  for (const MnuCodeDef* d = &def; !d->parent.empty(); d = SET_MenuDef(d->parent)) ++depth;
  return depth;
}

// Built from the name, not the code, so the row "Z_(0)" with name "z_" gives "fMnu_z__Click" with
// two underscores. Describe-only rows have no handler and give an empty string.
std::string SET_HandlerName(const MnuCodeDef& def) {
  if (def.kind == MnuKind::kDescribeOnly) return {};
  return "fMnu_" + std::string(def.name) + "_Click";
}

// An empty result tells RunHandler to store nothing, so the previous last-function text stays.
// Help for Last function depends on this: its own handler has an empty text and so still sees the
// item used before it.
std::string SET_HandlerLastFn(std::string_view handler_name) {
  auto it = kLastFnTexts.find(handler_name);
  // A listed handler is answered here even when its text is empty; falling through would derive a
  // code for handlers that must store none.
  if (it != kLastFnTexts.end()) return std::string(it->second);
  // "fMnu_<name>_Click" stores its code: the name in upper case.
  constexpr std::string_view head = "fMnu_", tail = "_Click";
  // Head and tail take 5 + 6 = 11 characters, so a name of 11 or fewer leaves no code, and the
  // unsigned subtraction below cannot wrap. "fMnu_EZ_Click" has 13, which leaves the 2 characters
  // "EZ". Only the length is tested, so the caller must pass a name of this form.
  if (handler_name.size() <= head.size() + tail.size()) return {};
  std::string code(handler_name.substr(head.size(), handler_name.size() - head.size() - tail.size()));
  // Only a to z change, whatever the locale: 'x' (120) becomes 'X' (88), while digits and
  // underscores stay.
  for (char& c : code) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return code;
}

}  // namespace velto
