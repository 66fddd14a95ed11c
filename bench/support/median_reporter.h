// The console reporter every benchmark that prints a ratio uses: it keeps,
// per benchmark, the time per iteration and the items per second, so that
// main can print both sides of a comparison from the same run.
//
// Rules:
// - Without repetitions a benchmark's one run is kept.
// - With --benchmark_repetitions the median aggregate is kept, whatever
//   order the repetitions and aggregates are reported in; the mean, the
//   standard deviation and single repetitions never replace it.
// - Runs that failed are not kept.
// - Look-ups take the first kept name that starts with the prefix given
//   (names sort, so "BM_X" finds "BM_X/arg" too); 0 when none ran.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace velto::bench {

class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (r.run_type == Run::RT_Aggregate && !median) continue;
      const std::string name = r.run_name.str();
      Kept& k = kept_[name];
      if (k.median && !median) continue;
      k.median = median;
      k.time = r.GetAdjustedRealTime();
      auto rate = r.counters.find("items_per_second");
      k.rate = rate != r.counters.end() ? static_cast<double>(rate->second) : 0.0;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Time per iteration in the benchmark's own unit.
  double Time(const std::string& prefix) const { return Find(prefix).time; }
  // Items per second.
  double Rate(const std::string& prefix) const { return Find(prefix).rate; }

 private:
  struct Kept {
    bool median = false;
    double time = 0;
    double rate = 0;
  };
  Kept Find(const std::string& prefix) const {
    for (const auto& [name, k] : kept_) {
      if (name.rfind(prefix, 0) == 0) return k;
    }
    return {};
  }
  std::map<std::string, Kept> kept_;
};

}  // namespace velto::bench
