/*
 * Forwards finished fetch results, arriving through the page table's hook, to each loaded set
 * window in turn.
 */
#include "sets/store/set_intake.h"

#include <vector>

#include "common/core/llist.h"
#include "pages/uau_results.h"
#include "sets/window/blockssetfrm.h"
#include "sets/store/set_delete.h"

namespace velto {

void SET_OfferResult(const DCReqRec& rec, std::int32_t page, bool complete, const std::string& entries,
                     const L_ListL& listed) {
  if (!complete) return;
  // The windows are collected into a vector first, so handlers never run while the forms list is
  // being iterated.
  for (BlocksSetfrm* w : SET_LoadedWins()) {
    w->pRecdOrFailedUAU(rec.LastEvent, page, entries, rec.ErrCode, rec.State.ReRequested, rec.State.PartialUsed,
                        listed);
  }
}

// Assignment replaces any earlier handler, so repeating the call changes nothing.
void SET_InstallIntake() { UAU_ResultHooks().RecdOrFailed = SET_OfferResult; }

}  // namespace velto
