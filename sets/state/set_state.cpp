/*
 * Hands out the set windows' shared state and logs each unavailable operation through it.
 */
#include "sets/state/set_state.h"

#include "runtime/dev_log.h"
#include "runtime/module_state.h"

namespace velto {

SetState& SETW_State() { return runtime::ModuleState<SetState>(); }

void SET_NotAvailable(const std::string& what) {
  // SetState::reset() empties this set, so names log again.
  if (!SETW_State().reported.insert(what).second) return;
  runtime::DEV_Log(runtime::DevLevel::kWarning, what + ": not available yet");
}

}  // namespace velto
