/*
 * Returns references, so hooks the host fills once serve every later caller.
 */
#include "browse/chkky_state.h"

#include "runtime/module_state.h"

namespace velto {

ChkKyState& CHKKY_State() { return runtime::ModuleState<ChkKyState>(); }

ChkKyHooks& CHKKY_Hooks() {
  static ChkKyHooks hooks;
  return hooks;
}

}  // namespace velto
