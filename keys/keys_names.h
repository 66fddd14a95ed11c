// The key vocabulary shared by the program: the names of keys shown to the
// user, the key groups that make up the list of definable keys, and the
// list itself. Key codes are virtual-key codes (65 = A, 112 = F1, 96 = 0 on
// the keypad). The keypad-to-main mapping lives with the dialog keys
// (dialogs/mb_keys.h), which use it before they interpret a key.
#pragma once

#include <cstdint>
#include <string>

namespace velto {

// "F1", "PageUp", "A", "0 on keypad", "Key with code: 200", ...
std::string KEYS_KeyName(std::int32_t key_code);

// The "|" list of the codes of the chosen groups, in the order PageUp and
// PageDown, End and Home, the arrows, Insert and Delete, the keypad digits
// and point, the keypad operators, F1 to F12 (no leading "|").
std::string KEYS_KeyGroup(bool f_keys, bool home_end, bool page_up_down, bool arrows, bool insert_delete,
                          bool keypad_digits, bool keypad_operators);

// Every group on: the list of definable keys the program sets at start.
std::string KEYS_AllKeyGroups();

}  // namespace velto
