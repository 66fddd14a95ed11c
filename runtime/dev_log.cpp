/*
 * Builds each developer log line in memory and then hands it to standard error, using a program
 * name and threshold that all threads share and that are set up on first use.
 */
#include "runtime/dev_log.h"

#include <errno.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>

namespace velto::runtime {

namespace {

// The match is exact, so "Debug" gives kInfo just as an unset variable does.
DevLevel ThresholdFromEnvironment() {
  const char* text = std::getenv("VELTO_LOG_LEVEL");
  const std::string_view level = text == nullptr ? std::string_view() : std::string_view(text);
  if (level == "error") return DevLevel::kError;
  if (level == "warning") return DevLevel::kWarning;
  if (level == "debug") return DevLevel::kDebug;
  return DevLevel::kInfo;
}

struct DevLogState {
  std::mutex lock;
  std::string program = program_invocation_short_name;
  // Not changed after construction, so it is read without the lock.
  DevLevel threshold = ThresholdFromEnvironment();
};

DevLogState& State() {
  static DevLogState state;
  return state;
}

}  // namespace

void DEV_SetProgram(std::string_view name) {
  DevLogState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  s.program = std::string(name);
}

bool DEV_Enabled(DevLevel level) { return level <= State().threshold; }

void DEV_Log(DevLevel level, std::string_view text) {
  DevLogState& s = State();
  if (level > s.threshold) return;
  std::string line;
  {
    // Held only while the name is copied, so a slow terminal does not hold up DEV_SetProgram.
    std::lock_guard<std::mutex> hold(s.lock);
    line = s.program;
  }
  line += ": ";
  for (char c : text) line += c == '\r' ? '\n' : c;
  line += '\n';
  // One write per line: stderr is unbuffered, and a line must not be split
  // between processes sharing the terminal.
  std::size_t done = 0;
  // After a short write the loop resumes at the first unsent byte: 10 of 25 taken leaves 15.
  while (done < line.size()) {
    const ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // Any other failure drops the rest of the line without telling the caller.
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace velto::runtime
