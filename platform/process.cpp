#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

#include "platform/loop.h"
#include "runtime/change_notices.h"
#include "runtime/paths.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"

extern char** environ;

namespace velto::platform {
namespace {

// Children this process started: their exit code once reaped.
struct Child {
  bool ended = false;
  int code = -1;
};

std::map<std::int32_t, Child>& Children() {
  static auto* children = new std::map<std::int32_t, Child>();
  return *children;
}

// Reaps a child of ours that has ended (never waits; never touches children
// started by other code).
void Reap(std::int32_t pid) {
  auto it = Children().find(pid);
  if (it == Children().end() || it->second.ended) return;
  int status = 0;
  pid_t r = ::waitpid(pid, &status, WNOHANG);
  if (r == pid) {
    it->second.ended = true;
    if (WIFEXITED(status)) it->second.code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) it->second.code = 128 + WTERMSIG(status);
  } else if (r < 0 && errno == ECHILD) {
    it->second.ended = true;  // reaped elsewhere
  }
}

void ReapAll() {
  for (auto& [pid, child] : Children()) Reap(pid);
}

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool EndsWithExe(std::string_view s) {
  return s.size() > 4 && runtime::TextEquals(s.substr(s.size() - 4), ".exe");
}

std::optional<std::string> SearchPath(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    std::size_t colon = rest.find(':');
    std::string dir(rest.substr(0, colon));
    if (dir.empty()) dir = ".";
    std::string candidate = dir + "/" + std::string(name);
    if (IsExecutableFile(candidate)) return candidate;
    if (colon == std::string_view::npos) break;
    rest = rest.substr(colon + 1);
  }
  return std::nullopt;
}

// The native program a Windows path names: the exact file, else "X.exe" as
// "X"; a bare name is searched in PATH the same way.
std::optional<std::string> ResolveProgram(std::string_view windows_path) {
  if (windows_path.empty()) return std::nullopt;
  const bool bare = windows_path.find_first_of("\\/:") == std::string_view::npos;
  std::vector<std::string_view> names{windows_path};
  if (EndsWithExe(windows_path)) names.push_back(windows_path.substr(0, windows_path.size() - 4));
  for (std::string_view name : names) {
    if (bare) {
      if (auto found = SearchPath(name)) return found;
      continue;
    }
    std::string native = runtime::ToNative(name);
    if (IsExecutableFile(native)) return native;
  }
  return std::nullopt;
}

// Lexical clean-up of an absolute path: "." and empty parts dropped, ".."
// removes the part before it. Links are not followed.
std::string NormalisePath(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i <= path.size()) {
    std::size_t slash = path.find('/', i);
    if (slash == std::string_view::npos) slash = path.size();
    std::string part(path.substr(i, slash - i));
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = slash + 1;
  }
  std::string out;
  for (const std::string& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

std::vector<std::string> OwnArgv() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::size_t i = 0;
  while (i < all.size()) {
    std::size_t nul = all.find('\0', i);
    if (nul == std::string::npos) nul = all.size();
    args.push_back(all.substr(i, nul - i));
    i = nul + 1;
  }
  return args;
}

struct AppHolder {
  AppObject app;
  bool set = false;
};

AppHolder& Holder() {
  static AppHolder holder;
  return holder;
}

void SetApp(const std::vector<std::string>& argv) {
  AppObject& app = Holder().app;
  Holder().set = true;
  std::string argv0 = argv.empty() ? std::string() : argv[0];
  std::string program;
  if (argv0.find('/') != std::string::npos) {
    if (argv0[0] == '/') {
      program = argv0;
    } else {
      char cwd[4096];
      program = std::string(::getcwd(cwd, sizeof cwd) ? cwd : "/") + "/" + argv0;
    }
  } else if (auto found = argv0.empty() ? std::nullopt : SearchPath(argv0)) {
    program = *found;
  } else {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    program = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : "/" + argv0;
  }
  program = NormalisePath(program);
  const std::size_t slash = program.rfind('/');
  const std::string folder = slash == 0 ? "/" : program.substr(0, slash);
  std::string name = program.substr(slash + 1);
  if (EndsWithExe(name)) name.resize(name.size() - 4);
  app.Path = runtime::ToWindows(folder);
  app.EXEName = name;
  app.Title = name;
  app.PrevInstance = false;
  app.Command = JoinCommandLine(std::vector<std::string>(argv.size() > 1 ? argv.begin() + 1 : argv.end(), argv.end()));
}

}  // namespace

int StartupWindowState() {
  const char* v = std::getenv(kWindowStateEnv);
  if (!v || !*v) return SW_SHOWNORMAL;
  char* end = nullptr;
  long n = std::strtol(v, &end, 10);
  if (*end != '\0' || n < SW_HIDE || n > SW_SHOWNA) return SW_SHOWNORMAL;
  return static_cast<int>(n);
}

std::optional<std::string> FindInPath(std::string_view name) { return SearchPath(name); }

std::optional<std::string> FindProgram(std::string_view windows_path) {
  try {
    return ResolveProgram(windows_path);
  } catch (const runtime::VbError&) {
    return std::nullopt;  // an unmapped drive names no program
  }
}

