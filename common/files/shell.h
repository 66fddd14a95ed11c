// File actions: a file is opened either by the shell with a verb (the action
// "Open/Print/Explore using Windows Association") or by a command template
// of the action section: a program with parameters and markers that decide
// where the file goes. Programs are started with an argument vector, never
// through a shell; the file always lands inside the argument the template
// puts it in, whatever characters its name holds. DDE is not available: a
// DDE action starts its program and then takes the path of a conversation
// that no server answered.
//
// Every failure ends in the per-file error dialog (Next File, Skip All, Stop).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/core/vbtypes.h"
#include "common/ini/ini.h"
#include "platform/loop.h"

namespace velto {

namespace platform {
class Form;
}  // namespace platform

// The fixed action text that hands the file to the shell.
inline constexpr std::string_view kShlWindowsAssociation = "Open/Print/Explore using Windows Association";
// Error numbers.
inline constexpr std::int32_t kErrShlBadDdeMode = 9191;
inline constexpr std::int32_t kErrUserStop = kErrUserCancel;  // the user chose Stop
inline constexpr std::int32_t kErrDdeNoAnswer = 282;  // no foreign application answered

struct SHL_DdeSpec {
  std::string Msg;
  std::string App;
  std::string Topic;
  std::string MsgIf;
};

// How programs and shell actions are started. Tests install a recorder.
class ShellLauncher {
 public:
  virtual ~ShellLauncher() = default;
  // Starts `program` (a Windows path) with `args` in the window state
  // `show`; returns the process id. Raises (53) when it cannot be started.
  virtual std::int32_t Start(const std::string& program, const std::vector<std::string>& args,
                             int show) = 0;
  // Opens `file` with the verb's associated program; the shell's result
  // (above 32: success, else one of the shell's error numbers).
  virtual std::int32_t ShellExecute(platform::Hwnd owner, const std::string& verb,
                                    const std::string& file, const std::string& parameters,
                                    const std::string& directory, int show) = 0;
};
// The launcher in force (the platform's unless a test installed another).
ShellLauncher& SHL_Launcher();
// Installs `launcher` (not owned); nullptr restores the platform's.
void SHL_SetLauncher(ShellLauncher* launcher);

// The program the registry associates with the file's type for the verb
// (HKEY_CLASSES_ROOT\.ext -> class -> shell\<verb>\command); the shell's
// result: 42 found, 2 file missing, 31 no association.
std::int32_t SHL_FindAssociation(const std::string& file, const std::string& verb,
                                 std::string& command_OUT);
// FindExecutable: the associated program's path in `program_OUT`.
std::int32_t SHL_FindExecutable(const std::string& file, const std::string& directory,
                                std::string& program_OUT);
// Splits a command line into arguments by the Windows rules (blanks
// separate, double quotes group, backslashes escape only before a quote).
std::vector<std::string> SHL_SplitCommandLine(const std::string& command);

VbBool SHL_DoFileAction(platform::Form* owner, std::string& action_INOUT, std::string& section_INOUT,
                        const std::string& file, VbBool& skip_errors_INOUT);
VbBool SHL_ShellExecute(platform::Form* owner, std::string& file_INOUT, const std::string& ac_op,
                        VbBool& skip_errors_INOUT);
std::string SHL_BuildCommand(const std::string& definition, const std::string& file, VbBool& is_dde_OUT,
                             VbBool& short_name_OUT);
void SHL_ParseAction(const std::string& definition, std::string& program_OUT, std::string& parameters_OUT,
                     VbBool& is_dde_OUT, VbBool& no_quotes_OUT, VbBool& short_name_OUT,
                     VbBool& no_space_before_file_OUT, VbBool& no_space_before_parameters_OUT,
                     std::string& tail_OUT);
void SHL_SubstPercent(std::string& command_INOUT, const std::string& file, VbBool short_name);
VbBool SHL_RunCommand(platform::Form* owner, const std::string& command, VbBool is_dde, VbBool short_name,
                      const std::string& file, SHL_DdeSpec& dde_INOUT, VbBool& skip_errors_INOUT);
void SHL_DDESettings(const std::string& mode, const std::string& section, const std::string& key_prefix,
                     const std::string& ini_file, SHL_DdeSpec& dde_INOUT);
void SHL_ActionErrorDialog(const std::string& command, std::int32_t& error_number_INOUT,
                           const std::string& extra_text, VbBool& skip_errors_INOUT);
std::string SHL_ShellErrText(std::int32_t result);

}  // namespace velto
