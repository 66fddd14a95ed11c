/*
 * Builds the list of keys bound on a screen and shows it in a grid dialog from which keys can be
 * defined. KEYS_HelpRows walks the key map and turns each key's distinct actions into
 * tab-separated rows, asking the screen form to describe each action. KEYS_HelpScreen shows these
 * rows in a loop: every button except OK changes a setting or a definition, and the dialog is then
 * built again. The sort order lives in keydef.ini, while the choice to show unavailable keys and
 * the cached rows live in module state.
 */
#include "keys/keys_help.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "common/core/host_hooks.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "dialogs/ctl_table.h"
#include "dialogs/mb_dialog.h"
#include "dialogs/mb_instances.h"
#include "dialogs/mbo.h"
#include "keys/chkky_poll.h"
#include "keys/kdef_dialogs.h"
#include "keys/keys_dispatch.h"
#include "keys/keys_map.h"
#include "keys/keys_names.h"
#include "runtime/module_state.h"

namespace velto {

namespace {

constexpr const char* kMainSection = "Main";
constexpr const char* kSortKey = "Keys HelpAll sort col";
constexpr const char* kSaveRowsKey = "Save Help array for keys";
constexpr const char* kSortByGroup = "2";
constexpr const char* kSortByKey = "999";
constexpr std::size_t kCombosPerRow = 3;
constexpr std::size_t kKeyCodeCol = 5;

// Column `col` (from 0) of a tab-separated row.
std::string Cell(const std::string& row, std::size_t col) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < col; ++i) {
    start = row.find('\t', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  // In the last column find returns npos, and npos minus start still exceeds what is left, so
  // substr takes the rest of the row.
  return row.substr(start, row.find('\t', start) - start);
}

// keydef.ini itself: its [Main] is not the main settings file's.
std::string KeyDefFile() { return INI_SectFile(kKeysSection, ""); }

// Six columns, the fifth left empty. The key code sits at index 5 and must agree with kKeyCodeCol,
// since the dialog reads the selected key from there.
std::string Row(const std::string& key, const std::string& group, const std::string& caption,
                const std::string& shifts, std::int32_t key_code) {
  return key + "\t" + group + "\t" + caption + "\t" + shifts + "\t\t" + std::to_string(key_code);
}

std::vector<std::string> MultiItems(const std::string& action) {
  VbArray<std::string> items;
  CHUNK_SplitX(action, "|", "{}", items, 0, CHUNK_EscMark);
  return items.Items();
}

struct Bound {
  std::string action;
  std::vector<std::int32_t> states;
};

// The distinct actions of (key, screen) in order of first occurrence.
std::vector<Bound> ActionsOfKey(std::int32_t key, std::int32_t screen) {
  const KeyMapTable& map = KEYS_State().KeyMap;
  std::vector<Bound> out;
  // States are visited upward, so the first entry belongs to the lowest bound state; SplitModifier
  // counts on that order. With "EZ" on states 0 and 1 and another action on 2, the result is two
  // entries, the first holding {0, 1}.
  for (std::int32_t s = 0; s < kKeysShiftStates; ++s) {
    const std::string& a = map.At(key, screen, s);
    if (a.empty()) continue;
    auto it = std::find_if(out.begin(), out.end(), [&](const Bound& b) { return b.action == a; });
    if (it == out.end()) {
      out.push_back({a, {s}});
    } else {
      it->states.push_back(s);
    }
  }
  return out;
}

// The modifier (1, 2 or 4) by which the key's two actions split its states:
// the first on every state without it, the second on every state with it,
// the Alt-for-standard state left aside; 0 when they do not.
std::int32_t SplitModifier(std::int32_t key, std::int32_t screen, const std::vector<Bound>& actions,
                           std::int32_t alt) {
  if (actions.size() != 2) return 0;
  const KeyMapTable& map = KEYS_State().KeyMap;
  for (std::int32_t m : {1, 2, 4}) {
    bool split = true;
    for (std::int32_t s = 0; s < kKeysShiftStates && split; ++s) {
      if (s == alt) continue;
      // For modifier 2 the first action must fill states 0, 1, 4 and 5 and the second 2, 3, 6 and
      // 7. An unbound state equals neither action, so it ends the split unless it is the one left
      // aside.
      split = map.At(key, screen, s) == actions[(s & m) != 0 ? 1 : 0].action;
    }
    if (split) return m;
  }
  return 0;
}

// An index outside the list gives an empty text. KEYS_HelpMessage uses this for screen names too.
std::string StateName(const std::vector<std::string>& names, std::int32_t s) {
  return s >= 0 && static_cast<std::size_t>(s) < names.size() ? names[static_cast<std::size_t>(s)] : std::string();
}

// The shift column's texts of one action: one per row.
std::vector<std::string> ShiftTexts(const Bound& b, std::int32_t key, std::int32_t alt, bool split,
                                    const std::vector<std::string>& names) {
  const std::size_t n = b.states.size();
  if (n == kKeysShiftStates) return {"(all)"};
  // Seven states count as "all except" only when the missing one is the state kept for standard
  // keys; any other gap is spelled out below.
  if (alt >= 0 && n == kKeysShiftStates - 1 &&
      std::find(b.states.begin(), b.states.end(), alt) == b.states.end()) {
    return {"(all except " + StateName(names, alt) + ")"};
  }
  // The key column already names the modifier here, so the states fit in one row as plain shift
  // names.
  if (split) {
    std::vector<std::int32_t> parsed;
    return {KEYS_ShiftNames(parsed, KEYS_NumberListText(b.states), "", ", ")};
  }
  std::vector<std::string> rows;
  std::string current;
  for (std::size_t i = 0; i < n; ++i) {
    const std::int32_t s = b.states[i];
    const std::string combo = (s == 0 ? KEYS_KeyName(key) : StateName(names, s) + "+" + KEYS_KeyName(key)) + " ";
    if (!current.empty()) current += "|";
    current += combo;
    // Five states give one row of three and one of two. The second test stops six states from
    // ending in an empty third row.
    if ((i + 1) % kCombosPerRow == 0 && i + 1 < n) {
      rows.push_back(current);
      current.clear();
    }
  }
  rows.push_back(current);
  return rows;
}

// Caption and group of an action; false when it is left out.
bool Describe(DoAcHost& form, const std::string& action, std::string& caption_OUT, std::string& group_OUT) {
  const bool multi = !action.empty() && action[0] == '{';
  const std::vector<std::string> items = multi ? MultiItems(action) : std::vector<std::string>{action};
  // The first item alone decides the group of a multi list. An empty list or a failed description
  // gives an empty row, and the group then falls back to "z".
  const std::string first_row = KEYS_DescribeNoAmp(form, CHUNK_Get(1, items.empty() ? "" : items[0]));
  group_OUT = CHUNK_Get(7, first_row);
  if (group_OUT.empty()) group_OUT = "z";
  if (!multi) {
    caption_OUT = CHUNK_Get(1, first_row);
    const bool forced = IsTrueTxt(CHUNK_Get(2, action)) != kFalse;
    const bool shown = IsTrueTxt(CHUNK_Get(4, first_row)) != kFalse && IsTrueTxt(CHUNK_Get(5, first_row)) != kFalse;
    // A single action stays in the list when unavailable keys are shown, when its own text forces
    // it, or when its menu item is both visible and enabled. Multi lists skip this test and are
    // always listed.
    return KEYS_HelpState().ShowUnavailable || forced || shown;
  }
  // Items are numbered from 0, so two of them read "**Multi: 0. Copy, 1. Paste".
  caption_OUT = "**Multi: 0. " + CHUNK_Get(1, first_row);
  for (std::size_t i = 1; i < items.size(); ++i) {
    caption_OUT += ", " + std::to_string(i) + ". " + CHUNK_Get(1, KEYS_DescribeNoAmp(form, CHUNK_Get(1, items[i])));
  }
  return true;
}

// Appends the rows of one key to the list; an unbound key adds nothing.
void AddKeyRows(DoAcHost& form, std::int32_t screen, std::int32_t key, const std::vector<std::string>& reqd,
                const std::vector<std::string>& names, std::int32_t alt, std::vector<std::string>& rows) {
  // 1. The distinct actions of the key.
  const std::vector<Bound> actions = ActionsOfKey(key, screen);
  if (actions.empty()) return;
  const std::int32_t split = SplitModifier(key, screen, actions, alt);
  const std::string name = KEYS_KeyName(key);
  // Judged by the action on state 0 alone, whatever the other states hold.
  const bool standard = KEYS_IsStdOnScreen(screen, KEYS_State().KeyMap.At(key, screen, 0), reqd);
  // 2. The rows of each action.
  std::size_t shown = 0;
  for (std::size_t a = 0; a < actions.size(); ++a) {
    std::string caption, group;
    if (!Describe(form, actions[a].action, caption, group)) continue;
    std::string key_col;
    if (split != 0) {
      // The modifiers 1, 2 and 4 are themselves shift states, so the split value can index the
      // state names directly.
      key_col = a == 0 ? "**" + name : "**" + StateName(names, split) + "+" + name;
    } else if (shown == 0) {
      key_col = name;
    }
    // Tied to the count of shown actions and not to the loop index, so the star still appears when
    // the first action was left out.
    if (shown == 0 && standard) key_col += "*";
    const std::vector<std::string> shifts = ShiftTexts(actions[a], key, alt, split != 0, names);
    rows.push_back(Row(key_col, group, caption, shifts[0], key));
    // Continuation rows leave the key, group and caption blank but repeat the key code, so
    // selecting one still finds its key.
    for (std::size_t r = 1; r < shifts.size(); ++r) rows.push_back(Row("", "", "", shifts[r], key));
    ++shown;
  }
  // 3. An empty row after a key with more than one action.
  if (shown > 1) rows.emplace_back();
}

std::string SortColumn() {
  return INI_GetV(kMainSection, kSortKey, KeyDefFile(), INI_MissingMode::kEmpty);
}

}  // namespace

KeysHelpState& KEYS_HelpState() { return runtime::ModuleState<KeysHelpState>(); }

// Only the flag is dropped; the next KEYS_HelpRows call builds the rows anew.
void KEYS_InvalidateHelp() { KEYS_HelpState().CacheValid = false; }

// Row 0 is the heading and is always present, even without a key map or for a screen out of range,
// so callers may use it unchecked.
std::vector<std::string> KEYS_HelpRows(DoAcHost& form, std::int32_t screen) {
  KeysHelpState& st = KEYS_HelpState();
  const bool keep = INI_GetBool(kMainSection, kSaveRowsKey, KeyDefFile(), INI_MissingMode::kEmpty);
  // The cache is matched by screen only. Whatever else changes the rows, such as the
  // ShowUnavailable switch, has to clear CacheValid.
  if (keep && st.CacheValid && st.CachedScreen == screen) return st.Cached;
  std::vector<std::string> rows{"Key\tFunction Group / Menu\tAction (Menu Item):\tShift Keys:\t+\t"};
  const KeyMapTable& map = KEYS_State().KeyMap;
  if (map.IsDimensioned() && screen >= 0 && screen <= map.LastScreen()) {
    const std::vector<std::string> reqd = KEYS_ReqdDefns();
    const std::vector<std::string> names = KEYS_ShiftDescs();
    const std::int32_t alt = KEYS_State().AltShiftForStd;
    // 1.-3. Each key from low to high.
    for (std::int32_t k = map.LowKey(); k <= map.HighKey(); ++k) AddKeyRows(form, screen, k, reqd, names, alt, rows);
  }
  // 4. The rows are kept for the screen they were made for, when asked to.
  if (keep) {
    st.Cached = rows;
    st.CachedScreen = screen;
    st.CacheValid = true;
  }
  return rows;
}

// Only the sort column varies between calls; it goes in as the last field.
std::string KEYS_HelpGridSpec(const std::string& sort_col) {
  return "8000|5290|||||" + std::string("|||1|0|{") + "2150|2150|3800|3500|650|1" + "}|{" + "0|0|0|0|0" + "}|3|" +
         "True|True|True|" + sort_col;
}

std::string KEYS_HelpMessage(std::int32_t screen) {
  const std::vector<std::string> screens = KEYS_FormDescs();
  std::string msg = "Keys defined for screen  >>" + StateName(screens, screen) + "<<  are:";
  if (KEYS_HelpState().ShowUnavailable) msg += gCR() + "(Showing All Keys Even Those Not Currently available.)";
  // The warning is added for the browser screen alone, since only keys pressed there depend on hot
  // keys.
  if (screen == kKeysScreenBrowser && !CHKKY_HotKeysAvailable()) {
    msg += gCR() +
           "These keys work only in Velto's own windows now: without an X display Velto cannot see keys "
           "pressed in the browser.";
  }
  return msg;
}

void KEYS_HelpScreen(DoAcHost& form, std::int32_t screen, bool may_define, bool list_by_function) {
  KeysHelpState& st = KEYS_HelpState();
  for (;;) {
    // 1. The buttons.
    const std::string sort_col = SortColumn();
    std::string buttons;
    VbBool reset = kTrue;
    const std::int16_t ok = MB_AddButt("&OK", buttons, reset);
    // A button that is not offered gets -9 in place of a button number.
    const std::int16_t define = may_define ? MB_AddButt("Define &Key", buttons, reset) : std::int16_t{-9};
    const std::int16_t by_function =
        list_by_function ? MB_AddButt("List By F&unction", buttons, reset) : std::int16_t{-9};
    const std::int16_t toggle = MB_AddButt(st.ShowUnavailable ? "&Hide Unavail." : "S&how Unavail.", buttons, reset);
    // Anything other than "2", including no stored value, counts as sorted by key, so the button
    // then offers sorting by function.
    const std::int16_t sort = MB_AddButt(sort_col == kSortByGroup ? "&Sort By Key" : "&Sort By Func", buttons, reset);
    // 2. The grid of the rows.
    VbArray<std::string> defs(0, 0), vals(0, 0);
    ARR_Tbl lists(0, 0, 0, 0);
    const std::vector<std::string> rows = KEYS_HelpRows(form, screen);
    // The heading goes in with the control and the other rows follow in order, which keeps grid
    // positions equal to indexes into rows.
    const std::int32_t grid = MB_AddCtl("Grid", MB_CtlSpec(KEYS_HelpGridSpec(sort_col)), rows[0], defs, vals, lists, true);
    for (std::size_t r = 1; r < rows.size(); ++r) MB_PutCtlListRow(rows[r], -1, lists);
    std::string details;
    std::shared_ptr<Msgbxform> dialog;
    const std::int16_t b = MB_Dialog(KEYS_HelpMessage(screen), runtime::Variant(buttons),
                                     runtime::Variant(MBO_Esc(ok)), "", defs, vals, lists, details, dialog);
    if (b == define) {
      // 3. The key of the selected row (its position is chunk 1 of the grid's record).
      const std::int32_t pos = static_cast<std::int32_t>(TXT_Val(CHUNK_Get(1, ARR_Get2DStr(lists, grid, 0))));
      // Stays 0 when no data row is selected, and an empty separator row also yields 0;
      // KDEF_DefineKey then asks for the key.
      std::int32_t key = 0;
      if (pos >= 1 && static_cast<std::size_t>(pos) < rows.size()) {
        key = static_cast<std::int32_t>(TXT_Val(Cell(rows[static_cast<std::size_t>(pos)], kKeyCodeCol)));
      }
      // The map is rebuilt only when a definition was saved, moved or deleted; after a cancel it
      // stays as it is.
      if (KDEF_DefineKey(form, key)) KEYS_BuildMap();
    } else if (b == by_function) {
      // The rows by function group.
      INI_PutV(kMainSection, kSortKey, kSortByGroup, KeyDefFile());
    } else if (b == toggle) {
      // 4. Shown or hidden: the keys no function can use.
      st.ShowUnavailable = !st.ShowUnavailable;
      // Cached rows were filtered under the old setting, so they must not be used on the next
      // pass.
      st.CacheValid = false;
    } else if (b == sort) {
      // 5. The other sort order is stored, and the rows are read again in it.
      INI_PutV(kMainSection, kSortKey, sort_col == kSortByGroup ? kSortByKey : kSortByGroup, KeyDefFile());
    } else {
      // 6. OK or Esc.
      return;
    }
  }
}

}  // namespace velto
