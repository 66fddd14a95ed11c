// Closing a set: it leaves SetsLdd and the loaded sets, the fetches that only
// its Blue and Amber items were waiting for are withdrawn (pages another
// loaded set still needs keep theirs), its section of HoardSets.ini is
// erased and its window unloaded. Closing the current set switches to another
// loaded one; closing the last one first makes a new, empty set (from
// NewSetsDefault when [Main] UseDflts4NewSet of Hoardix.ini is on, else from
// the closed set), so one set window is always loaded. A section with no
// loaded window changes nothing.
#pragma once

#include <string>

#include "common/core/llist.h"

namespace velto {

class BlocksSetfrm;

void SET_Close(const std::string& section);

// The pages a window's Blue and Amber items use: each item's page and the
// pages of its pending components ("|-<page>"), each once, from index 1.
void SET_PagesOfPendingItems(BlocksSetfrm& win, L_ListL& pages_OUT);

}  // namespace velto
