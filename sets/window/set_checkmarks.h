// The check marks of the user menu items: each copy of a menu item in the
// set window's user menus (fMnu_z_ in the top menu, fMnu_zz1_ to fMnu_zz5_
// in the five user submenus) carries the check mark of the item its code
// runs, read from the code's description (field 9 of DoMnuKeys(code, "-2")).
// Runs before the menu pops up and after a user item ran.
//
// The upper bounds of the arrays are chunks 1 to 5 (fMnu_zz1_ to fMnu_zz5_)
// and 6 (fMnu_z_) of the window's dUbnd_Mnu_z_; a missing chunk reads as 0,
// and element 0 is always visited. A failing element is skipped. Last, the
// check marks of Get Only Links Containing and Selected Only are set from
// the main settings (SET_Host().SetFilterMenuChecks).
#pragma once

#include <map>
#include <string>

#include "sets/state/set_state.h"

namespace velto {

void SetUserMnuChecks(BlocksSetfrm& win);

}  // namespace velto
