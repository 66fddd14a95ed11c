// Waiting for a condition on the event loop: the loop runs (with a timer
// looking every 50 ms, so a condition that no event changes is still seen)
// until the condition holds or the time is up. The default minute leaves a
// browser or a program that starts slowly on a loaded machine room enough.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/loop.h"

namespace velto::testing {

// True when `cond` held within `ms` milliseconds.
inline bool WaitOnLoop(const std::function<bool()>& cond, std::int64_t ms = 60000) {
  platform::LoopTimer look([] {});
  look.SetInterval(50);
  look.SetEnabled(true);
  return platform::RunNestedUntil(cond, ms);
}

}  // namespace velto::testing
