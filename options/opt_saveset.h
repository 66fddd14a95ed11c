// The set for saved pages (SETS_ListLoaded, OPT_SelSaveSet, SETS_SetSaveSet)
// lives with the set windows, whose save dialogs use it too.
#pragma once

#include "sets/window/set_saveset.h"
