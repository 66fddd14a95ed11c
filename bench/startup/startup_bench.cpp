// Start-up time of Velto: wall time from starting velto until it runs (its
// marker window is up and its client is registered) and the page fetcher it
// started answers a ping, beside the floor: starting the fetcher alone until
// it answers. Prints the medians and their ratio.
//
//   bench_startup [rounds]     (default 5)
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/process.h"
#include "tests/integration/velto_harness.h"

namespace {

using velto::testing::VeltoHarness;
using Clock = std::chrono::steady_clock;

// Sends a ping from "T" to the fetcher; true when it answers in time.
bool FetcherAnswers() {
  velto::Q_State().reset();
  velto::Q_State().own_letter = "T";
  const std::string reply = VeltoHarness::Param("T_replies.ini");
  std::string key;
  velto::Q_SendPing(velto::kQLetterFetcher, velto::kQSideFileSize, VeltoHarness::Param("DC_ReqURL.ini"),
                    velto::kQSideFileSize, reply, false, key);
  std::vector<std::int32_t> next;
  return VeltoHarness::WaitFor([&] {
    velto::platform::ProfileClearCache();
    velto::QueueReadOptions options;
    options.chan_filter = "1";
    while (velto::Q_ReadNext(reply, next, velto::kQSideFileSize, options).found) {
    }
    return velto::Q_HasReply(key);
  });
}

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

double FetcherAlone() {
  VeltoHarness h;
  const auto start = Clock::now();
  const std::int32_t pid = velto::platform::StartProcess("C:\\Program Files\\Velto\\velto-pagegrabber.exe", {},
                                                         velto::platform::SW_MINIMIZE);
  const bool ok = VeltoHarness::WaitFor([] { return VeltoHarness::WindowPid("Velto.wwwget") != 0; }) &&
                  FetcherAnswers();
  const double t = Seconds(start);
  velto::platform::TerminateProcess(pid, 5000);
  return ok ? t : -1;
}

double WholeVelto() {
  VeltoHarness h;
  const auto start = Clock::now();
  const pid_t velto = h.Start();
  const bool ok = h.WaitUp() && VeltoHarness::WaitFor([&] { return h.ClientId().starts_with("Hoard"); }) &&
                  FetcherAnswers();
  const double t = Seconds(start);
  ::kill(velto, SIGTERM);
  VeltoHarness::WaitExit(velto);
  return ok ? t : -1;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::vector<double> alone, whole;
  for (int i = 0; i < rounds; ++i) {
    alone.push_back(FetcherAlone());
    whole.push_back(WholeVelto());
  }
  const double a = Median(alone), w = Median(whole);
  std::printf("fetcher alone until it answers:     %.3f s (median of %d)\n", a, rounds);
  std::printf("velto until it and the fetcher run: %.3f s (median of %d)\n", w, rounds);
  if (a > 0 && w > 0) std::printf("ratio velto / fetcher alone:        %.2f\n", w / a);
  return a > 0 && w > 0 ? 0 : 1;
}
