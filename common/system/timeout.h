// Time-outs: start one of so many seconds, then ask whether it is up, once
// or periodically.
//
// The record keeps the clock values of seconds since midnight (StartTmr,
// EndTmr), and moves both back by one day when the clock passes midnight, so
// holders that read them see the familiar values. Whether a time-out is up is
// decided on the monotonic clock, so a user or NTP stepping the wall clock
// backwards or forwards neither expires nor stalls a running time-out.
#pragma once

#include <cstdint>

#include "common/core/vbtypes.h"

namespace velto {

struct TO_Rec {
  float StartTmr = 0;   // seconds since midnight at the start; negative after a midnight wrap
  float EndTmr = 0;     // StartTmr + length
  VbBool Fired = kFalse;  // the expiry was reported once
  // Monotonic start and end (microseconds); set by TO_Start. A record never
  // started falls back to comparing the clock with EndTmr.
  std::int64_t MonoStart = 0;
  std::int64_t MonoEnd = 0;
  bool MonoSet = false;
};

inline constexpr float kSecondsPerDay = 86400.0f;

// StartTmr = clock, EndTmr = clock + length, Fired = false.
void TO_Start(float length, TO_Rec& rec_OUT);
// True when the time-out is up (strictly past its end); then first_OUT =
// not Fired and Fired becomes true. Otherwise false and first_OUT unchanged.
bool TO_IsUp(TO_Rec& rec_INOUT, bool& first_OUT);
// True exactly once per start.
bool TO_IsUpOnce(TO_Rec& rec_INOUT);
// TO_IsUp; when up, starts the record again with the same length from now,
// still marked as fired.
bool TO_IsUpRestart(TO_Rec& rec_INOUT, bool& first_OUT);
// Returns once `length` seconds have passed; with `with_events` the window
// events are processed on every pass. Under a virtual clock the wait moves
// that clock forward instead of sleeping.
void TO_Wait(float length, VbBool with_events);

}  // namespace velto
