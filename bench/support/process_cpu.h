// The CPU time a running process has used so far, and its peak resident
// memory, read from /proc: what the benchmarks that watch whole programs
// (idle, fetcher, start-up) put beside wall time.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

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

// The most memory `pid` has held resident so far (VmHWM), in MB; -1 when
// its status cannot be read. Read it before the process quits.
inline double PeakRssMb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (!line.starts_with("VmHWM:")) continue;
    std::istringstream fields(line.substr(6));
    double kb = -1;
    fields >> kb;
    return kb < 0 ? -1 : kb / 1024.0;
  }
  return -1;
}

}  // namespace velto::bench
