#include "web/ie_status.h"

#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "runtime/module_state.h"

namespace velto::web {

IeStatusState& IE_StatusState() { return runtime::ModuleState<IeStatusState>(); }

void IE_QueueStatusMsg(const std::string& text, bool only_if_on_top) {
  IeStatusState& st = IE_StatusState();
  // 1. A command from the context menu still pending keeps the status line.
  if (st.context_pending && st.context_pending()) return;
  // 2. With the check, only when Velto stays on top.
  if (only_if_on_top && !INI_GetBoolOr("Main", "AlwaysOnTop", PAFN_State().gPAFN_MainIni, true)) return;
  if (st.scheduler == nullptr) return;
  // 3. A text not yet queued is forgotten.
  if (!DOAC_IsQueued(*st.scheduler, kIeStatusAc)) st.PendingStatusText.clear();
  // 4. One action 4, at the end of the queue.
  std::int32_t used = 0;
  DOAC_Queue(*st.scheduler, std::string(kIeStatusAc) + "|" + text, DOAC_Flags(false, true, true), used, -1);
  // 5. A non-empty text is the one to post.
  if (!text.empty()) st.PendingStatusText = text;
}

void IE_CancelStatusMsg() {
  IeStatusState& st = IE_StatusState();
  if (st.scheduler != nullptr) DOAC_Cancel(*st.scheduler, kIeStatusAc);
}

std::string IE_TakeStatusText() {
  std::string text;
  text.swap(IE_StatusState().PendingStatusText);
  return text;
}

}  // namespace velto::web
