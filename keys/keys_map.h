// The key definitions of keydef.ini and the key map built from them.
//
// Definitions live in section "Keys", one entry per key code ("KC120" for
// F9). An entry holds one or more definitions joined by "~" in bracket mode
// with "<" ">"; each definition is three bracket-mode parts "[action];
// [screens];[shift states]". The action is a single code ("EZ|True": code,
// force flag, browser-message flag) or a multi list ("{EM|True}|{EP|True}").
// Screens and shift states are "|" lists of numbers (" 0| 4").
//
// The key map is indexed by key code (the range of the key-code list, 33 to
// 123), screen (0 to the last item of "Reqd Key defns") and shift state (0
// to 7: 1 Shift, 2 Ctrl, 4 Alt); each entry holds the action text bound
// there or "". A code that "Reqd Key defns" lists for a screen is a standard
// key there: it binds every shift state of its key on that screen except the
// one named by "Process Alt for Std keys", which an "AlternativeShift" entry
// of the code may bind instead.
//
// The map is rebuilt whole by KEYS_BuildMap; definitions written by
// KDEF_PutDef and KDEF_DeleteDef take effect only through a rebuild. All
// reads and writes go through the INI layer with the file "::*", which the
// host maps to keydef.ini for sections "Keys" and "IEMsg".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velto {

inline constexpr std::int32_t kKeysShiftStates = 8;
inline constexpr const char* kKeysSection = "Keys";
inline constexpr const char* kKeysIEMsgSection = "IEMsg";
// The screen of the set window (and Velto's dialogs) and of the browser.
inline constexpr std::int32_t kKeysScreenSet = 0;
inline constexpr std::int32_t kKeysScreenBrowser = 4;

// The table of bindings: entries "" until bound; empty (not dimensioned)
// until the first build.
class KeyMapTable {
 public:
  bool IsDimensioned() const { return !cells_.empty(); }
  void ReDim(std::int32_t low_key, std::int32_t high_key, std::int32_t last_screen);
  void Erase() { cells_.clear(); }
  std::int32_t LowKey() const { return low_; }
  std::int32_t HighKey() const { return high_; }
  std::int32_t LastScreen() const { return last_screen_; }
  bool Holds(std::int32_t key, std::int32_t screen, std::int32_t shift) const;
  // "" outside the table.
  const std::string& At(std::int32_t key, std::int32_t screen, std::int32_t shift) const;
  // Ignored outside the table.
  void Set(std::int32_t key, std::int32_t screen, std::int32_t shift, const std::string& action);

 private:
  std::size_t Offset(std::int32_t key, std::int32_t screen, std::int32_t shift) const;
  std::int32_t low_ = 0;
  std::int32_t high_ = -1;
  std::int32_t last_screen_ = -1;
  std::vector<std::string> cells_;
};

struct KeysState {
  KeyMapTable KeyMap;
  // Shift state in which standard keys stay unbound (1, 2 or 4; -1 none),
  // as read by the last build.
  std::int32_t AltShiftForStd = -1;
  // The key codes that can be defined, joined by "|" (the program sets it at
  // start from every key group).
  std::string KeyCodeList;
  // Standard keys are on (set at start).
  bool StdKeysOn = false;
  // Runs after every build: re-registers the browser screen's hot keys.
  std::function<void()> AfterBuild;
  void reset() { *this = KeysState(); }
};
KeysState& KEYS_State();

// Parts of one definition; screens and shift states from index 0.
struct KeyDef {
  std::string action;
  std::vector<std::int32_t> screens;
  std::vector<std::int32_t> shifts;
  // The two lists as written (for the browser-message flag's entry name).
  std::string screens_text;
  std::string shifts_text;
};

// The signed-number text of a list item: a leading blank for 0 and above.
std::string KEYS_SignedText(std::int32_t value);
// The numbers of a "|" list; every chunk through the safe conversion.
std::vector<std::int32_t> KEYS_NumberList(const std::string& text);
// A list of numbers in the written form (" 0| 4").
std::string KEYS_NumberListText(const std::vector<std::int32_t>& values);

// The definitions of the key's "KC" entry, numbered from 1 (index 0 unused);
// a missing or empty entry gives none (size 1).
std::vector<std::string> KEYS_ReadDefs(std::int32_t key_code);
// The three parts; fewer than three parts give action "" with screens (0)
// and shift states (0).
KeyDef KEYS_ParseDef(const std::string& definition);
// "Reqd Key defns" split into one item per screen (missing: one empty item).
std::vector<std::string> KEYS_ReqdDefns();
// True when "|" & chunk 1 of the action & "|" occurs in item `screen`.
bool KEYS_IsStdOnScreen(std::int32_t screen, const std::string& action,
                        const std::vector<std::string>& items);
// "Process Alt for Std keys": 1, 2 or 4, else -1.
std::int32_t KEYS_AltShiftForStd();
// The screen names and the shift-state names (from index 0).
std::vector<std::string> KEYS_FormDescs();
std::vector<std::string> KEYS_ShiftDescs();
// The names of the listed screens joined by `sep`; the list as numbers too.
std::string KEYS_ScreenNames(std::vector<std::int32_t>& screens_OUT, const std::string& screen_list,
                             const std::string& sep);
// The listed shift states' names joined by `sep`: with an empty format the
// state's own name; with a placeholder format the formatted name of state 0
// for a 0, else the formatted names of its single modifiers in the order
// Shift, Alt, Ctrl, run together.
std::string KEYS_ShiftNames(std::vector<std::int32_t>& shifts_OUT, const std::string& shift_list,
                            const std::string& format, const std::string& sep);
// The [IEMsg] entry name of a definition: code, ".", screens, ".", shift
// states, the lists as written with "|" replaced by "_".
std::string KEY_OptKeyName(std::int32_t key_code, const std::string& screens_text,
                           const std::string& shifts_text);

// Every key bound on the screen in the current key map, as "<key code>:<shift
// state>" in key-code order ("118:0" for F7, "78:3" for Shift+Ctrl+N); none
// before the first build.
std::vector<std::string> KEYS_BoundKeys(std::int32_t screen);

// Rebuilds the key map from keydef.ini and then runs the after-build step
// (hot-key registration).
void KEYS_BuildMap();

// The key tables at start: every key group definable, standard keys on,
// the dialogs' corner key Ctrl+Shift+5, then the key map.
void KEYS_StartUp();

}  // namespace velto
