// Runs the real velto (with the real velto-pagegrabber and
// velto-backgroundlocalise) in a temporary prefix laid out by scripts/install,
// and watches it only through its files, its windows and its standard error
// (and output), which go to a file of the prefix.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "channel/dcreq.h"
#include "channel/fetcherr.h"
#include "channel/queue.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "common/ui/frm.h"
#include "platform/profile.h"
#include "platform/window.h"
#include "tests/support/queue_waiting.h"
#include "tests/support/temp_prefix.h"

extern char** environ;

namespace velto::testing {

inline constexpr char kVParam[] = "C:\\Velto Data\\param\\";
// Every wait of these tests is bounded with room for a loaded machine.
inline constexpr int kVeltoWaitMs = 90000;

class VeltoHarness {
 public:
  // Lays out the prefix, links the three programs and writes the supervision
  // settings ("key=value" items of [Main] of DC_RsltGetURL.ini).
  explicit VeltoHarness(const std::map<std::string, std::string>& settings = {}) {
    const std::string cmd = std::string("\"") + VELTO_SOURCE_DIR + "/scripts/install\" --no-programs \"" + prefix_.root() +
                            "\" >/dev/null";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("scripts/install failed");
    const std::string program = prefix_.drive_c() + "/Program Files/Velto/";
    std::filesystem::create_symlink(VELTO_PAGEGRABBER_EXE, program + "velto-pagegrabber");
    std::filesystem::create_symlink(VELTO_LOCALISER_EXE, program + "velto-backgroundlocalise");
    std::filesystem::create_symlink(VELTO_VELTO_EXE, program + "velto");
    velto_ = program + "velto";
    ::setenv("VELTO_PREFIX", prefix_.root().c_str(), 1);
    TXT_InitConsts();
    platform::ProfileClearCache();
    for (const auto& [k, v] : settings) INI_PutV("Main", k, IniValue(v), Param("DC_RsltGetURL.ini"), 0);
  }
  ~VeltoHarness() {
    for (pid_t pid : pids_) {
      if (::kill(pid, 0) == 0) ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, WNOHANG);
    }
    KillBackgroundPrograms();
    ::unsetenv("VELTO_PREFIX");
  }

  // Background programs started by a killed Velto are ended by their
  // caption (in the prefix VELTO_PREFIX names).
  static void KillBackgroundPrograms() {
    for (std::string_view caption : {kFetcherCaption, kLocaliserCaption}) {
      for (int i = 0; i < 3; ++i) {
        const platform::Hwnd h = platform::FindWindow("", caption);
        std::int32_t pid = 0;
        if (h == 0 || platform::GetWindowThreadProcessId(h, &pid) == 0 || pid <= 0) break;
        ::kill(pid, SIGCONT);
        ::kill(pid, SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      }
    }
  }

  const TempPrefix& prefix() const { return prefix_; }
  static std::string Param(const std::string& name) { return std::string(kVParam) + name; }

  // Starts velto with `args`; its standard error goes to stderr-<n>.txt of
  // the prefix.
  pid_t Start(const std::vector<std::string>& args = {}) {
    const std::string err = prefix_.root() + "/stderr-" + std::to_string(pids_.size()) + ".txt";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&fa, 2, 1);
    std::vector<std::string> all = {velto_};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, velto_.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) throw std::runtime_error("cannot start velto");
    pids_.push_back(pid);
    stderr_files_[pid] = err;
    return pid;
  }
  std::string Stderr(pid_t pid) {
    std::ifstream in(stderr_files_[pid]);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  static bool WaitFor(const std::function<bool()>& done, int timeout_ms = kVeltoWaitMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      if (done()) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  // For work of a fixed amount (many pages), which takes longer the more
  // loaded the machine is but keeps moving: waits until `done` holds, and
  // gives up only when `progress` (a count that changes while the work goes
  // on) has not changed for `stall_ms`.
  static bool WaitWhileMoving(const std::function<bool()>& done, const std::function<std::int64_t()>& progress,
                              int stall_ms = kVeltoWaitMs) {
    std::int64_t seen = progress();
    auto stall_end = std::chrono::steady_clock::now() + std::chrono::milliseconds(stall_ms);
    for (;;) {
      if (done()) return true;
      const auto now = std::chrono::steady_clock::now();
      if (const std::int64_t p = progress(); p != seen) {
        seen = p;
        stall_end = now + std::chrono::milliseconds(stall_ms);
      } else if (now > stall_end) {
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  // The exit code, -1 when it did not exit normally or in time.
  static int WaitExit(pid_t pid, int timeout_ms = kVeltoWaitMs) {
    int status = 0;
    const bool ended = WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, timeout_ms);
    if (!ended || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }
  static bool Running(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == 0;
  }

  // The process id of the live window of the caption, 0 when none.
  static std::int32_t WindowPid(const std::string& caption) {
    const platform::Hwnd h = platform::FindWindow("", caption);
    std::int32_t pid = 0;
    if (h == 0) return 0;
    platform::GetWindowThreadProcessId(h, &pid);
    return pid;
  }
  // Velto's marker and both background programs' windows are up.
  bool WaitUp() {
    return WaitFor([] {
      return WindowPid(std::string(kMarkerCaption)) != 0 && WindowPid(std::string(kFetcherCaption)) != 0 &&
             WindowPid(std::string(kLocaliserCaption)) != 0;
    });
  }
  // Velto's client id of this run, once registered.
  std::string ClientId() {
    const std::string list = INI_GetV("Main", "CDSwwwgetClients", Param("Hoardix.ini"), INI_MissingMode::kEmpty);
    std::string id;
    for (char c : list) {
      if (c != '{' && c != '}') id += c;
    }
    return id;
  }

 private:
  TempPrefix prefix_;
  std::string velto_;
  std::vector<pid_t> pids_;
  std::map<pid_t, std::string> stderr_files_;
};

}  // namespace velto::testing
