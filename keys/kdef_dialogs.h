// The key definition dialogs: bind a key to menu actions on chosen screens,
// change or delete a binding, and move a standard key to another key. Every
// step is a dialog of the dialog engine; nothing is written to keydef.ini
// before the final OK, and a cancelled dialog writes nothing. The caller
// rebuilds the key map when KDEF_DefineKey returns true (a Delete rebuilds it
// at once, since the list of definitions is shown again).
//
// The screen form (a deferred-action host, keys_dispatch.h) supplies the menu:
// pDoAcFromTmr with Ac -3 hands the "|" list of its menu codes back in Parm
// (separators as "-"), Ac -2 a code's description row, whose field 2 tells
// whether the code may be bound to a key and field 3 its menu depth. The
// menu-tree text and the user-menu codes that can never be bound come from
// the program (KdefState::MenuCodes).
//
// Before anything is written the definition is checked: every screen must be
// one the key map knows, every shift state 0 to 7, and every code chosen from
// the menu must be one of the form's menu codes (a definition typed into
// keydef.ini by hand may name others); a failing definition is refused with
// the message the dialog gives for that part and the dialog shows again.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/ui/doac.h"

namespace velto {

struct KdefState {
  // The program's menu-tree text ("|EZ|U|...|") and its user-menu codes
  // ("|Z_(0)|ZZ1|...|"), asked anew by every KDEF_DefineKey.
  std::function<void(std::string& tree_OUT, std::string& user_codes_OUT)> MenuCodes;
  std::string MnuTreeDef;
  std::string UserMenuCodes;
  // The screen form's menu codes and their description rows, fetched once.
  bool MenuLoaded = false;
  std::vector<std::string> AllMnuKeys;
  std::map<std::string, std::string> DescRows;
  void reset() { *this = KdefState(); }
};
KdefState& KDEF_State();

// The definition being edited.
struct KdefEdit {
  std::int32_t key = 0;
  bool standard = false;
  // Empty for a new definition.
  std::string action;
  std::vector<std::int32_t> screens;
  std::vector<std::int32_t> shifts;
  std::array<bool, 8> free{};
};

// The whole dialog sequence; true when a definition was saved, moved or
// deleted. A key code of 0 or below asks for the key first.
bool KDEF_DefineKey(DoAcHost& form, std::int32_t key_code);

// The key prompt: a key code, or -1 on Cancel or Esc.
std::int32_t KDEF_AskKey(const std::string& prompt, std::int32_t& shift_OUT, const std::string& key_list);
// KDEF_AskKey when the code is not above 0; with `refuse_reserved` the keys
// F, I and D are refused. False on Cancel.
bool KDEF_GetKey(DoAcHost& form, const std::string& prompt, std::int32_t& key_INOUT, std::int32_t& shift_OUT,
                 const std::string& key_list, bool refuse_reserved);

// The states of the key on the screens: used, free (the definition's own
// states count as free again) and whether it is a standard key there (then
// every state is used and none is free).
void KDEF_FreeShifts(std::int32_t key, const std::vector<std::int32_t>& screens,
                     const std::vector<std::int32_t>& def_shifts, std::array<bool, 8>& used_OUT,
                     std::array<bool, 8>& free_OUT, bool& standard_OUT);

// The key's definitions and the choice among OK (change), Delete, New and
// Cancel; fills `e` and answers true for OK and New.
bool KDEF_DefsDialog(DoAcHost& form, KdefEdit& e);
// The menu items and shift states of the definition; writes on OK.
bool KDEF_ChooseMenuItems(DoAcHost& form, KdefEdit& e);
// Moves a standard key's definition to another key.
bool KDEF_ReassignStdKey(DoAcHost& form, KdefEdit& e);

// The check of a definition before it is written: "" when it may be written,
// else the message that refuses it. `menu_codes` asks that every code of the
// action be one of the form's menu codes.
std::string KDEF_CheckDef(const KdefEdit& e, bool menu_codes);

}  // namespace velto
