#include "sets/startup/set_switch.h"

#include "common/core/err.h"
#include "common/ui/frm.h"
#include "pages/sets_settings.h"
#include "sets/window/blockssetfrm.h"
#include "sets/window/set_caption.h"
#include "sets/startup/set_startup.h"
#include "sets/state/set_state.h"

namespace velto {

void SET_SwitchWindow(BlocksSetfrm& new_win) {
  ErrTrap t("SET_SwitchWindow");
  BlocksSetfrm* old = SET_CurrentWin();
  // 1. The old window is hidden.
  t([&] {
    if (old != nullptr && old != &new_win) old->Hide();
  });
  // 2. Where the old one was, at least half on the screen.
  t([&] {
    if (old != nullptr && old != &new_win) {
      new_win.SetTop(old->Top());
      new_win.SetLeft(old->Left());
    }
    POS_KeepOnScreen(new_win, 50, kPosNotGivenF, kPosNotGivenF);
  });
  // 3. The new window is current, shown and refreshed.
  t([&] {
    SET_State().CurrentSetWin = &new_win.View();
    SET_ApplyAlwaysOnTop();
    new_win.Show();
    SET_Refresh(new_win);
  });
}

}  // namespace velto
