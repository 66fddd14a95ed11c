#include "app/err_indicator.h"

#include "app/main_tmr.h"
#include "app/start_state.h"
#include "app/velto_hooks.h"
#include "common/core/err.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/text/txt.h"
#include "common/ui/doac.h"
#include "common/ui/mse.h"
#include "runtime/clock.h"
#include "runtime/convert.h"
#include "runtime/module_state.h"
#include "sets/window/blockssetfrm.h"
#include "sets/window/set_caption.h"
#include "sets/window/set_err_indicator.h"
#include "sets/state/set_state.h"
#include "sets/window/set_status.h"

namespace velto {

ErrIndicatorState& ERRIND_State() { return runtime::ModuleState<ErrIndicatorState>(); }

std::string ERRIND_NoticeText() {
  return "The RED E error indicator has appeared at the start of the purple block" + gCRCR() +
         "This indicates that " + std::string(kErrIndicatorTip) + gCRCR() + "This message is shown once per session.";
}

namespace {

// The notice, once per run, after the start-up, unless switched off.
void ShowNoticeOnce() {
  ErrIndicatorState& st = ERRIND_State();
  if (START_State().gStartupRunning || st.notice_shown) return;
  if (INI_GetBoolOr("Main", "NeverShowPopUpMsg", PAFN_State().gPAFN_MainIni, false)) return;
  SET_ShowStatusInfo(ERRIND_NoticeText());
  MseState& mse = MSE_State();
  if (!mse.InfoMsgWin) return;
  mse.InfoMsgWin->SetTag("E" + runtime::CStr(runtime::Timer()));
  st.notice = mse.InfoMsgWin;
  ERR_State().ERR_NoticeWin = st.notice.get();
  // Released from the status slot: hiding the status window leaves it open.
  mse.InfoMsgWin.reset();
  mse.MSE_InfoShown = kFalse;
  st.notice_shown = true;
}

}  // namespace

void ERRIND_ShowOnCurrent() {
  if (BlocksSetfrm* win = SET_CurrentWin(); win != nullptr && win->IsLoaded()) ERRIND_Show(*win);
}

void HOOK_ErrIndicatorVelto() {
  // 1. No re-entry; every step's own errors are ignored.
  ErrIndicatorState& st = ERRIND_State();
  if (st.running) return;
  st.running = true;
  // 2. The set window takes the dialog colours and the tint, and comes forward.
  IgnoreErrors([] {
    if (BlocksSetfrm* win = SET_CurrentWin(); win != nullptr && win->IsLoaded()) HOOK_MsgColoursVelto(*win);
  });
  IgnoreErrors([] { SET_ShowErrIndicator(nullptr, true); });
  // 3. No error box will be shown: the indicator answers for the user.
  if (ERR_State().Err_Silent) {
    ERR_State().ERR_AutoAnswer = true;
    IgnoreErrors([] { ERRIND_ShowOnCurrent(); });
    IgnoreErrors([] { ShowNoticeOnce(); });
    IgnoreErrors([] {
      MT_Queue(std::string(DOAC_WaitPrefix) + std::to_string(kMtAcErrIndicator), DOAC_Flags(true, false, true));
    });
  }
  // 4. The indicator may be raised again.
  st.running = false;
}

}  // namespace velto
