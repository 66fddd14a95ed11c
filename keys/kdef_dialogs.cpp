#include "keys/kdef_dialogs.h"

#include <algorithm>
#include <memory>

#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "dialogs/ctl_table.h"
#include "dialogs/mb_dialog.h"
#include "dialogs/mb_instances.h"
#include "dialogs/mb_seqedit.h"
#include "dialogs/mb_wrappers.h"
#include "dialogs/mbo.h"
#include "keys/kdef_opts.h"
#include "keys/kdef_store.h"
#include "keys/keys_dispatch.h"
#include "keys/keys_help.h"
#include "keys/keys_map.h"
#include "keys/keys_names.h"
#include "runtime/module_state.h"

namespace velto {

namespace {

using runtime::Variant;

constexpr std::int32_t kAcMenuCodes = -3;
constexpr const char* kNotDefined = "Not defined at present";
constexpr const char* kTryAgainAbort = "Try again or press \"Cancel\" to abort.";
constexpr std::int16_t kNone = -9;

// A dialog's control table.
struct Table {
  VbArray<std::string> defs{0, 0};
  VbArray<std::string> vals{0, 0};
  ARR_Tbl lists{0, 0, 0, 0};
  bool empty = true;
  std::int32_t Add(const std::string& type, const std::string& spec, const std::string& value) {
    const std::int32_t k = MB_AddCtl(type, MB_CtlSpec(spec), value, defs, vals, lists, empty);
    empty = false;
    return k;
  }
  // A list of rows with the rows at `selected` (positions from 0) selected.
  std::int32_t AddList(const std::string& spec, const std::vector<std::string>& rows,
                       const std::vector<std::int32_t>& selected) {
    const std::int32_t k = Add("ListBox", spec, rows.empty() ? std::string() : rows[0]);
    for (std::size_t r = 1; r < rows.size(); ++r) MB_PutCtlListRow(rows[r], -1, lists);
    std::string record;
    for (std::int32_t s : selected) record += (record.empty() ? "" : "|") + std::to_string(s);
    if (!record.empty()) ARR_Put2D(lists, static_cast<std::int16_t>(k), 0, Variant(record));
    return k;
  }
  // The selected positions of a list after the dialog (none: empty).
  std::vector<std::int32_t> Selected(std::int32_t k) const {
    std::vector<std::int32_t> out;
    for (std::int32_t v : KEYS_NumberList(ARR_Get2DStr(lists, k, 0))) {
      if (v >= 0) out.push_back(v);
    }
    return out;
  }
};

std::int16_t Show(const std::string& msg, const Variant& buttons, const std::string& options, Table& t) {
  std::string details;
  std::shared_ptr<Msgbxform> dialog;
  return MB_Dialog(msg, buttons, Variant(options), "", t.defs, t.vals, t.lists, details, dialog);
}

std::string Name(const std::vector<std::string>& names, std::int32_t i) {
  return i >= 0 && static_cast<std::size_t>(i) < names.size() ? names[static_cast<std::size_t>(i)] : std::string();
}

bool Contains(const std::vector<std::int32_t>& v, std::int32_t x) { return std::find(v.begin(), v.end(), x) != v.end(); }

bool InBarList(const std::string& list, const std::string& code) {
  return !code.empty() && list.find("|" + code + "|") != std::string::npos;
}

std::vector<std::string> ActionItems(const std::string& action) {
  if (action.empty()) return {};
  if (action[0] != '{') return {action};
  VbArray<std::string> items;
  CHUNK_SplitX(action, "|", "{}", items, 0, CHUNK_EscMark);
  return items.Items();
}

std::string ScreenNamesOf(const std::vector<std::int32_t>& screens) {
  std::vector<std::int32_t> parsed;
  return KEYS_ScreenNames(parsed, KEYS_NumberListText(screens), ", ");
}

std::string StatesText(const std::array<bool, 8>& flags) {
  std::vector<std::int32_t> states;
  for (std::int32_t s = 0; s < kKeysShiftStates; ++s) {
    if (flags[static_cast<std::size_t>(s)]) states.push_back(s);
  }
  return KEYS_NumberListText(states);
}

// The form's menu codes and their rows, fetched the first time.
void LoadMenu(DoAcHost& form) {
  KdefState& st = KDEF_State();
  if (st.MenuLoaded) return;
  std::int32_t ac = kAcMenuCodes;
  std::string list;
  form.pDoAcFromTmr(ac, list);
  VbArray<std::string> codes;
  CHUNK_SplitX(list, "|", CHUNK_NoExclude, codes, 0, CHUNK_EscMark);
  for (const std::string& c : codes.Items()) {
    if (c.empty()) continue;
    st.AllMnuKeys.push_back(c);
    st.DescRows[c] = KEYS_DescribeNoAmp(form, c);
  }
  st.MenuLoaded = true;
}

// The description row of a code: the kept one for menu codes.
std::string DescRow(DoAcHost& form, const std::string& code) {
  const KdefState& st = KDEF_State();
  auto it = st.DescRows.find(code);
  return it != st.DescRows.end() ? it->second : KEYS_DescribeNoAmp(form, code);
}

bool VisibleEnabled(const std::string& row) {
  return IsTrueTxt(CHUNK_Get(4, row)) != kFalse && IsTrueTxt(CHUNK_Get(5, row)) != kFalse;
}

// The caption of a definition's action in the definitions dialog.
std::string DefCaption(DoAcHost& form, const std::string& action) {
  const std::vector<std::string> items = ActionItems(action);
  const std::string code = CHUNK_Get(1, items.empty() ? std::string() : items[0]);
  const std::string row = DescRow(form, code);
  std::string caption = CHUNK_Get(1, row);
  if (caption.empty()) caption = "QuickMove/Action Key " + code;
  if (caption != kNotDefined && !VisibleEnabled(row) && !InBarList(KDEF_State().MnuTreeDef, code)) {
    caption = "** When Available: " + caption;
  }
  return items.size() > 1 || (!action.empty() && action[0] == '{') ? "**Multi: " + caption : caption;
}

// The screens list: one item per screen that can take the definition.
std::vector<std::string> ScreenItems(std::int32_t key, const std::vector<std::int32_t>& current,
                                     const std::vector<std::int32_t>& def_shifts, std::vector<std::int32_t>& screens_OUT) {
  screens_OUT.clear();
  std::vector<std::string> items;
  const std::vector<std::string> names = KEYS_FormDescs();
  for (std::int32_t s = 0; s < static_cast<std::int32_t>(names.size()); ++s) {
    std::array<bool, 8> used{}, free{};
    bool standard = false;
    const bool own = Contains(current, s);
    KDEF_FreeShifts(key, {s}, own ? def_shifts : std::vector<std::int32_t>{}, used, free, standard);
    const bool any_used = std::find(used.begin(), used.end(), true) != used.end();
    const bool any_free = std::find(free.begin(), free.end(), true) != free.end();
    if (!any_free && !own) continue;
    std::string item = Name(names, s);
    if (any_used) {
      std::vector<std::int32_t> parsed;
      item += "     [" + KEYS_ShiftNames(parsed, StatesText(free), "!@", "; ") + " only]";
    }
    items.push_back(item);
    screens_OUT.push_back(s);
  }
  return items;
}

std::int32_t AddScreensList(Table& t, std::int32_t key, const std::vector<std::int32_t>& current,
                            const std::vector<std::int32_t>& def_shifts, bool flag, std::int32_t button,
                            std::vector<std::int32_t>& screens_OUT) {
  const std::vector<std::string> items = ScreenItems(key, current, def_shifts, screens_OUT);
  if (items.empty()) return 0;
  std::vector<std::int32_t> selected;
  for (std::size_t i = 0; i < screens_OUT.size(); ++i) {
    if (Contains(current, screens_OUT[i])) selected.push_back(static_cast<std::int32_t>(i));
  }
  const std::string spec = "5000|1000|||||" + std::string(flag ? "True" : "False") + "|" +
                           std::to_string(items.size()) + "|" + std::to_string(button) + "|2";
  return t.AddList(spec, items, selected);
}

// Checks the screens chosen for a definition; on success the screens and
// their free states replace those of `e`.
bool CheckScreens(KdefEdit& e, const std::vector<std::int32_t>& picked, const std::vector<std::int32_t>& item_screens,
                  const std::vector<std::int32_t>& current) {
  // 1. No screen chosen: the user is asked to choose or cancel.
  if (picked.empty()) {
    MB_MsgOK("Select Form(s) or Press \"Cancel\" to abort.");
    return false;
  }
  // 2. The chosen rows' screens, and the shift states the key already uses or leaves free on them.
  std::vector<std::int32_t> screens;
  for (std::int32_t p : picked) {
    if (p < static_cast<std::int32_t>(item_screens.size())) screens.push_back(item_screens[static_cast<std::size_t>(p)]);
  }
  std::array<bool, 8> used{}, free{};
  bool standard = false;
  KDEF_FreeShifts(e.key, screens, current.empty() ? std::vector<std::int32_t>{} : e.shifts, used, free, standard);
  // 3. A standard key on one of them is not redefined here.
  if (standard) {
    MB_MsgOK("On one of forms selected, this is a standard key." + gCR() +
             "You must change the standard key to be another key before you can create a new definition for this "
             "key/form.");
    return false;
  }
  // 4. Every shift state taken on screens the definition does not already cover: nothing is left to
  // define.
  const bool all_used = std::all_of(used.begin(), used.end(), [](bool u) { return u; });
  const bool overlap = std::any_of(screens.begin(), screens.end(), [&](std::int32_t s) { return Contains(current, s); });
  if (all_used && !overlap) {
    MB_MsgOK("Each combination of Shift-alt-ctrl is already defined for at least one of selected form(s)." + gCR() +
             "Reduce list of forms or delete existing defintions and press \"New\" again" + gCR() +
             "Try again or Press \"Cancel\" to abort.");
    return false;
  }
  // 5. The definition takes the chosen screens and their free states.
  e.screens = screens;
  e.free = free;
  return true;
}

// The menu-item list: rows and the code of each row ("" for rules).
std::vector<std::string> MenuRows(DoAcHost& form, const KdefEdit& e, bool leave_out_std,
                                  std::vector<std::string>& codes_OUT) {
  KdefState& st = KDEF_State();
  LoadMenu(form);
  const std::vector<std::string> reqd = KEYS_ReqdDefns();
  std::vector<std::string> rows;
  codes_OUT.clear();
  for (const std::string& code : st.AllMnuKeys) {
    const std::string& row = st.DescRows[code];
    const std::string caption = CHUNK_Get(1, row);
    if (caption == "-") {
      rows.push_back(TXT_Repeat("--", 80));
      codes_OUT.emplace_back();
      continue;
    }
    if (InBarList(st.UserMenuCodes, code)) continue;
    if (!VisibleEnabled(row) && !InBarList(st.MnuTreeDef, code)) continue;
    if (leave_out_std &&
        std::any_of(e.screens.begin(), e.screens.end(), [&](std::int32_t s) { return KEYS_IsStdOnScreen(s, code, reqd); })) {
      continue;
    }
    if (caption == kNotDefined) continue;
    const std::int32_t depth = static_cast<std::int32_t>(TXT_Val(CHUNK_Get(3, row)));
    if (depth == 0 && !rows.empty()) {
      rows.push_back(TXT_Repeat("==", 40));
      codes_OUT.emplace_back();
    }
    rows.push_back(TXT_Repeat("...", std::max(0, depth)) + caption);
    codes_OUT.push_back(code);
  }
  return rows;
}

// The screens dialog of the menu-item dialog; true when new screens were taken.
void ChangeScreens(KdefEdit& e) {
  for (;;) {
    Table t;
    std::vector<std::int32_t> item_screens;
    const std::vector<std::int32_t> current = e.screens;
    const std::int32_t list = AddScreensList(t, e.key, current, e.shifts, true, 1, item_screens);
    t.Add("Label", "", "Select screen(s) or press \"Cancel\" to keep current list.");
    const std::string msg = "Define Key: " + KEYS_KeyName(e.key) + gCR() +
                            "Current list of selected screens: " + ScreenNamesOf(e.screens);
    const std::int16_t b = Show(msg, Variant(std::int32_t{1}), "", t);
    if (b != 1) return;
    if (CheckScreens(e, list > 0 ? t.Selected(list) : std::vector<std::int32_t>{}, item_screens, current)) return;
  }
}

std::string FmtCol(const std::string& text, std::int32_t placeholders) {
  return TXT_FmtChars(text, "!" + std::string(static_cast<std::size_t>(placeholders), '@') + "  ");
}

}  // namespace

KdefState& KDEF_State() { return runtime::ModuleState<KdefState>(); }

std::int32_t KDEF_AskKey(const std::string& prompt, std::int32_t& shift_OUT, const std::string& key_list) {
  shift_OUT = 0;
  // An empty list names no key (not key 0).
  const std::vector<std::int32_t> listed = key_list.empty() ? std::vector<std::int32_t>{} : KEYS_NumberList(key_list);
  std::string msg = prompt.empty() ? "Press Key to be defined" : prompt;
  for (;;) {
    // 1. The dialog waits for any key, or Cancel.
    Table t;
    std::string details;
    std::shared_ptr<Msgbxform> dialog;
    const std::string options = MBO_NoKeys() + MBO_NoHide("", 0, 0) + MBO_Esc(1) + MBO_AnyKeyHides();
    const std::int16_t b = MB_Dialog(msg, Variant(std::string("&Cancel")), Variant(options), "", t.defs, t.vals,
                                     t.lists, details, dialog);
    // 2. The key as pressed, before the dialog read keypad keys as main keys.
    std::int32_t key = dialog ? dialog->dLastKeyCode_B4IntrprtKeyPadKeys : 0;
    shift_OUT = dialog ? dialog->dLastShift_B4IntrprtKeyPadKeys : 0;
    dialog.reset();
    MB_UnloadDialogs("");
    if (b == 1) return -1;
    // 3. Letters, digits and the keys of the given list can be defined.
    if ((key >= 48 && key <= 57) || (key >= 65 && key <= 96) || Contains(listed, key)) return key;
    // 4. Any other key: the dialog asks again, saying which keys can be defined.
    msg = (prompt.empty() ? "Press Key to be defined" : prompt) + gCR() + "Keys 0 to 9, a to z";
    for (std::int32_t code : listed) msg += ", " + KEYS_KeyName(code);
    msg += " can be defined." + gCR() + "To define Up/Down/Left/RightArrow, press Alt+the arrow key here." + gCR() +
           "To define numeric NumPad keys, Num Lock must be on." + gCR() +
           "Try again or press \"Cancel\" to stop definition of keys.";
  }
}

bool KDEF_GetKey(DoAcHost& form, const std::string& prompt, std::int32_t& key_INOUT, std::int32_t& shift_OUT,
                 const std::string& key_list, bool refuse_reserved) {
  shift_OUT = 0;
  for (;;) {
    if (key_INOUT <= 0) {
      key_INOUT = KDEF_AskKey(prompt, shift_OUT, key_list);
      if (key_INOUT == -1) return false;
    }
    if (!refuse_reserved || (key_INOUT != 70 && key_INOUT != 73 && key_INOUT != 68)) return true;
    const std::string bound = KEYS_State().KeyMap.At(key_INOUT, kKeysScreenSet, 0);
    const std::string caption = CHUNK_Get(1, DescRow(form, CHUNK_Get(1, bound)));
    Table t;
    const std::int16_t b = Show("Key " + KEYS_KeyName(key_INOUT) +
                                    " cannot be changed. It is defined on all screens as menu item: " + caption + "." +
                                    gCR() + "Do You want to define a different key?",
                                Variant(std::int32_t{4}), "", t);
    if (b != 1) return false;
    key_INOUT = 0;
  }
}

void KDEF_FreeShifts(std::int32_t key, const std::vector<std::int32_t>& screens,
                     const std::vector<std::int32_t>& def_shifts, std::array<bool, 8>& used_OUT,
                     std::array<bool, 8>& free_OUT, bool& standard_OUT) {
  const KeyMapTable& map = KEYS_State().KeyMap;
  const std::vector<std::string> reqd = KEYS_ReqdDefns();
  used_OUT.fill(false);
  free_OUT.fill(false);
  standard_OUT = false;
  // 1., 2. The shift states any definition of the key uses on the chosen screens, and whether one
  // of them is a standard key there.
  for (std::int32_t s : screens) {
    for (std::int32_t st = 0; st < kKeysShiftStates; ++st) {
      if (!map.At(key, s, st).empty()) used_OUT[static_cast<std::size_t>(st)] = true;
    }
    if (KEYS_IsStdOnScreen(s, map.At(key, s, 0), reqd)) standard_OUT = true;
  }
  // 3. A standard key leaves no state free; otherwise the free states are the unused ones and those
  // of the definition being changed.
  if (standard_OUT) {
    used_OUT.fill(true);
    return;
  }
  for (std::size_t st = 0; st < free_OUT.size(); ++st) free_OUT[st] = !used_OUT[st];
  for (std::int32_t st : def_shifts) {
    if (st >= 0 && st < kKeysShiftStates) free_OUT[static_cast<std::size_t>(st)] = true;
  }
}

std::string KDEF_CheckDef(const KdefEdit& e, bool menu_codes) {
  const std::string try_again = gCR() + kTryAgainAbort;
  if (e.action.empty()) return "Select Menu Item for Action to be done when key is pressed." + try_again;
  // Screens the key map knows and that have a name.
  const KeyMapTable& map = KEYS_State().KeyMap;
  const std::int32_t screens = std::min(static_cast<std::int32_t>(KEYS_FormDescs().size()),
                                        map.IsDimensioned() ? map.LastScreen() + 1
                                                            : static_cast<std::int32_t>(KEYS_ReqdDefns().size()));
  if (e.screens.empty() ||
      std::any_of(e.screens.begin(), e.screens.end(), [&](std::int32_t s) { return s < 0 || s >= screens; })) {
    return "Select Form(s) or Press \"Cancel\" to abort.";
  }
  if (e.shifts.empty() ||
      std::any_of(e.shifts.begin(), e.shifts.end(), [](std::int32_t s) { return s < 0 || s >= kKeysShiftStates; })) {
    return "Select Alt-Shift_Ctrl combinations that you want to define." + try_again;
  }
  if (menu_codes) {
    const KdefState& st = KDEF_State();
    for (const std::string& item : ActionItems(e.action)) {
      const std::string code = CHUNK_Get(1, item);
      const bool known = std::find(st.AllMnuKeys.begin(), st.AllMnuKeys.end(), code) != st.AllMnuKeys.end();
      if (!known || code == "-" || InBarList(st.UserMenuCodes, code)) {
        return "Selected Menu Item cannot be defined as a key." + try_again;
      }
    }
  }
  return {};
}

bool KDEF_DefsDialog(DoAcHost& form, KdefEdit& e) {
  const std::vector<std::string> reqd = KEYS_ReqdDefns();
  for (;;) {
    // 1. The key's definitions, read afresh each round.
    const std::vector<std::string> defs = KEYS_ReadDefs(e.key);
    std::vector<KeyDef> parsed;
    for (std::size_t d = 1; d < defs.size(); ++d) parsed.push_back(KEYS_ParseDef(defs[d]));
    const std::size_t n = parsed.size();
    std::string msg = "Define Key: " + KEYS_KeyName(e.key);
    auto shift_text = [&](const KeyDef& d) {
      if (KEYS_IsStdOnScreen(kKeysScreenSet, d.action, reqd)) {
        return std::string("** Std Key **");
      }
      std::vector<std::int32_t> p;
      return KEYS_ShiftNames(p, d.shifts_text, "!@", ";");
    };
    // 2.-4. The message, the buttons and the list of several definitions.
    Table t;
    std::string buttons;
    VbBool reset = kTrue;
    std::int16_t ok = kNone, del = kNone;
    std::int32_t defs_list = 0;
    if (n == 0) {
      msg += gCR() + "The key is Currently not used.";
    } else if (n == 1) {
      ok = MB_AddButt("&OK", buttons, reset);
      const bool std_on_set = KEYS_IsStdOnScreen(kKeysScreenSet, parsed[0].action, reqd);
      if (!std_on_set) del = MB_AddButt("D&elete", buttons, reset);
      msg += gCR() + "Current Definition is: " + DefCaption(form, parsed[0].action) + gCR() +
             "Shift-Alt-Ctrl: " + shift_text(parsed[0]) + gCR() + "Screens: " + ScreenNamesOf(parsed[0].screens);
    } else {
      ok = MB_AddButt("&OK", buttons, reset);
      del = MB_AddButt("D&elete", buttons, reset);
      msg += gCR() + "Definition(s) for the key are listed. " + "Ctrl-Double-click item if part of definition is not shown [k]";
      t.Add("Label", "||||9|Courier New", FmtCol("Menu Item:", 31) + FmtCol("Shift-Alt-Ctrl:", 19) + "Screens:");
      std::vector<std::string> rows;
      for (const KeyDef& d : parsed) {
        std::string caption = DefCaption(form, d.action);
        if (caption.size() > 30) caption = caption.substr(0, 28) + "..";
        rows.push_back(FmtCol(caption, 31) + FmtCol(shift_text(d), 19) + ScreenNamesOf(d.screens));
      }
      defs_list = t.AddList("9000|3000|||9|Courier New", rows, {});
    }
    // 7. New, Cancel, the screens for a new definition and the closing words.
    const std::int16_t add = MB_AddButt("Ne&w", buttons, reset);
    const std::int16_t cancel = MB_AddButt("&Cancel", buttons, reset);
    std::vector<std::int32_t> item_screens;
    std::int32_t screens_list = 0;
    if (!ScreenItems(e.key, {}, {}, item_screens).empty()) {
      t.Add("Label", "", "Select screen(s) for New definition [r]:");
      screens_list = AddScreensList(t, e.key, {}, {}, false, add, item_screens);
    }
    std::string closing;
    if (n > 0) {
      closing = std::string(n > 1 ? "Select definition and " : "") +
                "Press \"OK\" to change or \"Delete\" to remove the definition." + gCR() + "Or ";
    }
    if (screens_list > 0) closing += "Select screen(s) and press \"New\" to add a definition.";
    if (!closing.empty()) t.Add("Label", "", closing);
    const std::int16_t b = Show(msg, Variant(buttons), MBO_NoKeys() + MBO_Esc(cancel), t);
    // The definition the buttons act on.
    auto chosen = [&](const char* none_msg) -> const KeyDef* {
      if (n == 1) return &parsed[0];
      const std::vector<std::int32_t> sel = defs_list > 0 ? t.Selected(defs_list) : std::vector<std::int32_t>{};
      if (sel.empty() || static_cast<std::size_t>(sel[0]) >= n) {
        MB_MsgOK(none_msg);
        return nullptr;
      }
      return &parsed[static_cast<std::size_t>(sel[0])];
    };
    if (b == ok) {
      // 8. OK: the chosen definition is the one to change.
      const KeyDef* d = chosen("Select Definition to change or Press \"Cancel\" to abort.");
      if (d == nullptr) continue;
      e.action = d->action;
      e.screens = d->screens;
      e.shifts = d->shifts;
      std::array<bool, 8> used{};
      KDEF_FreeShifts(e.key, e.screens, e.shifts, used, e.free, e.standard);
      return true;
    }
    if (b == add) {
      // 9. New: a definition for the chosen screens, when they leave a state free.
      const std::vector<std::int32_t> picked = screens_list > 0 ? t.Selected(screens_list) : std::vector<std::int32_t>{};
      e.shifts.clear();
      if (!CheckScreens(e, picked, item_screens, {})) continue;
      e.action.clear();
      e.standard = false;
      return true;
    }
    if (b == del) {
      // 10. Delete: the chosen definition goes, unless it is a standard key's; the map is built
      // again.
      const KeyDef* d = chosen("Select Definition to delete and try again.");
      if (d == nullptr) continue;
      const std::int32_t first = d->screens.empty() ? 0 : d->screens[0];
      if (KEYS_IsStdOnScreen(first, KEYS_State().KeyMap.At(e.key, first, 0), reqd)) {
        MB_MsgOK("Cannot delete standard keys definitions." + gCR() +
                 "To define this key as a different function, first change the standard key definition to use another "
                 "key.");
        continue;
      }
      KDEF_DeleteDef(e.key, d->action);
      KEYS_InvalidateHelp();
      KEYS_BuildMap();
      continue;
    }
    // 11. Cancel or Esc.
    return false;
  }
}

bool KDEF_ChooseMenuItems(DoAcHost& form, KdefEdit& e) {
  // 1. A definition of several menu items runs them in turn; its current items are preselected.
  const bool multi = !e.action.empty() && e.action[0] == '{';
  std::vector<std::string> current;
  for (const std::string& item : ActionItems(e.action)) current.push_back(CHUNK_Get(1, item));
  const std::vector<std::string> shift_names = KEYS_ShiftDescs();
  for (;;) {
    // 2. The dialog's text names the key and its screens.
    const std::string msg = "Define Key: " + KEYS_KeyName(e.key) + gCR() + "On screens: " + ScreenNamesOf(e.screens);
    // 3. The menu items and one box per free state.
    Table t;
    t.Add("Label", "", "Select Menu Item [l]");
    const bool all_free = std::all_of(e.free.begin(), e.free.end(), [](bool f) { return f; });
    std::vector<std::string> codes;
    const std::vector<std::string> rows = MenuRows(form, e, !all_free, codes);
    std::vector<std::int32_t> selected;
    for (std::size_t r = 0; r < codes.size(); ++r) {
      if (!codes[r].empty() && std::find(current.begin(), current.end(), codes[r]) != current.end()) {
        selected.push_back(static_cast<std::int32_t>(r));
      }
    }
    const std::int32_t list =
        t.AddList("5000|3000|||||True|||" + std::string(multi ? "1" : "0") + "|True", rows, selected);
    std::vector<std::pair<std::int32_t, std::int32_t>> boxes;  // (control, state)
    std::int32_t count = 0;
    for (std::int32_t s = 0; s < kKeysShiftStates; ++s) {
      if (!e.free[static_cast<std::size_t>(s)]) continue;
      const std::string type = count % 4 == 0 ? "CheckBox" : "_CheckBox";
      ++count;
      const std::string caption = Name(shift_names, s) + "  [&" + std::to_string(count) + "]";
      boxes.emplace_back(t.Add(type, caption, Contains(e.shifts, s) ? "1" : "0"), s);
    }
    if (count > 4) {
      for (int i = 0; i < 8; ++i) t.Add("_Label", "", "");
    }
    bool force = true, no_switch = true;
    OPT_KeyDefOpts(2, e.key, e.screens, e.shifts, t.defs, t.vals, t.lists, e.action, force, no_switch);
    // 4. The dialog is shown.
    const std::int16_t b = Show(msg, Variant(std::string("&OK|Change List of &Screens|&Cancel")),
                                MBO_NoKeys() + MBO_Esc(3), t);
    if (b == 2) {
      // 8. The screens are changed, and the dialog shown again for them.
      ChangeScreens(e);
      continue;
    }
    if (b != 1) return false;  // 9. Cancel or Esc.
    // 5. The new action and states.
    std::vector<std::string> picked;
    for (std::int32_t p : t.Selected(list)) {
      if (p < static_cast<std::int32_t>(codes.size()) && !codes[static_cast<std::size_t>(p)].empty()) {
        picked.push_back(codes[static_cast<std::size_t>(p)]);
      }
    }
    KdefEdit next = e;
    next.action.clear();
    if (!picked.empty()) {
      if (multi) {
        VbArray<std::string> items(0, static_cast<std::int32_t>(picked.size()) - 1);
        for (std::size_t i = 0; i < picked.size(); ++i) items(static_cast<std::int32_t>(i)) = picked[i] + "|True";
        next.action = CHUNK_JoinX(items, "|", "{}", 0, false, CHUNK_EscMark);
      } else {
        next.action = picked[0] + "|True";
      }
    }
    next.shifts.clear();
    for (const auto& [ctl, s] : boxes) {
      if (t.vals(ctl) == "1") next.shifts.push_back(s);
    }
    // 6. The refusals, then the check of the whole definition.
    std::string refusal;
    if (next.action.empty()) {
      refusal = "Select Menu Item for Action to be done when key is pressed." + gCR() + kTryAgainAbort;
    } else if (next.shifts.empty()) {
      refusal = "Select Alt-Shift_Ctrl combinations that you want to define." + gCR() + kTryAgainAbort;
    } else if (!multi && IsTrueTxt(CHUNK_Get(2, DescRow(form, picked[0]))) == kFalse) {
      refusal = "Selected Menu Item cannot be defined as a key." + gCR() + kTryAgainAbort;
    } else {
      refusal = KDEF_CheckDef(next, true);
    }
    if (!refusal.empty()) {
      MB_MsgOK(refusal);
      continue;
    }
    // 7. The options, then a multi list in the order the user gives it.
    OPT_KeyDefOpts(3, next.key, next.screens, next.shifts, t.defs, t.vals, t.lists, next.action, force, no_switch);
    if (multi && picked.size() > 1) {
      VbArray<std::string> captions(0, static_cast<std::int32_t>(picked.size()) - 1);
      VbArray<std::string> items(0, static_cast<std::int32_t>(picked.size()) - 1);
      for (std::size_t i = 0; i < picked.size(); ++i) {
        captions(static_cast<std::int32_t>(i)) = CHUNK_Get(1, DescRow(form, picked[i]));
        items(static_cast<std::int32_t>(i)) = picked[i] + "|True";
      }
      MbSeqArgs seq;
      seq.message = "Change Sequence in which menu items will be done and press OK to continue.";
      seq.list_size = "5000|3000";
      seq.extra_button = "&OK";
      MB_SeqEditorIdx(seq, captions);
      MB_SeqNewOrder(captions, 0, items, 0);
      next.action = CHUNK_JoinX(items, "|", "{}", 0, false, CHUNK_EscMark);
    }
    if (!e.action.empty()) KDEF_DeleteDef(e.key, e.action);
    KDEF_PutDef(next.key, next.action, next.screens, next.shifts);
    KEYS_InvalidateHelp();
    e = next;
    return true;
  }
}

bool KDEF_ReassignStdKey(DoAcHost& form, KdefEdit& e) {
  const std::string code = CHUNK_Get(1, e.action);
  const std::string caption = CHUNK_Get(1, DescRow(form, code));
  const KeyMapTable& map = KEYS_State().KeyMap;
  std::string refusal;
  for (;;) {
    // 1., 2. The user presses the key the standard function moves to (the reserved keys are
    // refused).
    const std::string prompt = refusal + "Press new key to use as:" + gCR() + caption + gCR() +
                               "or press \"Cancel\" to abort key definition.";
    std::int32_t key = 0, shift = 0;
    if (!KDEF_GetKey(form, prompt, key, shift, "", true)) return false;
    // 3. Another code on one of the screens takes the key.
    const std::int32_t alt = KEYS_State().AltShiftForStd;
    bool taken = false;
    for (std::int32_t s : e.screens) {
      for (std::int32_t st = 0; st < kKeysShiftStates && !taken; ++st) {
        const std::string& a = map.At(key, s, st);
        taken = st != alt && !a.empty() && CHUNK_Get(1, a) != code;
      }
    }
    if (taken) {
      refusal = "That key is already defined for one or more of the forms selected." + gCR() +
                "To use the key as the definition for a standard key, first delete the other defintions using the "
                "define key option." +
                gCR();
      continue;
    }
    // 4. The same key: nothing moves. Otherwise the definition moves to the new key, if that key
    // takes it.
    if (key == e.key) return true;
    KdefEdit moved = e;
    moved.key = key;
    moved.shifts = {0};
    const std::string bad = KDEF_CheckDef(moved, false);
    if (!bad.empty()) {
      MB_MsgOK(bad);
      return false;
    }
    KDEF_PutDef(key, e.action, e.screens, {0});
    KDEF_DeleteDef(e.key, e.action);
    KEYS_InvalidateHelp();
    return true;
  }
}

bool KDEF_DefineKey(DoAcHost& form, std::int32_t key_code) {
  KdefState& st = KDEF_State();
  // 1. The menu's function codes, for the item lists.
  st.MnuTreeDef.clear();
  if (st.MenuCodes) st.MenuCodes(st.MnuTreeDef, st.UserMenuCodes);
  // 2. The key to define: the one given, else one the user presses.
  std::int32_t shift = 0;
  if (!KDEF_GetKey(form, "", key_code, shift, KEYS_State().KeyCodeList, false)) return false;
  // 3. The key's definitions: the user picks one to change, a new one, or cancels.
  KdefEdit e;
  e.key = key_code;
  if (!KDEF_DefsDialog(form, e)) return false;
  // 4. A standard key is moved to another key; any other definition gets its menu items and states.
  return e.standard ? KDEF_ReassignStdKey(form, e) : KDEF_ChooseMenuItems(form, e);
}

}  // namespace velto
