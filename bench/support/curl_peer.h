// The peer the fetch benchmarks compare with: curl fetching the same URLs
// with the same number of parallel connections, timed in the same run, and a
// reporter that keeps each benchmark's items per second for the ratio.
#pragma once

#include <benchmark/benchmark.h>

#include "bench/support/median_reporter.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace velto::bench {

// Adds to a curl configuration the fetch of `url` into the file `output`
// (neither holding a '"' or a backslash).
inline void CurlFetchEntry(std::ostream& config, const std::string& url, const std::string& output) {
  config << "url = \"" << url << "\"\noutput = \"" << output << "\"\n";
}

// Times curl fetching every "url"/"output" pair of `config` with
// `connections` parallel connections; `items` pages per iteration.
// `options`: more of curl's options (" --no-keepalive ...").
inline void TimeCurlParallel(benchmark::State& state, const std::string& config, int connections,
                             int items, const std::string& options = "") {
  const std::string command = "curl --silent --parallel --parallel-immediate --parallel-max " +
                              std::to_string(connections) + options + " --config " + config + " > /dev/null 2>&1";
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("curl is missing or failed (scripts/setup installs it)");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetItemsProcessed(state.iterations() * items);
}

// The median reporter, which also prints a fetch rate beside curl's.
class RateReporter : public MedianReporter {
 public:
  // Prints "pages/s: <label> <rate>, curl <rate>, ratio ..." for the
  // benchmark whose name starts with `ours` beside the curl peer, when both ran.
  void PrintRatioToCurl(const std::string& ours, const std::string& label,
                        const std::string& curl_name = "BM_CurlParallel") const {
    const double velto = Rate(ours), curl = Rate(curl_name);
    if (velto > 0 && curl > 0) {
      std::printf("pages/s: %s %.0f, curl %.0f, ratio velto/curl %.2f\n", label.c_str(), velto, curl,
                  velto / curl);
    }
  }
};

}  // namespace velto::bench
