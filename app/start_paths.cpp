#include "app/start_paths.h"


#include "app/start_state.h"
#include "channel/dcreq.h"
#include "common/ui/err_handler.h"
#include "common/core/host_hooks.h"
#include "common/files/fm.h"
#include "common/files/fo.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/system/reg.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "platform/loop.h"
#include "platform/forms/msg_box.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "runtime/module_state.h"
#include "runtime/paths.h"
#include "runtime/text.h"
#include "runtime/variant.h"
#include "runtime/dev_log.h"

namespace velto {

namespace {

// The parameter files a start restores, in order; the first two are
// essential: without them Velto cannot run.
constexpr const char* kRestored[] = {"Hoardix.ini", "DC_RsltGetURL.ini", "Hoarddetl.ini",
                                     "HoardSets.ini", "HoardixFtr.ini", "keydef.ini"};
constexpr int kEssentialFiles = 2;

std::string ParamPath(const std::string& name) {
  std::string path = START_Paths().param_folder + name;
  INI_ApplyAltFiles(path, "");
  return path;
}

std::string FileNamePart(const std::string& path) {
  const std::size_t cut = path.find_last_of('\\');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string ForStderr(std::string text) {
  for (char& c : text) {
    if (c == '\r') c = '\n';
  }
  return text;
}

}  // namespace

StartPaths& START_Paths() { return runtime::ModuleState<StartPaths>(); }

void START_Fail(const std::string& message, int exit_code) {
  runtime::DEV_Log(runtime::DevLevel::kError, ForStderr(message));
  // Without a display the message box would only repeat the line above.
  if (START_State().display) IgnoreErrors([&] { MB_Msg(message, "0", "", std::string(kProductName)); });
  platform::EndProgram(exit_code);
}

void START_SetDataDir() {
  // 1. The folder Dir.ini names is checked here first, so that a start
  // without it ends with one message saying what is wrong and where; the
  // shared loader's own box speaks of a Windows setup and is not shown.
  const std::string dir_ini = platform::App().Path + "\\" + std::string(kDirIniName);
  const std::string named = runtime::RTrim(INI_GetV("Main", "Main Data Dir", dir_ini, INI_MissingMode::kEmpty));
  if (const std::string problem = PAFN_DataDirProblem(); !problem.empty()) {
    START_Fail("Velto cannot start: no data folder. " + problem + ". The prefix is " + runtime::Prefix() +
                   " (VELTO_PREFIX). Run scripts/install, or correct that entry.",
               kExitNoDataFolder);
  }
  // 2. The shared loader sets the data folder; should the folder go in
  // between, its end of the program is replaced by ours, which carries the
  // exit code of a failed start.
  PafnState& pafn = PAFN_State();
  const bool saved = pafn.no_end_on_setup_error;
  pafn.no_end_on_setup_error = true;
  PAFN_LoadDataDir();
  pafn.no_end_on_setup_error = saved;
  std::string msg;
  if (pafn.gPAFN_MainDataDir.empty() || !PAFN_DirExists(pafn.gPAFN_MainDataDir, kFalse, msg)) {
    START_Fail("Velto cannot start: the data folder \"" + named + "\" went away during the start.", kExitNoDataFolder);
  }
  // 3. The param folder, the main settings INI, the request queue and the
  // error log beside it.
  StartPaths& p = START_Paths();
  p.param_folder = PAFN_DataPath("", "param", kTrue);
  p.install_folder = p.param_folder + "install\\";
  INI_SetMainIniPath();
  DC_InitReqQueue(p.param_folder);
  ERR_LoadLogPath(DC_State().req_queue);
}

void START_SetPaths() {
  StartPaths& p = START_Paths();
  const platform::AppObject& app = platform::App();
  std::string program = app.Path;
  if (!program.empty() && program.back() == '\\') program.pop_back();
  // 1. The component locations are rewritten at every start, so a moved
  // program folder is repaired by the next start.
  const std::string own = runtime::LongPathName(program + "\\" + app.EXEName + ".exe");
  const std::string fetcher = program + "\\velto-pagegrabber.exe";
  CLOC_Put("fetchpage", fetcher, "RDXexe");
  CLOC_Put("localise", program + "\\velto-backgroundlocalise.exe", "RDXexe");
  CLOC_Put("IEtoolbar", own, "RDXexe");
  CLOC_Put("chkkey", PAFN_DataPath("chkky.ini", "", kFalse), "RDXini");
  if (CLOC_GetExePath("fetchpage") != fetcher) {
    START_Fail("Velto cannot start: the component-locations file " + CLOC_IniPath() +
                   " cannot be written. Check that the prefix " + runtime::Prefix() + " is writable.",
               kExitPrefixNotWritable);
  }
  // 2. The key-request file, redirected.
  p.chkky = CLOC_GetIniPath("chkkey");
  INI_ApplyAltFiles(p.chkky, "");
  // 3. The parameter INI files of the param folder, each redirected.
  p.detl = ParamPath("Hoarddetl.ini");
  p.sets = ParamPath("HoardSets.ini");
  p.spiders = ParamPath("OpenSpiders.ini");
  p.svd = ParamPath("HoardSvd.ini");
  p.svdsets = ParamPath("HoardSvdSets.ini");
  p.tips = ParamPath("tips.ini");
  p.ftr = ParamPath("HoardixFtr.ini");
  p.keydef = ParamPath("keydef.ini");
  p.screens = ParamPath("screens.ini");
}

bool START_ParmFileUsable(const std::string& path) {
  std::string msg;
  if (!PAFN_FileExists(path, kFalse, msg)) return false;
  std::string text, reason, details;
  VbBool cut = kFalse, past_end = kFalse;
  std::int32_t to_read = 0;
  if (!FO_ReadText(path, 1, kIniBigBuffer, kFalse, text, cut, to_read, reason, past_end, details)) {
    return false;
  }
  return !text.empty() && text.find('\0') == std::string::npos;
}

bool START_ChkParmFile(const std::string& path, const std::string& install_folder) {
  if (START_ParmFileUsable(path)) return true;
  const std::string source = install_folder + FileNamePart(path);
  std::string msg;
  if (PAFN_FileExists(path, kFalse, msg)) {
    // A damaged file is kept for inspection, not lost.
    FM_MoveFile(path, path + ".damaged", -1);
  }
  if (START_ParmFileUsable(source) && FM_CopyFile(source, path, -1)) return true;
  MB_Msg("Velto Installation Problem." + gCRCR() + "This problem will usually be fixed by running setup again." +
             gCRCR() + "Parameter file not available. : " + source,
         "0", "", platform::AppTitle());
  return false;
}

void START_SetupParmList(const std::string& ini) {
  // 1. The setting names to fill.
  VbArray<std::string> names;
  CHUNK_Split(INI_GetV("Setup", "Parm", ini, INI_MissingMode::kEmpty), names, 1);
  // 2. Each name's candidates in turn, until one yields a value.
  for (std::int32_t i = names.LBound(); i <= names.UBound(); ++i) {
    const std::string& name = names(i);
    if (name.empty()) continue;
    const std::string spec = INI_GetV("Setup", name, ini, INI_MissingMode::kEmpty);
    const std::int32_t n = static_cast<std::int32_t>(TXT_Val(CHUNK_Get(3, spec)));
    std::string value;
    for (std::int32_t j = 1; j <= n && value.empty(); ++j) {
      const std::string c = INI_GetV(name, std::to_string(j), ini, INI_MissingMode::kEmpty);
      const std::string kind = CHUNK_Get(1, c);
      if (kind == "R") {
        static constexpr platform::HKEY kHives[] = {platform::HKEY_CLASSES_ROOT, platform::HKEY_CURRENT_USER,
                                                    platform::HKEY_LOCAL_MACHINE, platform::HKEY_USERS};
        const std::int32_t hive = static_cast<std::int32_t>(TXT_Val(CHUNK_Get(2, c)));
        if (hive < 1 || hive > 4) continue;
        IgnoreErrors([&] {
          const runtime::Variant v = REG_GetValueByPath(kHives[hive - 1], CHUNK_Get(3, c), kRegTypeString, kFalse);
          if (v.IsEmpty()) return;
          value = runtime::VarCStr(v);
          const std::string cut = CHUNK_Get(4, c);
          if (!cut.empty()) value = value.substr(0, value.find(cut));
        });
      } else if (kind == "P") {
        std::string msg;
        const std::string file = CHUNK_Get(2, c);
        if (!file.empty() && PAFN_FileExists(file, kFalse, msg)) value = file;
      }
    }
    // 3. The value found is written where its name says; the rest stay.
    if (!value.empty()) {
      INI_PutV(CHUNK_Get(1, spec), CHUNK_Get(2, spec), value, ini, kIniWriteDefault);
      return;
    }
  }
}

void START_ReinstallParms(bool new_install) {
  StartPaths& p = START_Paths();
  // 2. Missing or damaged files are restored at every start, not only after
  // an installation: without them nothing else can run.
  for (int i = 0; i < static_cast<int>(std::size(kRestored)); ++i) {
    const std::string path = i == 0 ? PAFN_State().gPAFN_MainIni : ParamPath(kRestored[i]);
    if (!START_ChkParmFile(path, p.install_folder) && i < kEssentialFiles) {
      START_Fail("Velto cannot start: the parameter file " + path +
                     " is missing or damaged and cannot be restored from " + p.install_folder + ".",
                 kExitParamFiles);
    }
  }
  if (!new_install) return;
  const std::string main_ini = PAFN_State().gPAFN_MainIni;
  // 3. After an installation the files are refreshed from the install copies.
  if (INI_GetV("Main", "NewInst2", main_ini, INI_MissingMode::kEmpty).empty()) {
    INI_Repair(p.install_folder, p.param_folder, p.install_folder + "reinstall.ini");
  }
  // 4. The refresh is done.
  INI_EraseEntry("Main", "NewInst2", main_ini);
}

}  // namespace velto