std::int32_t StartProcess(std::string_view windows_path, const std::vector<std::string>& args, int show,
                          std::string_view working_dir, const std::vector<int>& handed_fds) {
  ReapAll();
  if (handed_fds.size() > kMaxHandedFds) runtime::Raise(runtime::kErrInvalidCall, {}, "StartProcess");
  std::optional<std::string> program = ResolveProgram(windows_path);
  if (!program) runtime::Raise(runtime::kErrFileNotFound, {}, "StartProcess");
  std::string cwd;
  if (!working_dir.empty()) cwd = runtime::ToNative(working_dir);

  std::vector<std::string> argv_text;
  argv_text.push_back(*program);
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  const std::string state = std::string(kWindowStateEnv) + "=" + std::to_string(show);
  const std::size_t key_len = std::strlen(kWindowStateEnv) + 1;
  std::vector<char*> envp;
  for (char** e = environ; e && *e; ++e) {
    if (std::strncmp(*e, state.c_str(), key_len) != 0) envp.push_back(*e);
  }
  envp.push_back(const_cast<char*>(state.c_str()));
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  // Handed descriptors are first copied above the target numbers, so a source
  // that is itself 3 or 4 cannot be overwritten before it is moved; the
  // copies are close-on-exec and vanish in the child, the targets stay open.
  std::vector<int> staged;
  struct StagedCleanup {
    std::vector<int>& fds;
    ~StagedCleanup() {
      for (int fd : fds) ::close(fd);
    }
  } staged_cleanup{staged};
  for (std::size_t i = 0; i < handed_fds.size(); ++i) {
    int copy = ::fcntl(handed_fds[i], F_DUPFD_CLOEXEC, static_cast<int>(3 + kMaxHandedFds));
    if (copy < 0) {
      posix_spawn_file_actions_destroy(&actions);
      runtime::Raise(runtime::VbErrorFromErrno(errno, runtime::kErrFileNotFound), {}, "StartProcess");
    }
    staged.push_back(copy);
  }
  for (std::size_t i = 0; i < staged.size(); ++i) {
    posix_spawn_file_actions_adddup2(&actions, staged[i], static_cast<int>(3 + i));
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The child starts with default signal handling and nothing blocked,
  // whatever this process ignores or blocks (SIGPIPE for sockets).
  sigset_t defaults, empty;
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGCHLD}) sigaddset(&defaults, sig);
  sigemptyset(&empty);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &empty);
  // The child leads a process group of its own, as a program started from the
  // desktop would: Ctrl+C in the terminal this process runs in reaches this
  // process alone, which then asks its background programs and the browser to
  // close in order instead of seeing them killed.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

  pid_t pid = 0;
  int err = ::posix_spawn(&pid, program->c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (err != 0) runtime::Raise(runtime::VbErrorFromErrno(err, runtime::kErrFileNotFound), {}, "StartProcess");
  Children()[pid] = Child{};
  return pid;
}

bool IsProcessAlive(std::int32_t pid) {
  if (pid <= 0) return false;
  if (Children().count(pid)) {
    Reap(pid);
    return !Children()[pid].ended;
  }
  if (::kill(pid, 0) != 0 && errno != EPERM) return false;
  // A zombie of another parent has ended too.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  std::size_t paren = line.rfind(')');
  return paren == std::string::npos || paren + 2 >= line.size() || line[paren + 2] != 'Z';
}

int ProcessExitCode(std::int32_t pid) {
  auto it = Children().find(pid);
  if (it == Children().end()) return -1;
  Reap(pid);
  return it->second.ended ? it->second.code : -1;
}

bool WaitForProcess(std::int32_t pid, std::int64_t timeout_ms) {
  // What the process changed before it ended (or while it was waited for)
  // is looked at anew, even inside the turn of the event loop the wait runs
  // in (runtime/change_notices.h).
  struct LookAgain {
    ~LookAgain() { runtime::NoticeTurn::Renew(); }
  } look_again;
  if (!IsProcessAlive(pid)) return true;
  // A pidfd turns readable when the process ends, which wakes the loop; when
  // the kernel has none, a short timer looks again.
  int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  std::optional<LoopTimer> poller;
  if (pidfd >= 0) {
    ::fcntl(pidfd, F_SETFD, FD_CLOEXEC);
    WatchFd(pidfd, kIoRead, [](int, unsigned) {});
  } else {
    poller.emplace([] {});
    poller->SetInterval(20);
    poller->SetEnabled(true);
  }
  struct Cleanup {
    int fd;
    ~Cleanup() {
      if (fd >= 0) {
        UnwatchFd(fd);
        ::close(fd);
      }
    }
  } cleanup{pidfd};
  return RunNestedUntil([pid] { return !IsProcessAlive(pid); }, timeout_ms);
}

bool TerminateProcess(std::int32_t pid, std::int64_t grace_ms) {
  if (pid <= 0) return false;  // 0 and -1 would signal whole groups
  if (!IsProcessAlive(pid)) return true;
  if (grace_ms >= 0) {
    ::kill(pid, SIGTERM);
    if (WaitForProcess(pid, grace_ms)) return true;
  }
  ::kill(pid, SIGKILL);
  // SIGKILL cannot be refused; the wait only lets the kernel finish.
  return WaitForProcess(pid, 5000);
}

std::int32_t CurrentProcessId() { return static_cast<std::int32_t>(::getpid()); }

AppObject& App() {
  if (!Holder().set) SetApp(OwnArgv());
  return Holder().app;
}

void InitApp(int argc, const char* const* argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
  SetApp(args);
}

std::string JoinCommandLine(const std::vector<std::string>& args) {
  std::string out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) out += ' ';
    const std::string& a = args[i];
    if (a.empty() || a.find_first_of(" \t") != std::string::npos) {
      out += '"' + a + '"';
    } else {
      out += a;
    }
  }
  return out;
}

}  // namespace velto::platform
