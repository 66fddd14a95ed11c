/*
 * Turns the key definitions held in the INI layer into one table of action texts, looked up by key
 * code, screen and shift state, and offers the list and name helpers around it. KEYS_StartUp fills
 * the key-code list and then calls KEYS_BuildMap, which sizes the table, reads each key's entry
 * with KEYS_ReadDefs, takes it apart with KEYS_ParseDef and writes the cells. The table and the
 * shift state kept free live in the shared KEYS_State(), so a change to an entry shows in
 * KEYS_BoundKeys only after another build.
 */
#include "keys/keys_map.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "dialogs/mb_state.h"
#include "keys/kdef_opts.h"
#include "keys/keys_names.h"
#include "runtime/module_state.h"

namespace velto {

namespace {

const std::string kHostFile(INI_HostFile);

// Brackets of the three levels of a "KC" entry.
constexpr std::string_view kDefsExcl = "<>";
constexpr std::string_view kPartsExcl = "[]";
constexpr std::string_view kStdExcl = "{}";

// One splitter serves the three nested levels: "~" between definitions, ";" between parts and "|"
// between numbers. Each level passes its own brackets, so a separator of an inner level does not
// split the outer one.
std::vector<std::string> SplitToVector(const std::string& text, std::string_view sep,
                                       std::string_view exclude) {
  VbArray<std::string> parts;
  CHUNK_SplitX(text, sep, exclude, parts, 0, CHUNK_EscMark);
  return parts.Items();
}

// A whole number from a list chunk; anything that is no number reads 0 and
// values beyond the 32-bit range are capped.
std::int32_t SafeNumber(const std::string& chunk) {
  // The range is tested while the value is still a double, because casting an out-of-range double
  // to an integer is undefined in C++. Infinity is caught first and reads 0, so it is not capped.
  const double v = TXT_Val(chunk);
  if (!std::isfinite(v)) return 0;
  const double r = std::nearbyint(v);
  if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(r);
}

std::vector<std::string> PlainList(const std::string& key) {
  return SplitToVector(INI_GetV(kKeysSection, key, kHostFile, INI_MissingMode::kCurrent), "|",
                       CHUNK_NoExclude);
}

// Binds `action` on (key, screen) in every listed state of 0 to 7.
void BindStates(KeyMapTable& map, std::int32_t key, std::int32_t screen, const std::vector<std::int32_t>& shifts,
                const std::string& action) {
  // A state bound before is overwritten, so the last definition to name a state wins.
  for (std::int32_t s : shifts) {
    if (s >= 0 && s < kKeysShiftStates) map.Set(key, screen, s, action);
  }
}

}  // namespace

// Both key bounds and the last screen are inclusive, hence the + 1: keys 33 to 123 with last
// screen 4 need 91 * 5 * 8 = 3640 cells. All earlier bindings are dropped. low_key must not exceed
// high_key, as the size is computed unsigned.
void KeyMapTable::ReDim(std::int32_t low_key, std::int32_t high_key, std::int32_t last_screen) {
  low_ = low_key;
  high_ = high_key;
  last_screen_ = last_screen;
  cells_.assign(static_cast<std::size_t>(high_ - low_ + 1) * static_cast<std::size_t>(last_screen_ + 1) *
                    kKeysShiftStates,
                std::string());
}

// The dimension test is needed besides the bounds: Erase empties the cells but leaves the bounds
// as they were, so they alone would let an index into an empty vector through.
bool KeyMapTable::Holds(std::int32_t key, std::int32_t screen, std::int32_t shift) const {
  return IsDimensioned() && key >= low_ && key <= high_ && screen >= 0 && screen <= last_screen_ &&
         shift >= 0 && shift < kKeysShiftStates;
}

// The shift state varies fastest, then the screen, then the key. With low key 33 and last screen
// 4, key 35 on screen 1 in state 3 is at (2 * 5 + 1) * 8 + 3 = 91. Call it only after Holds, since
// a key below the low bound would wrap to a huge index.
std::size_t KeyMapTable::Offset(std::int32_t key, std::int32_t screen, std::int32_t shift) const {
  return (static_cast<std::size_t>(key - low_) * static_cast<std::size_t>(last_screen_ + 1) +
          static_cast<std::size_t>(screen)) *
             kKeysShiftStates +
         static_cast<std::size_t>(shift);
}

// The empty text is static so that the reference outlives the call. A reference to a real cell is
// valid only until the next ReDim or Erase.
const std::string& KeyMapTable::At(std::int32_t key, std::int32_t screen, std::int32_t shift) const {
  static const std::string kNone;
  return Holds(key, screen, shift) ? cells_[Offset(key, screen, shift)] : kNone;
}

void KeyMapTable::Set(std::int32_t key, std::int32_t screen, std::int32_t shift, const std::string& action) {
  if (Holds(key, screen, shift)) cells_[Offset(key, screen, shift)] = action;
}

KeysState& KEYS_State() { return runtime::ModuleState<KeysState>(); }

std::string KEYS_SignedText(std::int32_t value) {
  return value >= 0 ? " " + std::to_string(value) : std::to_string(value);
}

std::vector<std::int32_t> KEYS_NumberList(const std::string& text) {
  std::vector<std::int32_t> out;
  for (const std::string& chunk : SplitToVector(text, "|", CHUNK_NoExclude)) out.push_back(SafeNumber(chunk));
  return out;
}

std::string KEYS_NumberListText(const std::vector<std::int32_t>& values) {
  std::string out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += "|";
    out += KEYS_SignedText(values[i]);
  }
  return out;
}

