#include "sets/window/blockssetfrm.h"

#include <cmath>

#include "common/core/err.h"
#include "common/core/host_hooks.h"
#include "common/text/chunk.h"
#include "common/ui/mse.h"
#include "sets/state/set_state.h"

// The window's duplicate removal: its lists walked in the order asked, each
// through the store's walk of one list (sets/store/set_dupes.h).
namespace velto {

namespace {

// The progress report's text behind the caller's prefix, and its unit.
constexpr std::string_view kSetDupeInfo = "Checking for duplicate items in all lists.";
constexpr std::string_view kSetDupeUnit = "Pages";

// Chunk n of the check order as a colour number; -1 when it is no whole
// number of the 16-bit range.
std::int16_t OrderColour(const std::string& order, std::int32_t n) {
  double v = -1;
  IgnoreErrors([&] { v = CHUNK_GetN(n, order); });
  if (!std::isfinite(v) || v != std::floor(v) || v < -32768 || v > 32767) return -1;
  return static_cast<std::int16_t>(v);
}

}  // namespace

void BlocksSetfrm::pDeleteFromMultiLists_DupeItems(const std::string& CDSCinxListsInSeqToChk_IN,
                                                   std::int32_t* CntRemd_OUT, const std::string& PisInfoPfx_IN,
                                                   bool ChkAllLddSets_IN) {
  // 1. Nothing while events are off; the busy pointer, the old one kept.
  if (MSE_State().MSE_EventsOff != kFalse) return;
  const std::int16_t saved = MSE_State().MSE_CurPtr;
  MSE_Busy();
  std::int32_t unused = 0;
  std::int32_t& removed = CntRemd_OUT != nullptr ? *CntRemd_OUT : unused;
  const std::string& order = CDSCinxListsInSeqToChk_IN;
  const std::int32_t chunks = CHUNK_Count(order);
  ErrTrap t("pDeleteFromMultiLists_DupeItems", this);
  // 2. The work: the items of the lists the order names.
  double total = 0;
  for (std::int32_t n = 1; n <= chunks; ++n) {
    if (ColourList(OrderColour(order, n)) != nullptr) total += pUbndLst(OrderColour(order, n));
  }
  // 3. The progress report starts.
  std::int32_t report = 0;
  t([&] {
    PIS_Start(PisInfoPfx_IN + std::string(kSetDupeInfo), std::string(kSetDupeUnit), total, "", report, 0, -1);
  });
  // 4. One list after the other; a failed list is reported and, with
  //    resume-next, the next one is checked.
  double position = 0;
  for (std::int32_t n = 1; n <= chunks && !t.Left(); ++n) {
    const std::int16_t colour = OrderColour(order, n);
    if (ColourList(colour) == nullptr) continue;
    t([&] { SET_Ops().LST_DeleteDupes(*this, colour, removed, ChkAllLddSets_IN, position, report); });
  }
  // 5. The report is closed and the pointer restored however the walk ended.
  ErrTrap done("pDeleteFromMultiLists_DupeItems", this);
  done([&] { PIS_Done(report, kFalse); });
  done([&] { MSE_SetPtr(saved); });
}

}  // namespace velto
