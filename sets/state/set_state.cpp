#include "sets/state/set_state.h"

#include "runtime/dev_log.h"
#include "runtime/module_state.h"

namespace velto {

SetHookSet& SET_Hooks() {
  static SetHookSet hooks = SET_DefaultHooks();
  return hooks;
}

SetOps& SET_Ops() {
  static SetOps ops = SET_DefaultOps();
  return ops;
}

void SET_ResetOps() { SET_Ops() = SET_DefaultOps(); }

SetState& SETW_State() { return runtime::ModuleState<SetState>(); }

void SET_NotAvailable(const std::string& what) {
  if (!SETW_State().reported.insert(what).second) return;
  runtime::DEV_Log(runtime::DevLevel::kWarning, what + ": not available yet");
}

}  // namespace velto
