// Module state: each module of the system keeps its state in one struct with
// a reset() that restores the start values, reached through one function
// (`INI_State()`, `ERR_State()`, ...). That function creates the struct on
// first use and registers it here, once; `ResetModuleStates()` then restores
// every state created so far in one call, which is what tests use between
// cases instead of resetting each module by hand.
//
// States are reset in the order they were first used. A state may first be
// used on a helper thread, so registration is locked.
#pragma once

#include <functional>

namespace velto::runtime {

// Adds a reset to the registry; called once per state.
void RegisterModuleState(std::function<void()> reset);

// Restores every registered state to its start values.
void ResetModuleStates();

// The one instance of state struct S, registered on first use.
template <class S>
S& ModuleState() {
  static S state;
  static const bool registered = (RegisterModuleState([] { state.reset(); }), true);
  static_cast<void>(registered);
  return state;
}

}  // namespace velto::runtime
