// The set window's default seams: every hook of SET_Hooks() and every
// operation of SET_Ops() (sets/state/set_state.h) as it stands before a
// program or a test puts its own in its place.
//
// Contract:
// - SET_Hooks() and SET_Ops() start from these defaults on first use; they
//   are filled here, in the one room that sees every other, so the state
//   room below knows none of the rooms that use it.
// - Each default operation is the operation itself; a hook's default is
//   what runs when no program installed one (nothing shown, nothing asked).
// - SET_ResetOps and SET_ResetForTest put the defaults back; only tests and
//   a program's start-up call them.
#pragma once

#include "sets/state/set_state.h"

namespace velto {

// The hooks as they stand before a program installs its own.
SetHookSet SET_DefaultHooks();
// The default operations: each member the operation itself.
SetOps SET_DefaultOps();
// Back to the default operations.
void SET_ResetOps();
// Test reset of the state, the hooks, the operations, the host and the menu
// items' calls.
void SET_ResetForTest();

}  // namespace velto
