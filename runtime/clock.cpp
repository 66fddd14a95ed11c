#include "runtime/clock.h"

#include <cmath>
#include <ctime>

namespace velto::runtime {
namespace {

// Days from 1899-12-30 to 1970-01-01.
constexpr std::int64_t kEpochOffsetDays = 25569;

SystemClock& TheSystemClock() {
  static SystemClock clock;
  return clock;
}

Clock* g_clock = nullptr;

}  // namespace

std::int64_t SystemClock::LocalMicros() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  // tm_gmtoff turns UTC seconds into local seconds. The offset only changes
  // from one second to the next, so it is looked up once per second: a
  // fetch asks for the time at every read, and the time-zone conversion
  // costs far more than the clock.
  thread_local time_t offset_second = -1;
  thread_local long offset = 0;
  if (ts.tv_sec != offset_second) {
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    offset = local.tm_gmtoff;
    offset_second = ts.tv_sec;
  }
  std::int64_t local_secs = static_cast<std::int64_t>(ts.tv_sec) + offset;
  return (local_secs + kEpochOffsetDays * 86400) * kMicrosPerSecond + ts.tv_nsec / 1000;
}

std::int64_t SystemClock::MonoMicros() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * kMicrosPerSecond + ts.tv_nsec / 1000;
}

std::int64_t SystemClock::CoarseMonoMicros() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * kMicrosPerSecond + ts.tv_nsec / 1000;
}

VirtualClock::VirtualClock(double start_date_serial)
    : local_(static_cast<std::int64_t>(std::llround(start_date_serial * static_cast<double>(kMicrosPerDay)))) {}

void VirtualClock::Advance(std::int64_t micros) {
  if (micros < 0) micros = 0;
  local_ += micros;
  mono_ += micros;
}

void VirtualClock::AdvanceSeconds(double seconds) {
  Advance(static_cast<std::int64_t>(std::llround(seconds * kMicrosPerSecond)));
}

Clock& CurrentClock() { return g_clock ? *g_clock : TheSystemClock(); }

void SetClock(Clock* clock) { g_clock = clock; }

VirtualClock* CurrentVirtualClock() { return dynamic_cast<VirtualClock*>(g_clock); }

ScopedVirtualClock::ScopedVirtualClock(double start_date_serial)
    : clock_(start_date_serial), previous_(g_clock) {
  g_clock = &clock_;
}

ScopedVirtualClock::~ScopedVirtualClock() { g_clock = previous_; }

float Timer() {
  std::int64_t local = CurrentClock().LocalMicros();
  std::int64_t in_day = local % kMicrosPerDay;
  if (in_day < 0) in_day += kMicrosPerDay;
  // Timer keeps hundredths of a second, as the language's does.
  return static_cast<float>(static_cast<double>(in_day / 10000) / 100.0);
}

double Now() {
  // Now has whole-second resolution.
  std::int64_t local = CurrentClock().LocalMicros();
  std::int64_t secs = local >= 0 ? local / kMicrosPerSecond : -((-local + kMicrosPerSecond - 1) / kMicrosPerSecond);
  std::int64_t days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
  std::int64_t in_day = secs - days * 86400;
  return static_cast<double>(days) + static_cast<double>(in_day) / 86400.0;
}

std::int64_t MonoMicros() { return CurrentClock().MonoMicros(); }

std::int64_t CoarseMonoMicros() { return CurrentClock().CoarseMonoMicros(); }

double MonoSeconds() { return static_cast<double>(MonoMicros()) / kMicrosPerSecond; }

}  // namespace velto::runtime
