// CPU used by the hot-key poller: 50 watched keys (47 keys, each registered
// with the three modifiers up, and the modifiers themselves) polled at the
// default interval of 0.3 s, beside an idle process that only sleeps as
// long. Prints both as a share of one core; the poller, with the thread that
// listens for the key events, must stay under 0.5%. The key state comes from
// the X display when DISPLAY names one (an Xvfb will do), else from the
// table.
//
//   DISPLAY=:n keys_poll_bench [seconds]     (default 60)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "keys/chkky_poll.h"
#include "keys/chkky_server.h"
#include "keys/chkky_tables.h"
#include "platform/key_state.h"

namespace {

double CpuSeconds(const rusage& u) {
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
  constexpr auto kInterval = std::chrono::milliseconds(300);

  // 47 keys: A to Z, 0 to 9, F1 to F11.
  int count = 0;
  for (int c = 'A'; c <= 'Z'; ++c, ++count) velto::CHKKY_RegisterCombo("-16|-18|-17|" + std::to_string(c), "K" + std::to_string(count + 1));
  for (int c = '0'; c <= '9'; ++c, ++count) velto::CHKKY_RegisterCombo("-16|-18|-17|" + std::to_string(c), "K" + std::to_string(count + 1));
  for (int c = 112; c <= 122; ++c, ++count) velto::CHKKY_RegisterCombo("-16|-18|-17|" + std::to_string(c), "K" + std::to_string(count + 1));
  const std::size_t watched = velto::CHKKY_Tables().WatchedKeyCodes.size() - 1;
  const bool x_display = velto::platform::KeyState().SeesOtherPrograms() && std::getenv("DISPLAY") != nullptr;

  // The idle peer: a process that sleeps as long as the poller runs.
  const pid_t idle = fork();
  if (idle == 0) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    _exit(0);
  }

  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  const auto start = std::chrono::steady_clock::now();
  auto next = start;
  long polls = 0;
  while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(seconds)) {
    velto::CHKKY_PollKeys();
    ++polls;
    next += kInterval;
    std::this_thread::sleep_until(next);
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  getrusage(RUSAGE_SELF, &after);
  int status = 0;
  rusage idle_usage{};
  wait4(idle, &status, 0, &idle_usage);

  const double poller_cpu = CpuSeconds(after) - CpuSeconds(before);
  const double idle_cpu = CpuSeconds(idle_usage);
  std::printf("key state source: %s\n", x_display ? "X display (XInput2 raw key events)" : "table (no X display)");
  std::printf("watched keys: %zu, combinations: %zu, polls: %ld over %.1f s\n", watched,
              velto::CHKKY_Tables().KeyCombos.size(), polls, wall);
  std::printf("poller and key listener: %.3f s CPU = %.3f%% of one core\n", poller_cpu, 100.0 * poller_cpu / wall);
  std::printf("idle process: %.3f s CPU = %.3f%% of one core\n", idle_cpu, 100.0 * idle_cpu / wall);
  std::printf("poller above idle: %.3f%% of one core (goal: under 0.5%%)\n", 100.0 * (poller_cpu - idle_cpu) / wall);
  return 0;
}
