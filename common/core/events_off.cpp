#include "common/core/events_off.h"

#include <utility>

namespace velto {

namespace {

// Process-wide and set once at start-up, before any wait runs.
EventsOffProvider& Provider() {
  static EventsOffProvider provider;
  return provider;
}

}  // namespace

void SetEventsOffProvider(EventsOffProvider provider) { Provider() = std::move(provider); }

EventsOffScope::EventsOffScope() {
  if (Provider()) held_ = Provider()();
}

}  // namespace velto
