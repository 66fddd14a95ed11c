// A scope in which the program's event handlers stay off while a wait pumps
// the event loop itself (a job runner waiting for its child, a retry pause).
//
// The layer that owns the handlers and their events-off flag (the window
// layer, common/ui/mse.cpp) registers how to hold them off once, when its
// code is part of the program; lower layers open an EventsOffScope and never
// name that layer. Without a registration the scope does nothing: a program
// without the window layer has no handlers to hold off.
#pragma once

#include <functional>
#include <memory>

namespace velto {

// Turns the handlers off and returns a holder whose release restores them.
using EventsOffProvider = std::function<std::shared_ptr<void>()>;

// Registers the provider (replacing an earlier one).
void SetEventsOffProvider(EventsOffProvider provider);

// Holds the program's event handlers off for its lifetime.
class EventsOffScope {
 public:
  EventsOffScope();
  EventsOffScope(const EventsOffScope&) = delete;
  EventsOffScope& operator=(const EventsOffScope&) = delete;

 private:
  std::shared_ptr<void> held_;
};

}  // namespace velto
