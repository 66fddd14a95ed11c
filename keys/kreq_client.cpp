#include "keys/kreq_client.h"

#include <utility>

#include "browse/chkky_state.h"
#include "common/core/installed_seam.h"
#include "common/core/err.h"
#include "common/ini/ini.h"
#include "common/system/timeout.h"
#include "common/text/txt.h"
#include "keys/chkky_server.h"
#include "keys/chkky_tables.h"
#include "platform/loop.h"
#include "runtime/dev_log.h"

namespace velto {

namespace {

std::int32_t ReadLong(const std::string& section, const std::string& key) {
  return static_cast<std::int32_t>(TXT_Val(INI_GetV(section, key, CHKKY_State().KeyReqIni, INI_MissingMode::kEmpty)));
}

void Put(const std::string& section, const std::string& key, const IniValue& value) {
  INI_PutV(section, key, value, CHKKY_State().KeyReqIni, kIniWriteDefault);
}

// The acknowledgement wait: each try pumps the loop for one slice (or until
// the server answered), so the server runs inside the wait and the loop
// never stalls.
bool WaitForAck(const std::string& section) {
  // 1. The wait's time-out starts now.
  TO_Rec timeout;
  TO_Start(kChkWaitSecs, timeout);
  std::int32_t tries = 0;
  // 2. Each try lets the loop run one slice; the wait ends at the answer, at a quit request, or
  // once the time-out is up and the tries are spent.
  for (;;) {
    ++tries;
    platform::RunNestedUntil([&] { return ReadLong(section, "ChkCnt") > 0; }, kChkWaitSliceMs);
    if (ReadLong(section, "ChkCnt") > 0) return true;
    bool first = false;
    if (TO_IsUp(timeout, first) && tries > kChkWaitTries) break;
    if (platform::QuitRequested()) break;
  }
  // 3. The caller goes on; the first such request of a run is noted.
  if (CHKKY_Tables().unanswered++ == 0) {
    runtime::DEV_Log(runtime::DevLevel::kWarning, "key request " + section + " was not answered in time; the key request channel is not serving");
  }
  return false;
}

}  // namespace

void CHKKY_InitOnce() {
  ChkKyTables& st = CHKKY_Tables();
  if (st.started) return;
  CHKKY_Init();
  st.started = true;
}

void KREQ_NewSection(std::int32_t& number_OUT, std::string& section_OUT) {
  CHKKY_InitOnce();
  number_OUT = ReadLong("Main", "MaxReq") + 1;
  section_OUT = "K" + std::to_string(number_OUT);
}

bool KREQ_PostRequest(const KeyRequest& r, bool wait) {
  std::int32_t number = 0;
  std::string section;
  KREQ_NewSection(number, section);
  Put(section, "ChkCnt", 0);
  Put(section, "StartAc", r.StartAc);
  Put(section, "ClientID", r.ClientID);
  Put(section, "VKcode", r.VKcode);
  Put(section, "ChkForeground", r.ChkForeground);
  Put(section, "Action", r.Action);
  if (r.WriteShowAppIfErr) Put(section, "ShowAppIfErr", r.ShowAppIfErr);
  for (std::size_t i = 0; i < r.AcParms.size(); ++i) {
    if (!r.AcParms[i].empty()) Put(section, "AcParm" + std::to_string(i), r.AcParms[i]);
  }
  if (r.MaxInterval != 0) Put(section, "MaxInterval", r.MaxInterval);
  // Last: the section is complete before the server can see it.
  Put("Main", "MaxReq", number);
  return wait ? WaitForAck(section) : true;
}

void KREQ_PostShort(const std::string& start_ac, const std::string& parm) {
  std::int32_t number = 0;
  std::string section;
  KREQ_NewSection(number, section);
  Put(section, "Parm", parm);
  Put(section, "StartAc", start_ac);
  Put("Main", "MaxReq", number);
}

namespace {

InstalledSeam<StatusLine, KreqStatusChannel>& StatusLineSeam() {
  static InstalledSeam<StatusLine, KreqStatusChannel> seam;
  return seam;
}

}  // namespace

void KreqStatusChannel::Post(const std::string& text) {
  KREQ_PostShort("1", text);
  IgnoreErrors([] { CHKKY_ServeRequests(); });
}

StatusLine* KREQ_InstallStatusLine(StatusLine* line) { return StatusLineSeam().Install(line); }

void KREQ_PostStatusNow(const std::string& text) {
  StatusLineSeam().Get().Post(text);
}

}  // namespace velto
