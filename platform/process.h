// Processes: starting a program from a Windows path with an argument vector
// (never through a shell), waiting for it while the message loop keeps
// running, terminating it, and the App object of the running program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::platform {

// Window states a program is started in (the ShowWindow numbers; the
// language's Shell styles are the subset 0, 1, 2, 3, 4, 6).
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;        // normal, with focus
inline constexpr int SW_SHOWMINIMIZED = 2;     // minimised, with focus
inline constexpr int SW_SHOWMAXIMIZED = 3;     // maximised, with focus
inline constexpr int SW_SHOWNOACTIVATE = 4;    // normal, without focus
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;          // minimised, without focus
inline constexpr int SW_SHOWMINNOACTIVE = 7;
inline constexpr int SW_SHOWNA = 8;

// The environment variable through which a started program learns the window
// state it was asked to start in (a number above).
inline constexpr const char* kWindowStateEnv = "VELTO_WINDOW_STATE";

// The window state this program was started in: the variable's number when
// it is one of the states above, else SW_SHOWNORMAL.
int StartupWindowState();

// Starts the program at `windows_path` ("C:\Program Files\Velto\velto.exe";
// "X.exe" is the program "X" when no file of that exact name exists; a bare
// name is looked up in PATH) with the arguments `args` (argv[1]... exactly as
// given, no shell) and the window state `show`, in `working_dir` (a Windows
// path; empty: the current folder). Returns the process id. A program that is
// missing or cannot be run raises error 53 (File not found).
//
// `handed_fds`: descriptors of this process the program receives as its
// descriptors 3, 4, ... in that order (the pipe ends of a debugging channel);
// every other descriptor of this process stays closed to it (all are opened
// close-on-exec). This process keeps its own copies open; it closes them
// once the program has them. At most kMaxHandedFds.
inline constexpr std::size_t kMaxHandedFds = 8;
std::int32_t StartProcess(std::string_view windows_path, const std::vector<std::string>& args,
                          int show = SW_SHOWNORMAL, std::string_view working_dir = {},
                          const std::vector<int>& handed_fds = {});

// The native path of the executable file `name` in the folders of PATH, in
// their order; none when no folder has it.
std::optional<std::string> FindInPath(std::string_view name);

// The native program StartProcess would run for `windows_path` (the exact
// file, "X.exe" as "X", a bare name in PATH); none when there is none.
std::optional<std::string> FindProgram(std::string_view windows_path);

// Waits up to `timeout_ms` (-1: no limit) for the process to end, running the
// message loop meanwhile. True when it has ended (also when it never existed).
bool WaitForProcess(std::int32_t pid, std::int64_t timeout_ms);

// True while the process exists (a started child that ended is reaped).
bool IsProcessAlive(std::int32_t pid);

// The exit code of a child started by StartProcess that has ended and was
// reaped; -1 when unknown (still running, not ours, killed: 128 + signal).
int ProcessExitCode(std::int32_t pid);

// Ends a process. grace_ms < 0: SIGKILL at once (the Windows TerminateProcess
// behaviour). Otherwise SIGTERM (a close request to its main form), then
// SIGKILL when it still lives after grace_ms, waiting with the loop running.
// True when the process is gone afterwards.
bool TerminateProcess(std::int32_t pid, std::int64_t grace_ms = -1);

std::int32_t CurrentProcessId();

// The App object of the running program.
struct AppObject {
  std::string Path;     // folder the program was started from (links not followed), Windows form
  std::string EXEName;  // file name without folder and extension
  std::string Title;    // the program's title; EXEName until the program sets it
  // Always false: the single-instance rule is the unique caption of the
  // program's main window (CreateUniqueCaptionWindow), which is atomic.
  bool PrevInstance = false;
  // The command line after the program name as one text: the arguments joined
  // by blanks, an argument that holds a blank or tab (or is empty) in double
  // quotes.
  std::string Command;
};

AppObject& App();
// Sets App from main's argc/argv. Program mains call it first.
void InitApp(int argc, const char* const* argv);
// Joins arguments the way App().Command shows them.
std::string JoinCommandLine(const std::vector<std::string>& args);

}  // namespace velto::platform
