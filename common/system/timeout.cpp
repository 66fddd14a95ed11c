#include "common/system/timeout.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/loop.h"
#include "runtime/change_notices.h"
#include "runtime/clock.h"

namespace velto {

namespace {

std::int64_t LengthMicros(float length) {
  return static_cast<std::int64_t>(std::llround(static_cast<double>(length) * runtime::kMicrosPerSecond));
}

// The midnight rule on the stored clock values: a clock below the start
// means the day changed, so both values move back by one day and keep the
// length.
void ApplyMidnightWrap(TO_Rec& rec) {
  if (runtime::Timer() < rec.StartTmr) {
    const float length = rec.EndTmr - rec.StartTmr;
    rec.StartTmr -= kSecondsPerDay;
    rec.EndTmr = rec.StartTmr + length;
  }
}

// Longest single pause of a wait, so events and the clock are looked at often.
constexpr std::int64_t kWaitSliceMicros = 1000;

}  // namespace

void TO_Start(float length, TO_Rec& rec_OUT) {
  const float now = runtime::Timer();
  rec_OUT.StartTmr = now;
  rec_OUT.EndTmr = now + length;
  rec_OUT.Fired = kFalse;
  rec_OUT.MonoStart = runtime::MonoMicros();
  rec_OUT.MonoEnd = rec_OUT.MonoStart + LengthMicros(length);
  rec_OUT.MonoSet = true;
}

bool TO_IsUp(TO_Rec& rec_INOUT, bool& first_OUT) {
  // 1. A record set before midnight moves its end past midnight.
  ApplyMidnightWrap(rec_INOUT);
  // 2. Up when the monotonic end (or the clock's end) has passed.
  const bool up = rec_INOUT.MonoSet ? runtime::MonoMicros() > rec_INOUT.MonoEnd
                                    : runtime::Timer() > rec_INOUT.EndTmr;
  if (!up) return false;
  // 3. Note whether this is the first time it was seen up.
  first_OUT = rec_INOUT.Fired == kFalse;
  rec_INOUT.Fired = kTrue;
  return true;
}

bool TO_IsUpOnce(TO_Rec& rec_INOUT) {
  if (rec_INOUT.Fired != kFalse) return false;
  bool first = false;
  return TO_IsUp(rec_INOUT, first);
}

bool TO_IsUpRestart(TO_Rec& rec_INOUT, bool& first_OUT) {
  if (!TO_IsUp(rec_INOUT, first_OUT)) return false;
  const float length = rec_INOUT.EndTmr - rec_INOUT.StartTmr;
  const std::int64_t mono_length = rec_INOUT.MonoSet ? rec_INOUT.MonoEnd - rec_INOUT.MonoStart
                                                     : LengthMicros(length);
  TO_Start(length, rec_INOUT);
  rec_INOUT.MonoEnd = rec_INOUT.MonoStart + mono_length;
  rec_INOUT.Fired = kTrue;
  return true;
}

void TO_Wait(float length, VbBool with_events) {
  TO_Rec rec;
  TO_Start(length, rec);
  bool first = false;
  while (!TO_IsUp(rec, first)) {
    if (with_events != kFalse) platform::DoEvents();
    const std::int64_t remaining = std::max<std::int64_t>(rec.MonoEnd - runtime::MonoMicros(), 0) + 1;
    const std::int64_t slice = std::min(remaining, kWaitSliceMicros);
    if (runtime::VirtualClock* vc = runtime::CurrentVirtualClock()) {
      vc->Advance(slice);
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(slice));
    }
  }
  // Other programs went on meanwhile: what they changed is looked at anew,
  // even inside the turn of the event loop this wait runs in.
  runtime::NoticeTurn::Renew();
}

}  // namespace velto
