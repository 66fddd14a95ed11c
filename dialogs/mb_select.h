// List selection and list editing dialogs: a list kept in one INI entry (or
// in a caller's text) shown in a list box (MB_SelectFromList) or a grid
// (MB_SelectFromGrid), with the buttons the caller asks for. Moves and
// sorting write the list back at once and show the dialog again; the other
// buttons return a result code:
//   1 Cancel, Esc or the close box   2 OK          3 Remove (done)
//   4 New (added first with the add flag)          5 Edit
//   6 Copy ("item|new name" for a list)            7 any other button
// The window stays on screen between passes (NoHide); a button that needs a
// selection, pressed with nothing selected, shows the dialog again with the
// notice "Select a <item> and press <caption> again.".
// With `shown_as` set, each item (and the item to preselect) is shown as it
// makes it, while the store keeps the items as they stand: the choice is
// taken by its row, so `selected` names the stored item, never the shown
// text. An item added with New is kept as `stored_as` makes it.
//
// MB_GetFndLastVal reads the remembered search text ("FndLastVal" in a
// dialog's dOptions).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "dialogs/msgbxform.h"

namespace velto {

struct MbSelectArgs {
  std::string ini_file, section, key;  // the store; empty file: list_text
  std::string item_word;
  std::string caption_suffix;
  std::string selected;  // in: preselect; out: per the result code
  std::string opt_section, opt_key, opt_file;
  bool plain = false;
  bool sort = false;
  std::string separator = "|";
  std::string exclude = "Do not exclude any part";
  std::string edit_caption, new_caption, remove_caption, copy_caption, up_caption, down_caption;
  std::string message;
  std::string list_text;  // in-out
  std::int32_t display_chunk = 0;
  bool ok = false;
  std::int32_t other_button = -1;  // out
  bool cancel_flag = false;
  std::string cancel_caption;
  // A hint for the first pass: the list shows it in its notice panel, the
  // grid under its prompt (so the first Enter acts as OK there).
  std::string first_notice;
  std::string key_names;
  bool add = false;
  std::int16_t uq_opt = 0;
  bool add_first = false;
  std::string values_file, values_arg;
  bool unsupported_flag = false;
  // How a stored item is shown (a stored path as the user reads it), and how
  // an item typed with New is stored; empty: as they stand.
  std::function<std::string(const std::string&)> shown_as, stored_as;
  // Grid only.
  std::string grid_spec;
  std::string headings;
  std::string column_separator = "tab";
  std::string grid_state;  // in-out
};

// The usual buttons of a list kept in the settings: "R&emove ", "Move &Up",
// "Move Do&wn" and "&Cancel".
void MB_ListButtons(MbSelectArgs& args);
// The item buttons: "Edi&t ", "&New ", "R&emove " and "Cop&y ".
void MB_ItemButtons(MbSelectArgs& args);

std::int16_t MB_SelectFromList(MbSelectArgs& args);
std::int16_t MB_SelectFromGrid(MbSelectArgs& args);

std::string MB_GetFndLastVal(const Msgbxform& dialog, bool& found_OUT, std::int32_t& position_OUT);
inline std::string MB_FindLastVal(const Msgbxform& dialog, bool& found_OUT, std::int32_t& position_OUT) {
  return MB_GetFndLastVal(dialog, found_OUT, position_OUT);
}

}  // namespace velto
