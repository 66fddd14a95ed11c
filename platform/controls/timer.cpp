/*
 * Raises a periodic event through a LoopTimer that is made only when first needed. SetInterval and
 * EnabledChanged both end in Sync, which works out from the loaded state, Enabled and the interval
 * whether to run, and brings the loop timer in line. OnUnload only stops it.
 */
#include "platform/controls/timer.h"

#include <memory>
#include <string>
#include <string_view>

#include "platform/forms/errors.h"
#include "platform/forms/form.h"
#include "platform/property_table.h"
#include "platform/forms_internal.h"
#include "runtime/vb_error.h"

namespace velto::platform {

using runtime::Raise;
using namespace forms_detail;

Timer::Timer() { InitSize(420, 420); }

// timer_ is left out, so the copy has no loop timer until its own Sync makes one.
Timer::Timer(const Timer& other)
    : Control(other), TimerEvent(other.TimerEvent), interval_(other.interval_) {}

Timer::~Timer() = default;

unsigned Timer::Caps() const { return kCapEnabled; }

void Timer::SetInterval(std::int32_t ms) {
  if (ms < 0 || ms > 65535) Raise(kErrInvalidPropertyValue);
  interval_ = ms;
  if (timer_) timer_->SetInterval(ms);  // restarts the count
  Sync();
}

void Timer::Sync() {
  bool run = IsLoaded() && Parent().IsLoaded() && Enabled() && interval_ > 0;
  if (!run) {
    if (timer_) timer_->SetEnabled(false);
    return;
  }
  if (!timer_) {
    timer_ = std::make_unique<LoopTimer>([this] {
      // Form or control may have gone since the timer was armed, so the tick checks again.
      if (!IsLoaded() || !Parent().IsLoaded()) return;
      TimerEvent.Fire(Index());
    });
    timer_->SetInterval(interval_);
  }
  // Skipped when equal: setting the interval restarts the count, and Sync also runs for changes of
  // Enabled.
  if (timer_->Interval() != interval_) timer_->SetInterval(interval_);
  timer_->SetEnabled(true);
}

void Timer::OnUnload() {
  if (timer_) timer_->SetEnabled(false);
}

// ---- Properties by name ----------------------------------------------------------

namespace {

const Property<Timer> kProperties[] = {
    {"interval", 0, Getter<&Timer::Interval>, Setter<&Timer::SetInterval>},
};

}  // namespace

bool Timer::GetProp(std::string_view n, PropArgs args, Value& out) const {
  return ReadProperty(kProperties, *this, n, args, out) || Control::GetProp(n, args, out);
}

bool Timer::SetProp(std::string_view n, PropArgs args, const Value& v) {
  return WriteProperty(kProperties, *this, n, args, v) || Control::SetProp(n, args, v);
}

}  // namespace velto::platform