std::vector<std::string> KEYS_ReadDefs(std::int32_t key_code) {
  const std::string value = INI_GetV(kKeysSection, "KC" + std::to_string(key_code), kHostFile,
                                     INI_MissingMode::kMarker);
  std::vector<std::string> defs{std::string()};
  // A missing entry comes back as text starting with the not-found marker, so the start is
  // compared and not the whole value.
  if (value.empty() || value.rfind(INI_NotFound, 0) == 0) return defs;
  for (std::string& d : SplitToVector(value, "~", kDefsExcl)) defs.push_back(std::move(d));
  return defs;
}

KeyDef KEYS_ParseDef(const std::string& definition) {
  KeyDef def;
  const std::vector<std::string> parts = SplitToVector(definition, ";", kPartsExcl);
  if (parts.size() < 3) {
    def.screens = {0};
    def.shifts = {0};
    def.screens_text = KEYS_SignedText(0);
    def.shifts_text = KEYS_SignedText(0);
    return def;
  }
  def.action = parts[0];
  def.screens_text = parts[1];
  def.shifts_text = parts[2];
  def.screens = KEYS_NumberList(parts[1]);
  def.shifts = KEYS_NumberList(parts[2]);
  return def;
}

std::vector<std::string> KEYS_ReqdDefns() {
  return SplitToVector(INI_GetV(kKeysSection, "Reqd Key defns", kHostFile, INI_MissingMode::kEmpty), "|",
                       kStdExcl);
}

// The bars on both sides make the match a whole code: action "EZ|True" looks for "|EZ|", which
// "|EZX|" does not contain. An item must therefore begin and end with a bar for its first and last
// codes to be found.
bool KEYS_IsStdOnScreen(std::int32_t screen, const std::string& action, const std::vector<std::string>& items) {
  if (screen < 0 || static_cast<std::size_t>(screen) >= items.size()) return false;
  return items[static_cast<std::size_t>(screen)].find("|" + CHUNK_Get(1, action) + "|") != std::string::npos;
}

std::int32_t KEYS_AltShiftForStd() {
  const std::int32_t a = SafeNumber(INI_GetV(kKeysSection, "Process Alt for Std keys", kHostFile,
                                             INI_MissingMode::kEmpty));
  // Combinations such as 3 are refused along with 0. The -1 equals no shift state, so the build
  // then keeps none free.
  return a == 1 || a == 2 || a == 4 ? a : -1;
}

std::vector<std::string> KEYS_FormDescs() { return PlainList("FormDescs"); }
std::vector<std::string> KEYS_ShiftDescs() { return PlainList("ShiftDescs"); }

std::string KEYS_ScreenNames(std::vector<std::int32_t>& screens_OUT, const std::string& screen_list,
                             const std::string& sep) {
  screens_OUT = KEYS_NumberList(screen_list);
  const std::vector<std::string> names = KEYS_FormDescs();
  std::string out;
  for (std::size_t i = 0; i < screens_OUT.size(); ++i) {
    if (i > 0) out += sep;
    const std::int32_t s = screens_OUT[i];
    // A number without a name adds nothing, but its separator stays: with " 0| 9| 1" and nine
    // names or fewer, two separators stand side by side.
    if (s >= 0 && static_cast<std::size_t>(s) < names.size()) out += names[static_cast<std::size_t>(s)];
  }
  return out;
}

std::string KEYS_ShiftNames(std::vector<std::int32_t>& shifts_OUT, const std::string& shift_list,
                            const std::string& format, const std::string& sep) {
  shifts_OUT = KEYS_NumberList(shift_list);
  const std::vector<std::string> names = KEYS_ShiftDescs();
  auto name = [&](std::int32_t s) {
    return s >= 0 && static_cast<std::size_t>(s) < names.size() ? names[static_cast<std::size_t>(s)] : std::string();
  };
  std::string out;
  for (std::size_t i = 0; i < shifts_OUT.size(); ++i) {
    if (i > 0) out += sep;
    const std::int32_t s = shifts_OUT[i];
    if (format.empty()) {
      out += name(s);
    } else if (s == 0) {
      // State 0 has no bits set, so the loop below would add nothing for it.
      out += TXT_FmtChars(name(0), format);
    } else {
      // Single modifiers in the order Shift, Alt, Ctrl.
      for (std::int32_t bit : {1, 4, 2}) {
        // State 6 gives the names of 4 and then 2. Names are looked up by the bit itself, so items
        // 1, 2 and 4 of the shift names must be the single modifiers.
        if ((s & bit) != 0) out += TXT_FmtChars(name(bit), format);
      }
    }
  }
  return out;
}

