// The frame every menu handler of the set window runs in, and the bodies of
// the menu heads whose own work is only that frame.
#include "common/core/err.h"
#include "common/ui/mse.h"
#include "sets/window/blockssetfrm.h"
#include "sets/window/set_menu_handlers.h"
#include "sets/window/set_menu_table.h"
#include "sets/state/set_state.h"

namespace velto {

void BlocksSetfrm::RunHandler(MnuHandler handler, std::int16_t index) {
  // 1. Nothing at all while a guarded event pump runs.
  if (MSE_State().MSE_EventsOff != kFalse) return;
  const MnuCodeDef* def = SET_MenuDefOf(handler);
  const std::string handler_name = def != nullptr ? SET_HandlerName(*def) : std::string("RunHandler");
  // 2., 7. Failures go to the error handler under the handler's name.
  ErrTrap t(handler_name, this);
  std::int16_t saved = 0;
  // 3. The busy pointer, the old one kept.
  t([&] {
    saved = MSE_State().MSE_CurPtr;
    MSE_Busy();
  });
  // 4. The handler's code is remembered as the last one run.
  t([&] {
    const std::string last = SET_HandlerLastFn(handler_name);
    if (!last.empty()) SET_Hooks().SetLastFnCode(last);
  });
  // 5. The menu item's work.
  t([&] {
    if (handler != nullptr) SET_Ops().RunMenuBody(*this, handler, index);
  });
  // 6. The old pointer is back.
  t([&] { MSE_SetPtr(saved); });
}

// The heads run as parents of their items; their items carry the work.
void fMnu_HoardixMenu_Click(BlocksSetfrm&, std::int16_t) {}
void fMnu_B_Click(BlocksSetfrm&, std::int16_t) {}
void fMnu_EF_Click(BlocksSetfrm&, std::int16_t) {}
void fMnu_E_4_Click(BlocksSetfrm&, std::int16_t) {}
void fMnu_E_5_Click(BlocksSetfrm&, std::int16_t) {}
void fMnu_EOXXS_Click(BlocksSetfrm&, std::int16_t) {}

}  // namespace velto
