// Starting and waiting for the child programs of multi-process tests (built
// beside the test executable; see VELTO_CHILD_DIR and VELTO_CHILD_PREFIX).
#pragma once

#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace velto::testing {

// Starts the child program `name` with `args` after its own path; the
// process id, -1 when it cannot be started.
inline pid_t SpawnChild(const std::string& name, std::vector<std::string> args) {
  const std::string child = std::string(VELTO_CHILD_DIR) + "/" + VELTO_CHILD_PREFIX + name;
  args.insert(args.begin(), child);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, child.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

// Waits for `pid` to end; its exit code, -1 when it did not exit normally.
inline int WaitChild(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace velto::testing
