#include "app/result_intake.h"

#include <functional>

#include "app/dclocl2velto.h"
#include "app/start_state.h"
#include "runtime/module_state.h"

namespace velto {

IntakeState& DC_Intake() { return runtime::ModuleState<IntakeState>(); }

bool DC_TakeLoclResult() {
  IntakeState& in = DC_Intake();
  DCSupState& sup = DC_Sup();
  // 1. A nested call takes nothing; without a result queue there is nothing.
  if (in.busy) return true;
  if (sup.locl2velto.empty()) return false;
  // 2. Busy until this result is handled, also when it fails.
  in.busy = true;
  struct Clear {
    bool& flag;
    ~Clear() { flag = false; }
  } clear{in.busy};
  // 3. Every client id is taken here; whose it is is decided below, so that
  // an empty client id counts as Velto's own.
  bool taken = false;
  DCReqRec rec;
  std::int32_t ch = 0, n = 0;
  DC_TakeResult(sup.locl2velto, sup.locl_reader, sup.answered, taken, rec, "", kQSideFileSize, ch, n);
  if (!taken) return false;
  const std::string& own = DC_State().client_id;
  const bool mine = rec.ClientID.empty() || rec.ClientID == own;
  // 4. A result of Velto's own client is applied once: finished pages and
  // the components the localiser asks for alike.
  if (mine) {
    const std::size_t identity = std::hash<std::string>{}(DC_RecToText(rec));
    if (in.applied.count(identity) == 0) {
      if (in.apply) {
        in.apply(rec);
      } else {
        START_NotAvailable(PendingStep::kPageTable);
      }
      in.applied.insert(identity);
    }
  }
  // 5. The entry is finished, whoever it was for.
  DC_FinishResult(sup.locl2velto, sup.locl_reader, ch, n, kQSideFileSize);
  return true;
}

}  // namespace velto
