// The message loop in virtual time: one day of a 100 ms timer (864,000 ticks)
// per iteration, without and with a watched descriptor (which costs a poll
// that does not wait before every jump of the clock), and the round trip of
// a posted message through DoEvents. The goal for the day is well under a
// second of real time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/loop.h"
#include "platform/window.h"
#include "runtime/clock.h"

namespace vp = velto::platform;

namespace {

constexpr std::int64_t kDayMs = 86'400'000;

void RunDay(benchmark::State& state, bool with_descriptor) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) state.SkipWithError("pipe");
  std::int64_t ticks = 0;
  for (auto _ : state) {
    velto::runtime::ScopedVirtualClock clock;
    vp::ResetLoopForTest();
    if (with_descriptor) vp::WatchFd(fds[0], vp::kIoRead, [](int, unsigned) {});
    vp::LoopTimer timer([&] { ++ticks; });
    timer.SetInterval(100);
    timer.SetEnabled(true);
    vp::RunNestedUntil([] { return false; }, kDayMs);
  }
  vp::ResetLoopForTest();
  ::close(fds[0]);
  ::close(fds[1]);
  state.counters["ticks_per_day"] = static_cast<double>(ticks) / static_cast<double>(state.iterations());
  state.counters["ticks_per_s"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
}

void BM_VirtualDayOf100msTimer(benchmark::State& state) { RunDay(state, false); }
void BM_VirtualDayOf100msTimerWithWatchedFd(benchmark::State& state) { RunDay(state, true); }

void BM_PostedMessageThroughDoEvents(benchmark::State& state) {
  vp::ResetLoopForTest();
  std::int64_t seen = 0;
  vp::Hwnd h = vp::CreateWindow("BenchClass", "", [&](vp::Hwnd, std::uint32_t msg, vp::WParam, vp::LParam) -> vp::LResult {
    if (msg == vp::WM_USER) ++seen;
    return 0;
  });
  for (auto _ : state) {
    vp::PostMessage(h, vp::WM_USER);
    vp::DoEvents();
  }
  vp::DestroyWindow(h);
  if (seen != static_cast<std::int64_t>(state.iterations())) state.SkipWithError("messages lost");
}

}  // namespace

BENCHMARK(BM_VirtualDayOf100msTimer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VirtualDayOf100msTimerWithWatchedFd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostedMessageThroughDoEvents);
BENCHMARK_MAIN();
