/*
 * Moves the current set window after the pointer and saves where it stands; both functions record
 * the saved "left|top" text in LastLeftTop, so a position stored by a drag is not written again by
 * the next SET_SavePosIfMoved.
 */
#include "sets/window/set_drag.h"

#include <cstdint>
#include <string>

#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/ui/frm.h"
#include "common/ui/mse.h"
#include "runtime/convert.h"
#include "sets/window/blockssetfrm.h"
#include "sets/state/set_state.h"

namespace velto {

namespace {

constexpr std::int32_t kKeepOnScreenPct = 50;

}  // namespace

bool SET_DragToPointer() {
  BlocksSetfrm* win = SET_CurrentWin();
  // 1. A pointer outside the window takes the window's centre with it.
  if (win != nullptr && win->IsLoaded()) {
    std::int32_t x = 0, y = 0;
    if (FRM_IsMouseOutside(*win, x, y)) {
      // With the pointer at x 5000 and a window 3000 wide, left becomes 3500.
      const float top = static_cast<float>(y) - win->Height() / 2;
      const float left = static_cast<float>(x) - win->Width() / 2;
      POS_KeepOnScreen(*win, kKeepOnScreenPct, left, top);
      // Read back from the window, because keeping it on screen may change the left and top asked
      // for.
      SETW_State().LastLeftTop = runtime::CStr(win->Left()) + "|" + runtime::CStr(win->Top());
      INI_PutV("Main", "LeftTop", IniValue(SETW_State().LastLeftTop), PAFN_State().gPAFN_MainIni);
    }
  }
  // 2. Followed again while a button is held.
  return MSE_IsBtnDown() != kFalse;
}

void SET_SavePosIfMoved() {
  BlocksSetfrm* win = SET_CurrentWin();
  if (win == nullptr || !win->IsLoaded()) return;
  const std::string now = runtime::CStr(win->Left()) + "|" + runtime::CStr(win->Top());
  // An unmoved window costs no settings write, however often this runs.
  if (now == SETW_State().LastLeftTop) return;
  SETW_State().LastLeftTop = now;
  INI_PutV("Main", "LeftTop", IniValue(now), PAFN_State().gPAFN_MainIni);
}

}  // namespace velto