// The blanks of the written lists stay in the name: key 120 with " 0| 4" and " 1" gives "120. 0_
// 4. 1". The same numbers written without blanks name another entry.
std::string KEY_OptKeyName(std::int32_t key_code, const std::string& screens_text, const std::string& shifts_text) {
  return std::to_string(key_code) + "." + TXT_Replace(screens_text, "|", "_", kTrue) + "." +
         TXT_Replace(shifts_text, "|", "_", kTrue);
}

// A key has one entry for each bound state, so a standard key with one state free and unbound
// appears seven times.
std::vector<std::string> KEYS_BoundKeys(std::int32_t screen) {
  const KeyMapTable& map = KEYS_State().KeyMap;
  std::vector<std::string> keys;
  if (!map.IsDimensioned() || screen < 0 || screen > map.LastScreen()) return keys;
  for (std::int32_t k = map.LowKey(); k <= map.HighKey(); ++k) {
    for (std::int32_t s = 0; s < kKeysShiftStates; ++s) {
      if (!map.At(k, screen, s).empty()) keys.push_back(std::to_string(k) + ":" + std::to_string(s));
    }
  }
  return keys;
}

void KEYS_BuildMap() {
  KeysState& st = KEYS_State();
  // 1. The shift state kept free for the standard keys, and the definitions each screen needs.
  const std::int32_t alt = KEYS_AltShiftForStd();
  st.AltShiftForStd = alt;
  const std::vector<std::string> reqd = KEYS_ReqdDefns();
  // 2. The map spans the letters and digits and every key code the definitions name.
  std::int32_t low = 48;
  // The key-code list can only widen 48 to 96. The full list of KEYS_AllKeyGroups gives 33 to 123.
  std::int32_t high = 96;
  if (!st.KeyCodeList.empty()) {
    for (std::int32_t code : KEYS_NumberList(st.KeyCodeList)) {
      low = std::min(low, code);
      high = std::max(high, code);
    }
  }
  const std::int32_t last_screen = static_cast<std::int32_t>(reqd.size()) - 1;
  st.KeyMap.ReDim(low, high, last_screen);
  KeyMapTable& map = st.KeyMap;
  // 3. Each key's cell is filled from its definitions.
  for (std::int32_t k = low; k <= high; ++k) {
    // 3.1. The key's definitions as keydef.ini holds them.
    const std::vector<std::string> defs = KEYS_ReadDefs(k);
    // Kept per key, this stops later definitions from binding on a standard key's screen. Earlier
    // ones need no check, as the standard definition overwrites all eight states.
    std::vector<std::int32_t> std_screens;
    // 3.2. A standard definition binds every shift state of its screen but the free one (where an
    // alternative definition may bind); another binds its own shift states on screens no standard
    // definition took.
    for (std::size_t d = 1; d < defs.size(); ++d) {
      KeyDef def = KEYS_ParseDef(defs[d]);
      // The flag is looked up for single actions only: a multi list starts with "{", and a
      // definition with fewer than three parts has an empty action.
      if (!def.action.empty() && def.action[0] != '{') {
        OPT_GetIEMsgFlag(k, def.action, def.screens_text, def.shifts_text);
      }
      for (std::int32_t s : def.screens) {
        if (s < 0 || s > last_screen) continue;
        if (KEYS_IsStdOnScreen(s, def.action, reqd)) {
          for (std::int32_t shift = 0; shift < kKeysShiftStates; ++shift) {
            // With 4 as the free state, states 0 to 3 and 5 to 7 get the action. State 4 is
            // written as "" and not skipped, which clears what an earlier definition bound there.
            map.Set(k, s, shift, shift == alt ? std::string() : def.action);
          }
          // This must follow the loop above, which would otherwise wipe the alternative's binding.
          // Only the action and shift states of the alternative are used; the screen is the one
          // being filled.
          const std::string alt_def = INI_GetV(kKeysSection, "AlternativeShift" + CHUNK_Get(1, def.action),
                                               kHostFile, INI_MissingMode::kMarker);
          if (!alt_def.empty() && alt_def.rfind(INI_NotFound, 0) != 0) {
            const KeyDef a = KEYS_ParseDef(alt_def);
            BindStates(map, k, s, a.shifts, a.action);
          }
          std_screens.push_back(s);
        } else if (std::find(std_screens.begin(), std_screens.end(), s) == std_screens.end()) {
          BindStates(map, k, s, def.shifts, def.action);
        }
      }
    }
  }
  // 4. The map's users are told it was built anew.
  if (st.AfterBuild) st.AfterBuild();
}

void KEYS_StartUp() {
  KeysState& st = KEYS_State();
  // Must be set before the build, which takes its key range from it; with an empty list the
  // function keys from 112 up would fall outside the map.
  st.KeyCodeList = KEYS_AllKeyGroups();
  st.StdKeysOn = true;
  // Key code 53 is the digit 5, and state 3 is 1 (Shift) + 2 (Ctrl).
  MB_State().corner_key = "53|3";
  KEYS_BuildMap();
}

}  // namespace velto
