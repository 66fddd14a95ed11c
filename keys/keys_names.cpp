/*
 * Gives key codes readable names and builds the "|" lists of codes that make up the definable key
 * groups.
 */
#include "keys/keys_names.h"

#include <initializer_list>

namespace velto {

// The switch must come before the ranges: 93 lies within 48 to 95 and would otherwise be shown as
// "]".
std::string KEYS_KeyName(std::int32_t key_code) {
  switch (key_code) {
    case 93: return "RightClick Key";
    case 33: return "PageUp";
    case 34: return "PageDown";
    case 35: return "End";
    case 36: return "Home";
    case 37: return "LeftArrow";
    case 38: return "UpArrow";
    case 39: return "RightArrow";
    case 40: return "DownArrow";
    case 45: return "Insert";
    case 46: return "Delete";
    case 106: return "* on keypad";
    case 107: return "+ on keypad";
    case 109: return "- on keypad";
    case 110: return ". on keypad";
    case 111: return "/ on keypad";
    default: break;
  }
  // Codes of digits and capital letters equal their ASCII values, so 78 gives "N".
  if (key_code >= 48 && key_code <= 95) return std::string(1, static_cast<char>(key_code));
  if (key_code >= 96 && key_code <= 105) return std::to_string(key_code - 96) + " on keypad";
  // Code 120 gives 120 - 111 = 9, so "F9".
  if (key_code >= 112 && key_code <= 123) return "F" + std::to_string(key_code - 111);
  return "Key with code: " + std::to_string(key_code);
}

// The order of the groups is fixed by the calls below, not by the parameters: home_end and f_keys
// alone give "35|36|112|...|123". With no group on, the text is empty.
std::string KEYS_KeyGroup(bool f_keys, bool home_end, bool page_up_down, bool arrows, bool insert_delete,
                          bool keypad_digits, bool keypad_operators) {
  std::string out;
  auto add = [&](bool on, std::initializer_list<int> codes) {
    if (!on) return;
    for (int c : codes) {
      if (!out.empty()) out += "|";
      out += std::to_string(c);
    }
  };
  add(page_up_down, {33, 34});
  add(home_end, {35, 36});
  add(arrows, {37, 38, 39, 40});
  add(insert_delete, {45, 46});
  add(keypad_digits, {96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 110});
  add(keypad_operators, {106, 107, 109, 111});
  add(f_keys, {112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123});
  return out;
}

// Letters and digits are absent here; the map covers them through its own starting range of 48 to
// 96.
std::string KEYS_AllKeyGroups() { return KEYS_KeyGroup(true, true, true, true, true, true, true); }

}  // namespace velto
