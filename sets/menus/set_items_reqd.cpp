// The set window's door to the items-required dialog: what a list's chosen
// items still need or what went wrong with them.
#include "common/core/err.h"
#include "common/ui/mse.h"
#include "sets/window/blockssetfrm.h"
#include "sets/lists/lst_itemsreqd.h"

namespace velto {

bool BlocksSetfrm::pDepList4CDSInxes(std::int16_t Cinx_IN, std::string CDSSelRows_IN) {
  // 1. Nothing while events are off; else the hourglass.
  if (MSE_State().MSE_EventsOff != kFalse) return false;
  const std::int16_t saved = MSE_State().MSE_CurPtr;
  MSE_Busy();
  bool result = false;
  ErrTrap t("pDepList4CDSInxes", this);
  // 2. Only a colour list has items to show.
  t([&] {
    L_ListS* list = ColourList(Cinx_IN);
    if (list == nullptr) return;
    result = LST_ItemsReqdDlg(*this, *list, CDSSelRows_IN, dSetLinkArr, dSetLinkSrcArr, Cinx_IN);
  });
  // 3. The pointer as it was, however the dialog ended.
  ErrTrap done("pDepList4CDSInxes", this);
  done([&] { MSE_SetPtr(saved); });
  return result;
}

}  // namespace velto
