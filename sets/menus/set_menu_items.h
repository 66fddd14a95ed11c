// The menu items of a set window that manage sets, switch view options, open
// the key definitions, the options dialogs and the help, hand grab and save
// codes to the key request channel, and run the user menus' copies.
//
// Contract:
// - Every handler body is one step inside the handler frame (RunHandler):
//   it calls the code that does the work and keeps no state of its own.
// - Work that lives above the set windows (options dialogs, About, the
//   error-list report, the restart report, the tips) goes through the host,
//   SET_Host() (set_host.h), which Velto implements; work of this library
//   that shows something or runs elsewhere in the window goes through
//   SET_Ops() (set_state.h), so a test replaces it with a recorder. The
//   bodies are fMnu_*_Click (set_menu_handlers.h).
// - Calls whose answer the handler needs go through SET_MenuCalls().
// - A user-menu item runs chunk 1 of its Tag through DoMnuKeys with "-1",
//   forced; an empty Tag runs nothing. Only a pick in fMnu_z_ refreshes
//   the user items' check marks afterwards.
// - Save Set keeps the set's saved set file (dFromPAFN_Set and "Pafn") when
//   the folder question was cancelled, so the next Save Set still offers to
//   replace it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/controls/menu.h"
#include "sets/state/set_state.h"

namespace velto {

namespace platform {
class Menu;
}

struct SetMenuCalls {
  // Lets the user choose a saved set file; false when none was chosen.
  std::function<bool(std::string& path_INOUT)> OpenSavedSetDlg;
  // The key definition dialogs for a key still to choose; true when a
  // definition was saved.
  std::function<bool(BlocksSetfrm& frm)> DefineKey;
  // The error-log viewer: 2 when the user pressed OK to send `text_OUT`.
  std::function<std::int16_t(std::string& text_OUT)> ShowErrLog;
  // " <caption without &>: Y" or ": N" for a check-mark item.
  std::function<std::string(const platform::Menu& item)> MnuCheckText;
  void reset();
};
SetMenuCalls& SET_MenuCalls();

// The path of the first help page: strtinfo.htm after a command from the
// browser's context menu ("IEContext"), else hoardixmenu.htm, in the help
// folder.
std::string HLP_StartPagePath();


}  // namespace velto
