// Switching the screen from one set window to another: the window shown now
// is hidden, the other one takes its place (kept at least half on the
// screen), becomes the current set window, gets the always-on-top setting,
// is shown and refreshed.
#pragma once

namespace velto {

class BlocksSetfrm;

void SET_SwitchWindow(BlocksSetfrm& new_win);

}  // namespace velto
