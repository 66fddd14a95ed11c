// Short texts that report the state of check-mark menu items, for the status
// bar when a page is shown again with changed view options or with the link
// information switched.
//
// Contract:
// - OPT_MnuCheckText: " <caption without &>: Y" when the item is checked,
//   "... N" when not.
// - OPT_NewOptsText: "New options -" and the texts of the current set
//   window's Show Images, Enable Scripts and Enable Plug Ins items joined by
//   ","; an item the window does not have adds nothing; no current set
//   window gives "New options -" alone.
#pragma once

#include <string>

#include "platform/controls/menu.h"

namespace velto {

std::string OPT_MnuCheckText(const platform::Menu& item);
std::string OPT_NewOptsText();

}  // namespace velto
