// What a benchmark pass that grabs or saves into a set starts from: an empty
// page table with the real page check, no request queue and no set file
// left by the pass before, in the param folder `param` (ending in "\").
#pragma once

#include <filesystem>
#include <string>

#include "channel/dcreq.h"
#include "pages/pg_check.h"
#include "pages/uau_table.h"
#include "platform/profile.h"
#include "runtime/paths.h"

namespace velto::bench {

inline void FreshPass(const std::string& param) {
  UAU_Init();
  UAU_InstallCheck();
  PG_State().reset();
  std::filesystem::remove(runtime::ToNative(param + "DC_ReqURL.ini"));
  std::filesystem::remove(runtime::ToNative(param + "HoardSets.ini"));
  platform::ProfileClearCache();
  DC_InitReqQueue(param);
}

}  // namespace velto::bench
