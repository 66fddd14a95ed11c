#include "app/main_tmr.h"

#include "app/cleanup.h"
#include "app/context_cmds.h"
#include "app/dclocl2velto.h"
#include "app/err_indicator.h"
#include "app/grab_runner.h"
#include "app/result_intake.h"
#include "app/start_state.h"
#include "channel/fetcherr.h"
#include "common/core/err.h"
#include "common/core/host_hooks.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/ui/frm.h"
#include "common/ui/mse.h"
#include "keys/chkky_poll.h"
#include "keys/chkky_server.h"
#include "keys/kreq_client.h"
#include "pages/pg_check.h"
#include "platform/loop.h"
#include "runtime/module_state.h"
#include "runtime/vb_error.h"
#include "sets/window/blockssetfrm.h"
#include "sets/window/set_caption.h"
#include "sets/startup/set_close.h"
#include "sets/lists/lst_pagekeys.h"
#include "sets/window/set_drag.h"
#include "sets/state/set_state.h"
#include "sets/window/set_status.h"
#include "web/ie_status.h"

namespace velto {

namespace {

// Results taken per -41 run.
constexpr int kResultsPerRun = 5;

// Codes that make the form visible off-screen while they run, and codes that
// show the hourglass (codes without a handler do both).
bool ShowsOffScreen(std::int32_t ac) {
  return ac == kMtAcSets || ac == kMtAcCloseSet || ac == kMtAcGrabs || ac == kMtAcErrIndicator ||
         ac == kMtAcWatchdog;
}
bool ShowsHourglass(std::int32_t ac) { return ac == kMtAcSets || ac == kMtAcCloseSet; }
bool Known(std::int32_t ac) {
  switch (ac) {
    case kMtAcSets: case kMtAcCloseSet: case kMtAcGrabs: case kMtAcStatusText: case kMtAcCleanup:
    case kMtAcPageKey: case kMtAcDrag: case kMtAcCloseStatus: case kMtAcErrIndicator: case kMtAcWatchdog:
    case kMtAcResults: case kMtAcCommands: case kMtAcKeyRequests: case kMtAcEnd:
      return true;
    default:
      return false;
  }
}

void Report(const ErrCaught& caught, const char* proc) {
  std::string p = proc;
  std::string extra = caught.text;
  ErrorHandler(caught.number, nullptr, p, extra);
}

template <class F>
void Trapped(const char* proc, F&& step) {
  ErrCaught caught;
  if (!ERR_RunStep(std::forward<F>(step), caught)) Report(caught, proc);
}

}  // namespace

MainTmrState& MT_State() { return runtime::ModuleState<MainTmrState>(); }

MainTmrfrm& MainTmr() {
  if (!MT_State().main) runtime::Raise(91);
  return *MT_State().main;
}

MainTmrfrm::MainTmrfrm() : Form("MainTmrfrm") {
  SetCaption(kMainTmrCaption);
  fDoAcTmr(0).SetEnabled(false);
  fDoAcTmr(0).SetInterval(kMainTmrMinIntervalMs);
  fDoAcTmr(0).TimerEvent = [this](std::int16_t index) { fDoActmr_Timer(index); };
}

void MainTmrfrm::Form_Load() {
  if (MSE_State().MSE_EventsOff) return;
  Trapped("Form_Load", [&] {
    MSE_Busy();
    IgnoreErrors([&] { SetHeight(0); });
    IgnoreErrors([&] { SetTop(-1000); });
    IgnoreErrors([&] { SetVisible(false); });
    MSE_Normal();
  });
}

void MainTmrfrm::Form_QueryUnload(std::int16_t& cancel, std::int16_t) {
  // Whoever asks (close box, SIGTERM, a close message, code), the end runs
  // as action -2, outside any nested event loop; the form is never destroyed
  // under a running handler.
  if (MT_State().ending) return;
  cancel = 1;
  IgnoreErrors([] { MT_RequestEnd(); });
}

void MainTmrfrm::pGetDoAcParms(std::int32_t& Ac_IN) {
  DoAcParms& p = DOAC_State().parms;
  p.TmrInx = 0;
  p.RunInDoEvents = kFalse;
  p.Reserved = kTrue;
  p.NotDue = kFalse;
  Trapped("pGetDoAcParms", [&] {
    switch (Ac_IN) {
      case kMtAcSets: case kMtAcGrabs: case kMtAcCleanup: case kMtAcWatchdog:
        p.TmrInx = -1;
        break;
      case kMtAcDrag: case kMtAcKeyRequests:
        p.RunInDoEvents = kTrue;
        break;
      case kMtAcCommands:
        DOAC_ContiDue(conti_[0], p);
        p.RunInDoEvents = kTrue;
        break;
      case kMtAcResults:
        DOAC_ContiDue(conti_[1], p);
        break;
      default:
        if (!Known(Ac_IN)) runtime::Raise(kErrDoAcNoHandler);
    }
  });
}

void MainTmrfrm::pInitContiAcs() {
  Trapped("pInitContiAcs", [&] {
    const std::string& ini = PAFN_State().gPAFN_MainIni;
    DOAC_InitContiAc(*this, kMtAcCommands, conti_[0], ini, "ContiAcs");
    DOAC_InitContiAc(*this, kMtAcResults, conti_[1], ini, "ContiAcs");
    dDoAcTmr_MaxInxFixed_ = dDoAcTmr_MaxInx_;
  });
}

void MainTmrfrm::DoAcFromTmr_MoveMainTmrFrmOffVisibleScreen() {
  if (MSE_State().MSE_ModalOpen) return;
  IgnoreErrors([&] { SetHeight(0); });
  IgnoreErrors([&] { SetTop(-1000); });
  IgnoreErrors([&] { SetVisible(true); });
}

void MainTmrfrm::pDoAcFromTmr(std::int32_t& Ac_IN, std::string& Parm_IN) {
  const std::int32_t ac = Ac_IN;
  const bool hourglass = ShowsHourglass(ac) || !Known(ac);
  const bool off_screen = ShowsOffScreen(ac) || !Known(ac);
  std::int16_t saved_pointer = 0;
  if (hourglass) {
    saved_pointer = MSE_State().MSE_CurPtr;
    MSE_Busy();
  }
  if (off_screen) {
    DoAcFromTmr_MoveMainTmrFrmOffVisibleScreen();
    ++nesting_;
  }
  Trapped("pDoAcFromTmr", [&] { RunAction(ac, Parm_IN); });
  if (off_screen && --nesting_ == 0) IgnoreErrors([&] { SetVisible(false); });
  if (hourglass) MSE_SetPtr(saved_pointer);
}

void MainTmrfrm::RunAction(std::int32_t ac, const std::string& parm) {
  std::int32_t used = 0;
  switch (ac) {
    case kMtAcSets:
      // The sets dialog, then the current set window's counters.
      if (SET_CurrentWin() != nullptr) {
        SET_Ops().SET_SetsMenuAc();
        if (BlocksSetfrm* now = SET_CurrentWin()) SET_Refresh(*now);
      }
      break;
    case kMtAcCloseSet:
      SET_Close(parm);
      break;
    case kMtAcDrag:
      // The window follows the pointer every tick while the button is held.
      if (SET_DragToPointer()) DOAC_QueueSoon(*this, std::to_string(kMtAcDrag), false);
      break;
    case kMtAcGrabs:
      GRAB_RunQueuedAcs();
      break;
    case kMtAcStatusText: {
      // 1. Held back while anything else is under way: a modal dialog or a
      // pop-up menu is open, the current set window has a menu action or a
      // key action queued, or a grab or the key channel is queued here. The
      // text stays pending.
      BlocksSetfrm* cur = SET_CurrentWin();
      if (MSE_State().MSE_ModalOpen != kFalse || MSE_State().MSE_PopupActive != kFalse ||
          (cur != nullptr && (DOAC_IsQueued(*cur, "-1") || DOAC_IsQueued(*cur, "-2"))) ||
          DOAC_IsQueued(*this, std::to_string(kMtAcGrabs)) || DOAC_IsQueued(*this, std::to_string(kMtAcKeyRequests))) {
        DOAC_Queue(*this, std::to_string(kMtAcStatusText), DOAC_Flags(false, true, true), used, -1);
        break;
      }
      // 2. The key channel puts it into the browser's status line.
      KREQ_PostShort("1", web::IE_TakeStatusText());
      break;
    }
    case kMtAcPageKey: {
      // A page key that waited behind action 4: "<code>|<status>".
      const std::size_t bar = parm.find('|');
      std::string item;
      LST_DoPageKeyAc(parm.substr(0, bar), "", bar == std::string::npos ? std::string() : parm.substr(bar + 1), item);
      break;
    }
    case kMtAcCleanup: {
      // 1. Old cache files go.
      CLN_DelOldCache();
      // 2., 3. The next run waits on the monotonic clock, across midnight too.
      const std::int16_t minutes = INI_GetInt("Main", "MinCleanupInterval", PAFN_State().gPAFN_MainIni, INI_MissingMode::kCurrent);
      DOAC_Queue(*this, DOAC_WaitUntilText(minutes * 60.0, std::to_string(kMtAcCleanup)),
                 DOAC_Flags(true, false, false), used, -1);
      break;
    }
    case kMtAcCloseStatus:
      // The status window stays while the set window's key actions run.
      if (SET_StatusMustWait()) {
        DOAC_Queue(*this, std::to_string(kMtAcCloseStatus), DOAC_Flags(false, true, true), used, -1);
      } else {
        MSE_HideInfoMsg();
      }
      break;
    case kMtAcErrIndicator:
      if (START_State().gStartupRunning) {
        DOAC_Queue(*this, std::string(DOAC_WaitPrefix) + std::to_string(kMtAcErrIndicator),
                   DOAC_Flags(true, false, true), used, -1);
      } else {
        ERRIND_ShowOnCurrent();
      }
      break;
    case kMtAcWatchdog:
      DC_WatchHelpers();
      break;
    case kMtAcResults:
      Results();
      break;
    case kMtAcCommands:
      Commands();
      break;
    case kMtAcKeyRequests:
      KeyRequests();
      break;
    case kMtAcEnd:
      MT_EndVelto(0);
    default:
      break;
  }
  (void)parm;
}

void MainTmrfrm::Results() {
  std::int32_t used = 0;
  // 1. First, so that a failure below never stops the intake.
  DOAC_Queue(*this, std::to_string(kMtAcResults), DOAC_Flags(true, false, true), used, -1);
  // 2. The fetcher's liveness check of this client is echoed.
  DC_AnswerPingClient();
  // 3. While the start-up loads or a list dialog holds the lists, no result
  //    is taken; otherwise up to five.
  if (START_State().gStartupLoading || SETW_State().HoldResults) return;
  // 4. Page requests that a full disk held back are posted once it has room.
  PG_PostUnqueuedFetches();
  for (int i = 0; i < kResultsPerRun; ++i) {
    if (!DC_TakeLoclResult()) break;
    MSE_DoEvents();
  }
}

void MainTmrfrm::Commands() {
  std::int32_t used = 0;
  // 1. Queued again first, so a failure below never stops it.
  DOAC_Queue(*this, std::to_string(kMtAcCommands), DOAC_Flags(true, false, true), used, -1);
  // 2. Context commands and keys, once the start-up is over.
  if (!START_State().gStartupRunning) {
    IEC_RunContextCmds();
    CHKKY_PollKeys();
  }
  // 3. The set window's position is saved within a tick of any move.
  SET_SavePosIfMoved();
}

void MainTmrfrm::KeyRequests() {
  // Every request posted so far, one per call.
  while (CHKKY_ServeRequests()) {
  }
  // All served: the -30 each serve queued again is dropped, so the channel
  // only runs when a request wakes it (and work waiting for it can run).
  DOAC_Cancel(*this, std::to_string(kMtAcKeyRequests));
}

void MainTmrfrm::fDoActmr_Timer(std::int16_t index) {
  Trapped("fDoActmr_Timer", [&] {
    fDoAcTmr(index).SetInterval(dDfltInterval);
    // An empty element has nothing to run: it stops ticking until an item
    // is queued on it (queueing enables it again).
    if (fDoAcTmr(index).Tag().empty()) {
      fDoAcTmr(index).SetEnabled(false);
      return;
    }
    std::int32_t code = 0;
    DOAC_OnTimer(*this, index, code);
  });
}

void MT_Queue(const std::string& text, const std::string& flags) {
  std::int32_t used = 0;
  DOAC_Queue(MainTmr(), text, flags, used, -1);
}

void MT_RequestEnd() {
  if (!MT_State().main || !MT_State().main->IsLoaded()) MT_EndVelto(0);
  DOAC_QueueSoon(*MT_State().main, std::to_string(kMtAcEnd), false);
}

void MT_EndVelto(int exit_code) {
  MainTmrState& s = MT_State();
  s.ending = true;
  if (s.main) {
    IgnoreErrors([&] {
      for (std::int32_t i = 0; i <= s.main->dDoAcTmr_MaxInx(); ++i) {
        if (s.main->fDoAcTmr.Exists(i)) s.main->fDoAcTmr(i).SetEnabled(false);
      }
    });
  }
  MSE_Busy();
  IgnoreErrors([] { DC_QuitHelperAndWait(kLocaliserCaption); });
  IgnoreErrors([] { DC_QuitHelperAndWait(kFetcherCaption); });
  // The marker goes with the process; dropping it first lets a new Velto
  // start at once.
  if (s.marker) IgnoreErrors([&] { s.marker->Unload(); });
  platform::EndProgram(exit_code);
}

}  // namespace velto
