#include "app/result_intake.h"

#include <functional>

#include "app/dclocl2velto.h"
#include "app/start_state.h"
#include "channel/queue.h"
#include "common/ini/ini.h"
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
  // the components the localiser asks for alike. Applying counts only when
  // every write it made succeeded.
  bool applied = true;
  if (mine) {
    const std::size_t identity = std::hash<std::string>{}(DC_RecToText(rec));
    if (in.applied.count(identity) == 0) {
      const std::uint64_t failures_before = INI_State().INI_WriteFailures;
      if (in.apply) {
        in.apply(rec);
      } else {
        START_NotAvailable(PendingStep::kPageTable);
      }
      applied = INI_State().INI_WriteFailures == failures_before;
      if (applied) in.applied.insert(identity);
    }
  }
  // 5. A result whose applying could not be written (a full disk) is given
  // back and taken again on a later pass; this pass takes no more, as the
  // next take would read it at once. Otherwise the entry is finished,
  // whoever it was for.
  if (!applied) {
    Q_ReleaseTaken(sup.locl_reader, ch, n);
    return false;
  }
  DC_FinishResult(sup.locl2velto, sup.locl_reader, ch, n, kQSideFileSize);
  return true;
}

}  // namespace velto
