// The set window as a host of deferred actions: -1 runs a menu or non-menu
// code, -2 describes it, -3 leaves the full code list for the key screens.
// Key actions queued on the window run here, one per tick of its timer.
#include <utility>

#include "common/core/err.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/system/timeout.h"
#include "common/text/chunk.h"
#include "common/ui/mse.h"
#include "runtime/convert.h"
#include "sets/window/blockssetfrm.h"
#include "sets/state/set_state.h"

namespace velto {

namespace {

constexpr std::int32_t kAcRun = -1;
constexpr std::int32_t kAcDescribe = -2;
constexpr std::int32_t kAcAllCodes = -3;

// Puts dProcessingAc and the pointer back on every way out of pDoAcFromTmr,
// an error that reaches the caller included: a code left at -1 would keep
// the scheduler's action 9 waiting for this window for ever.
class ProcessingScope {
 public:
  ProcessingScope(BlocksSetfrm& frm, std::int32_t ac) : frm_(frm), saved_ptr_(MSE_State().MSE_CurPtr) {
    frm_.dProcessingAc = ac;
    MSE_Busy();
  }
  ~ProcessingScope() {
    frm_.dProcessingAc = 0;
    MSE_SetPtr(saved_ptr_);
  }
  ProcessingScope(const ProcessingScope&) = delete;
  ProcessingScope& operator=(const ProcessingScope&) = delete;

 private:
  BlocksSetfrm& frm_;
  std::int16_t saved_ptr_;
};

}  // namespace

void BlocksSetfrm::pGetDoAcParms(std::int32_t&) {
  // Every action: element 0, due at once, never inside a guarded pump.
  DoAcParms& p = DOAC_State().parms;
  p.TmrInx = 0;
  p.RunInDoEvents = kFalse;
  p.Reserved = kTrue;
  p.NotDue = kFalse;
}

void BlocksSetfrm::pDoAcFromTmr(std::int32_t& Ac_IN, std::string& Parm_IN) {
  const std::string text = pDoAcFromTmr(Ac_IN, std::as_const(Parm_IN));
  if (Ac_IN == kAcDescribe) Parm_IN = text;
  // The key-definition dialogs, which cannot see the set engine, read the
  // all-codes text here; it is handed over and cleared.
  if (Ac_IN == kAcAllCodes) Parm_IN = std::exchange(SETW_State().AllCodesText, std::string());
}

std::string BlocksSetfrm::pDoAcFromTmr(std::int32_t Ac_IN, const std::string& Parm_IN) {
  std::string result;
  auto body = [&] {
    // 2. The action is marked as running, with the busy pointer, until it ends.
    ProcessingScope scope(*this, Ac_IN);
    if (Ac_IN == kAcAllCodes) {
      // 3. The list of every code the menus and keys know.
      SETW_State().AllCodesText = AllMnuKeys();
    } else if (Ac_IN == kAcRun || Ac_IN == kAcDescribe) {
      if (MSE_State().MSE_ModalOpen != kFalse) {
        // 4.1 Not on top of a modal dialog: back to the head of the queue.
        std::int32_t used = 0;
        DOAC_Queue(*this, runtime::CStr(Ac_IN) + "|" + Parm_IN, "False|", used, -1);
      } else {
        // 4.2.1, 4.2.2
        const std::string code = CHUNK_Get(1, Parm_IN);
        const bool force = CHUNK_GetB(2, Parm_IN) != kFalse;
        result = DoMnuKeys(code, runtime::CStr(Ac_IN), force);
        // 4.2.3, 4.2.4 The same code arriving again through the key channel
        // is skipped while the key delay runs.
        SETW_State().LastKeyCode = code;
        const auto delay = static_cast<float>(
            INI_GetNum("Main", "Key Delay Secs", PAFN_State().gPAFN_MainIni, INI_MissingMode::kCurrent));
        TO_Start(delay, SETW_State().KeyDelay);
        // 4.2.5 The scheduler hides the status window once no key action of
        // this window runs or waits (dProcessingAc is still -1 here).
        if (Ac_IN == kAcRun) {
          if (DoAcHost* main = SET_Hooks().MainTmrHost()) {
            std::int32_t ac9 = kSetMtAcCloseStatus;
            std::string none;
            main->pDoAcFromTmr(ac9, none);
          } else {
            SET_NotAvailable("scheduler window (closing the status window)");
          }
        }
      }
    }
    // 5. Any other action does nothing.
  };
  if (SET_Hooks().TrapActionErrors()) {
    // 1. A trapped error ends the action with an empty result.
    ErrTrap t("pDoAcFromTmr", this);
    t(body);
    if (t.Failed()) result.clear();
  } else {
    body();
  }
  // 6. (ProcessingScope)
  return result;
}

void BlocksSetfrm::fDoActmr_Timer(std::int16_t Index) {
  // 1. Nothing while events are off.
  if (MSE_State().MSE_EventsOff != kFalse) return;
  ErrTrap t("fDoActmr_Timer", this);
  // 2. The element's queued action runs if it has one.
  t([&] {
    if (!fDoActmrArr(Index).Tag().empty()) {
      std::int32_t code = 0;
      DOAC_OnTimer(*this, Index, code);
    }
  });
  // 3. The normal pointer is back.
  t([&] { MSE_SetPtr(0); });
}

}  // namespace velto
