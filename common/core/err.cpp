/*
 * Holds the process's error switches and passes each failed step of an ErrTrap to the host's error
 * handler.
 */
#include "common/core/err.h"

#include "common/core/host_hooks.h"
#include "runtime/module_state.h"

namespace velto {

ErrState& ERR_State() { return runtime::ModuleState<ErrState>(); }

void ErrTrap::Report(const ErrCaught& caught) {
  ++failures_;
  last_error_ = caught.number;
  std::string extra = extra_.empty() ? caught.text : extra_;
  ErrorHandler(caught.number, frm_, proc_name_, extra);
  // Read only after the handler returns, so a switch it changes there already decides whether this
  // operation goes on.
  if (!ERR_State().Err_ResumeNext) left_ = true;
}

}  // namespace velto
