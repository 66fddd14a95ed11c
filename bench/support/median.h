// The clock of the benchmarks that time whole passes themselves, and the
// median of their passes: what a figure printed from several passes is.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace velto::bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// The middle value (the mean of the two middle ones for an even count);
// 0 for none.
inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

}  // namespace velto::bench
