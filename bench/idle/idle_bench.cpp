// Velto at rest: velto started in a fresh prefix (without a display, so the
// headless forms backend), with its page fetcher and localiser, left alone
// once all three are up. Over the same fixed wall time it prints, for velto,
// the fetcher, the localiser and a plain `sleep` started beside them, the
// share of one core each used (user and system time from /proc), and then,
// over a second window of the same length, the system calls each made per
// second (strace -c -f attached to each; strace slows what it traces, so the
// two are measured apart). Several rounds; the medians are printed.
//
//   bench_idle [seconds per window (default 20)] [rounds (default 3)]
//
// VELTO_BENCH_PROGRAMS=<folder> runs the velto, velto-pagegrabber and
// velto-backgroundlocalise found there instead of the built ones (to compare
// an earlier build in the same run).
//
// Killed (by any signal), it takes velto, its background programs, the
// `sleep` and the tracers with it.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/integration/velto_harness.h"
#include "bench/support/die_with_bench.h"
#include "bench/support/process_cpu.h"

extern char** environ;

namespace {

using velto::testing::VeltoHarness;

constexpr int kSubjects = 4;
constexpr std::array<const char*, kSubjects> kNames = {"velto", "velto-pagegrabber", "velto-backgroundlocalise",
                                                       "sleep"};

pid_t Spawn(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

// The number of system calls strace counted in its summary file, -1 when
// it has none.
long StraceTotal(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  long total = -1;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::vector<std::string> w((std::istream_iterator<std::string>(words)), std::istream_iterator<std::string>());
    // "100.00 0.000123 1 628 12 total": the calls are the fourth column.
    if (w.size() >= 5 && w.back() == "total") total = std::atol(w[3].c_str());
  }
  return total;
}

struct Round {
  std::array<double, kSubjects> cpu_percent{};
  std::array<double, kSubjects> calls_per_s{};
};

Round Measure(const std::array<pid_t, kSubjects>& pids, double secs, const std::string& scratch,
              velto::bench::DieWithBench& started) {
  Round r;
  std::array<double, kSubjects> before{};
  for (int i = 0; i < kSubjects; ++i) before[i] = velto::bench::CpuSeconds(pids[i]);
  std::this_thread::sleep_for(std::chrono::duration<double>(secs));
  for (int i = 0; i < kSubjects; ++i) r.cpu_percent[i] = 100.0 * (velto::bench::CpuSeconds(pids[i]) - before[i]) / secs;

  std::array<pid_t, kSubjects> tracers{};
  std::array<std::string, kSubjects> files;
  for (int i = 0; i < kSubjects; ++i) {
    files[i] = scratch + "/strace-" + std::to_string(i) + ".txt";
    tracers[i] = Spawn({"strace", "-c", "-f", "-q", "-o", files[i], "-p", std::to_string(pids[i])});
    started.Add(tracers[i]);
  }
  // strace needs a moment to attach to every thread before the window counts.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(secs));
  for (pid_t t : tracers) ::kill(t, SIGINT);
  const double traced =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() + 0.5;
  for (int i = 0; i < kSubjects; ++i) {
    ::waitpid(tracers[i], nullptr, 0);
    const long calls = StraceTotal(files[i]);
    r.calls_per_s[i] = calls < 0 ? 0 : static_cast<double>(calls) / traced;
  }
  return r;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const double secs = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 20;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  VeltoHarness h;
  // Forked once the prefix is laid out, so it finds the background programs
  // there by their captions.
  velto::bench::DieWithBench started(&VeltoHarness::KillBackgroundPrograms);
  if (const char* dir = std::getenv("VELTO_BENCH_PROGRAMS"); dir && *dir) {
    const std::string program = h.prefix().drive_c() + "/Program Files/Velto/";
    for (const char* name : {"velto", "velto-pagegrabber", "velto-backgroundlocalise"}) {
      std::filesystem::remove(program + name);
      std::filesystem::create_symlink(std::filesystem::absolute(std::string(dir) + "/" + name), program + name);
    }
  }
  const pid_t velto = h.Start();
  started.Add(velto);
  if (!h.WaitUp()) {
    std::fprintf(stderr, "velto and its programs did not come up\n%s\n", h.Stderr(velto).c_str());
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::seconds(5));  // start-up work settles
  const pid_t sleeper = Spawn({"sleep", "100000"});
  started.Add(sleeper);
  const std::array<pid_t, kSubjects> pids = {velto, VeltoHarness::WindowPid(std::string(velto::kFetcherCaption)),
                                              VeltoHarness::WindowPid(std::string(velto::kLocaliserCaption)),
                                              sleeper};
  std::array<std::vector<double>, kSubjects> cpu, calls;
  for (int r = 0; r < rounds; ++r) {
    const Round m = Measure(pids, secs, h.prefix().root(), started);
    for (int i = 0; i < kSubjects; ++i) {
      cpu[i].push_back(m.cpu_percent[i]);
      calls[i].push_back(m.calls_per_s[i]);
    }
  }
  ::kill(sleeper, SIGKILL);
  ::waitpid(sleeper, nullptr, 0);
  ::kill(velto, SIGTERM);
  VeltoHarness::WaitExit(velto);

  std::printf("idle, %d rounds of %.0f s (medians)\n", rounds, secs);
  std::printf("%-26s %12s %14s\n", "program", "% of a core", "syscalls/s");
  for (int i = 0; i < kSubjects; ++i) {
    std::printf("%-26s %12.3f %14.1f\n", kNames[i], Median(cpu[i]), Median(calls[i]));
  }
  std::printf("velto above sleep: %.3f%% of a core (goal under 0.3%%), %.1f syscalls/s (goal under 20)\n",
              Median(cpu[0]) - Median(cpu[3]), Median(calls[0]));
  return 0;
}
