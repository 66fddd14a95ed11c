/*
 * Keeps the one table object the module shares and, once configured, passes its action codes to
 * the host form's queue.
 */
#include "keys/chkky_tables.h"

#include "browse/chkky_state.h"
#include "keys/chkky_poll.h"
#include "platform/forms/form.h"

namespace velto {

ChkKyTables& CHKKY_Tables() {
  static ChkKyTables tables;
  return tables;
}

void CHKKY_Configure(DoAcHost& host, const std::string& req_ini) {
  ChkKyTables& st = CHKKY_Tables();
  st.host = &host;
  CHKKY_State().KeyReqIni = req_ini;
  platform::SetModalWatch([] { CHKKY_WatchWhileModal(); }, kChkModalWatchMs);
}

void CHKKY_QueueAc(std::int32_t code) {
  ChkKyTables& st = CHKKY_Tables();
  // The host is null before CHKKY_Configure and again after reset(); a code queued then is
  // dropped, not kept for later.
  if (st.host == nullptr) return;
  std::int32_t used = 0;
  DOAC_Queue(*st.host, std::to_string(code), DOAC_Flags(true, false, true), used, -1);
}

}  // namespace velto
