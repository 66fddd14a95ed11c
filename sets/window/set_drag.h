// The scheduler's side of dragging a set window: while the mouse button is
// held the current set window is brought back under the pointer whenever the
// pointer has left it (the window's own drag events move it while the
// pointer stays inside), and its position is written to [Main] LeftTop of
// the main settings file at once.
//
// Contract:
// - SET_DragToPointer centres the current set window on the pointer when the
//   pointer lies outside it, keeping at least half of the window on the
//   screen, and records the new position; nothing moves while the pointer is
//   inside or when there is no current set window.
// - The answer tells the scheduler whether to look again soon: true while a
//   mouse button is held.
// - SET_SavePosIfMoved writes the current set window's position when it
//   differs from the one last saved, however the window moved (the window
//   manager's title bar, keys, another program); the scheduler calls it on
//   every commands tick, so a move is saved within one tick.
#pragma once

namespace velto {

bool SET_DragToPointer();
void SET_SavePosIfMoved();

}  // namespace velto
