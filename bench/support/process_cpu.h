// What a whole program costs: the CPU time and the peak RSS a running
// process has used so far, read from /proc, and both for a program run to
// its end, from the kernel's account of the child. What the benchmarks that
// watch whole programs (idle, fetcher, the road) put beside wall time.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace velto::bench {

// CPU seconds (user and system, all threads) `pid` has used so far; -1 when
// its status cannot be read.
inline double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string f;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i) {
    if (i == 14) utime = std::stoull(f);
    if (i == 15) stime = std::stoull(f);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The peak resident set (VmHWM) of the running `pid` in kB; -1 when its
// status cannot be read.
inline long PeakRssKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// A program run to its end: its CPU seconds (user and system), its peak
// resident set in kB, and whether it exited with 0.
struct RunCost {
  double cpu = 0;
  long peak_kb = 0;
  bool ok = false;
};

// Runs `argv` (the program looked up in PATH), its output going where this
// process's goes, and waits for its end.
inline RunCost RunToEnd(const std::vector<std::string>& argv) {
  RunCost cost;
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  if (pid < 0) return cost;
  int status = 0;
  rusage use{};
  if (::wait4(pid, &status, 0, &use) != pid) return cost;
  cost.cpu = static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
             static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
  cost.peak_kb = use.ru_maxrss;
  cost.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return cost;
}

}  // namespace velto::bench
