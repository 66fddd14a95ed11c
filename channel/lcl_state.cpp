/*
 * Free functions over one shared LclState held by the module state; the length limit goes through
 * one setter, which turns non-positive values into the default.
 */
#include "channel/lcl_state.h"

#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/text/txt.h"
#include "runtime/module_state.h"

namespace velto {

LclState& LCL_State() { return runtime::ModuleState<LclState>(); }

void LCL_ResetCounters() {
  TXT_InitConsts();
  auto& s = LCL_State();
  s.PagesWritten = 0;
  s.StyleSheetsWritten = 0;
  s.ContainersWritten = 0;
}

std::int32_t LCL_MaxLenHTML() { return LCL_State().MaxLenHTML; }

void LCL_SetMaxLenHTML(std::int32_t limit) {
  LCL_State().MaxLenHTML = limit > 0 ? limit : kLclDefaultMaxLenHTML;
}

void LCL_LoadMaxLenHTML() {
  // Mode 4: a missing entry reads as 0, which selects the default.
  const double n = INI_GetNum("Main", "Max Len HTML", PAFN_State().gPAFN_MainIni, INI_MissingMode::kZero);
  // Range is tested before the cast, since converting a double that int32 cannot hold is
  // undefined: 3000000000 becomes 0, then 1000000.
  LCL_SetMaxLenHTML(n > 0 && n < 2147483647.0 ? static_cast<std::int32_t>(n) : 0);
}

const std::string& LCL_PagesDir() { return LCL_State().gPAFN_DirPages; }

}  // namespace velto
