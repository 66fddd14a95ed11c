// The frame every menu handler of the set window runs in. The handlers'
// own steps are entries by name (set_state.h); a handler whose part is not
// built yet runs its frame and logs that it is not available.
#include "common/core/err.h"
#include "common/ui/mse.h"
#include "runtime/convert.h"
#include "sets/blockssetfrm.h"
#include "sets/set_menu_table.h"
#include "sets/set_state.h"

namespace velto {

void BlocksSetfrm::RunHandler(const std::string& handler_name, std::int16_t index) {
  // 1. Nothing at all while a guarded event pump runs.
  if (MSE_State().MSE_EventsOff != kFalse) return;
  // 2., 7. Failures go to the error handler under the handler's name.
  ErrTrap t(handler_name, this);
  std::int16_t saved = 0;
  // 3.
  t([&] {
    saved = MSE_State().MSE_CurPtr;
    MSE_Busy();
  });
  // 4.
  t([&] {
    const std::string last = SET_HandlerLastFn(handler_name);
    if (!last.empty()) SET_Hooks().SetLastFnCode(last);
  });
  // 5.
  t([&] { SET_Call(*this, handler_name, index >= 0 ? runtime::CStr(index) : std::string()); });
  // 6.
  t([&] { MSE_SetPtr(saved); });
}

}  // namespace velto
