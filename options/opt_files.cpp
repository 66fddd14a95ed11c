/*
 * Tells the options dialogs which file holds a setting and copies single entries between such
 * files. The main, screens, filter and queue paths are looked up in module state at each call, so
 * a path set there later is picked up without any further step.
 */
#include "options/opt_files.h"

#include "channel/dcreq.h"
#include "common/core/vbtypes.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "options/opt_hooks.h"
#include "pages/sets_settings.h"
#include "runtime/module_state.h"

namespace velto {

namespace {

std::string ParamFile(const std::string& set, const char* name) {
  return !set.empty() ? set : PAFN_DataPath(name, "param", kFalse);
}

}  // namespace

OptFiles& OPT_Files() { return runtime::ModuleState<OptFiles>(); }
OptHooks& OPT_Hooks() { return runtime::ModuleState<OptHooks>(); }

std::string OPT_MainIni() { return PAFN_State().gPAFN_MainIni; }
std::string OPT_ScreensIni() { return ParamFile(OPT_Files().screens, "screens.ini"); }
std::string OPT_FtrIni() { return ParamFile(OPT_Files().ftr, "HoardixFtr.ini"); }
std::string OPT_ReqQueue() { return DC_State().req_queue; }
std::string OPT_SetsIni() { return SET_SetsIni(); }

bool OPT_IsMissing(const std::string& value) { return value.rfind(INI_NotFound, 0) == 0; }

void OPT_CopyEntry(const std::string& from_section, const std::string& from_key, const std::string& from_file,
                   const std::string& to_section, const std::string& to_key, const std::string& to_file) {
  // Marker mode tells a missing entry from an empty one: an empty source value is written as
  // empty, a missing one erases the target.
  const std::string value = INI_GetV(from_section, from_key, from_file, INI_MissingMode::kMarker);
  if (OPT_IsMissing(value)) {
    INI_EraseEntry(to_section, to_key, to_file);
  } else {
    INI_PutV(to_section, to_key, value, to_file);
  }
}

}  // namespace velto
