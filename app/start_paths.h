// Installation paths, the component locations and the parameter files at
// start.
//
// START_SetDataDir fixes the data folder (Dir.ini of the program folder), the
// main settings INI and the request queue; START_SetPaths writes where the
// sibling programs and the key-request file are (Hoardorl.ini, never
// redirected) and builds the paths of the parameter INI files of the param
// folder (each redirected through AltFiles.ini). START_ReinstallParms
// restores missing or damaged parameter files from the installation copies
// in param\install\ and refreshes them after an installation.
//
// Failures that leave Velto without a usable data folder or without its two
// essential parameter files end the start with a non-zero exit code (see
// START_Fail); a missing optional parameter file is reported and the start
// goes on.
#pragma once

#include <string>
#include <string_view>

namespace velto {

// Exit codes of a start that fails.
inline constexpr int kExitNoDataFolder = 2;
inline constexpr int kExitParamFiles = 3;
inline constexpr int kExitPrefixNotWritable = 4;

struct StartPaths {
  std::string param_folder;    // "<data folder>\param\"
  std::string install_folder;  // "<data folder>\param\install\"
  std::string chkky;           // the key-request file
  std::string detl;            // Hoarddetl.ini (slot 6)
  std::string sets;            // HoardSets.ini (slot 4)
  std::string spiders;         // OpenSpiders.ini (slot 5)
  std::string svd;             // HoardSvd.ini (slot 1)
  std::string svdsets;         // HoardSvdSets.ini (slot 0)
  std::string tips;            // tips.ini
  std::string ftr;             // HoardixFtr.ini (slot 2)
  std::string keydef;          // keydef.ini
  std::string screens;         // screens.ini (slot 3)
  void reset() { *this = StartPaths(); }
};
StartPaths& START_Paths();

// Ends a failed start: the message goes to standard error always, and into a
// message box when Velto shows its forms on a display; then the program ends
// with `exit_code`.
[[noreturn]] void START_Fail(const std::string& message, int exit_code);

// Data folder, main INI path, request queue path, error-log path. A missing
// Dir.ini, a missing entry or a data folder that is not there ends the start
// with one message naming the entry, the folder and the prefix
// (kExitNoDataFolder).
void START_SetDataDir();
// Component locations, the key-request file path, the parameter INI paths.
// A component-locations file that cannot be written ends the start
// (kExitPrefixNotWritable).
void START_SetPaths();
// True when the file is there and not damaged (empty, or holding a NUL byte:
// a text settings file never does).
bool START_ParmFileUsable(const std::string& path);
// Restores one parameter file from the install folder when it is missing or
// damaged (the damaged file is kept beside it as "<name>.damaged"). False
// when it stays unusable; the "Velto Installation Problem." message is shown
// then.
bool START_ChkParmFile(const std::string& path, const std::string& install_folder);
// After installation: one setting per name of [Setup] "Parm", from the first
// registry ("R|hive|key path|cut text") or file ("P|path") candidate that
// yields a value.
void START_SetupParmList(const std::string& ini);
// Restores the parameter files; when [Main] "NewInst" is set and "NewInst2"
// is not, refreshes them from the install copies (reinstall.ini). A main
// settings INI or result queue file that cannot be restored ends the start
// (kExitParamFiles).
void START_ReinstallParms(bool new_install);

}  // namespace velto
