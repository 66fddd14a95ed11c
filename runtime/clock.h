// The clock behind Timer, Now and every time-out. Wall time (local, as the
// user sees it) and monotonic time come from one replaceable source, so tests
// can run timer-driven code in virtual time and step the wall clock across
// midnight or backwards without touching monotonic measurements.
#pragma once

#include <cstdint>

namespace velto::runtime {

inline constexpr std::int64_t kMicrosPerSecond = 1'000'000;
inline constexpr std::int64_t kMicrosPerDay = 86'400 * kMicrosPerSecond;

class Clock {
 public:
  virtual ~Clock() = default;
  // Local wall time in microseconds since 1899-12-30 00:00 (the Date epoch).
  virtual std::int64_t LocalMicros() = 0;
  // Monotonic time in microseconds from an arbitrary origin; never goes back.
  virtual std::int64_t MonoMicros() = 0;
  // Monotonic time on the same origin, allowed to lag MonoMicros by up to
  // the scheduler's tick (a few ms) for a cheaper read: for a check made at
  // every step of a loop whether a long interval is up.
  virtual std::int64_t CoarseMonoMicros() { return MonoMicros(); }
};

// The system clock: local time of the process's time zone, CLOCK_MONOTONIC.
class SystemClock final : public Clock {
 public:
  std::int64_t LocalMicros() override;
  std::int64_t MonoMicros() override;
  // CLOCK_MONOTONIC_COARSE: no hardware counter read.
  std::int64_t CoarseMonoMicros() override;
};

// A clock that moves only when told. Advance moves wall and monotonic time
// together; StepWall changes only the wall time (a user or NTP adjusting it).
class VirtualClock final : public Clock {
 public:
  // Starts at the given local date serial (days since 1899-12-30), monotonic 0.
  explicit VirtualClock(double start_date_serial = 45658.0 /* 2025-01-01 */);
  std::int64_t LocalMicros() override { return local_; }
  std::int64_t MonoMicros() override { return mono_; }
  void Advance(std::int64_t micros);
  void AdvanceSeconds(double seconds);
  void StepWall(std::int64_t micros) { local_ += micros; }
  void SetLocalMicros(std::int64_t micros) { local_ = micros; }

 private:
  std::int64_t local_;
  std::int64_t mono_ = 0;
};

// The current clock (the system clock unless a test installed another).
Clock& CurrentClock();
// Installs `clock` (not owned); nullptr restores the system clock.
void SetClock(Clock* clock);
// The installed clock when it is a VirtualClock, else nullptr.
VirtualClock* CurrentVirtualClock();

// RAII installation of a virtual clock for a test.
class ScopedVirtualClock {
 public:
  explicit ScopedVirtualClock(double start_date_serial = 45658.0);
  ~ScopedVirtualClock();
  ScopedVirtualClock(const ScopedVirtualClock&) = delete;
  ScopedVirtualClock& operator=(const ScopedVirtualClock&) = delete;
  VirtualClock& clock() { return clock_; }

 private:
  VirtualClock clock_;
  Clock* previous_;
};

// Seconds since local midnight, as the language's Timer gives them.
float Timer();
// The local date and time as a date serial (days since 1899-12-30).
double Now();
// Monotonic time.
std::int64_t MonoMicros();
std::int64_t CoarseMonoMicros();
double MonoSeconds();

}  // namespace velto::runtime
