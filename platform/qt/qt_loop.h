// The message loop's one blocking wait under Qt. The loop (platform/loop.h)
// stays the only loop: its wait for descriptors and the next timer becomes a
// wait in Qt's event dispatcher, with a socket notifier for each watched
// descriptor (and the loop's own wake-up descriptors) and a single-shot timer
// for the time-out, so the display's events, sockets, posted messages and
// timers are all served by the one thread, without polling.
//
// After the wait, a poll that does not block fills the readiness flags, so
// the loop sees exactly what the headless wait would have reported. Each
// loop pass first processes the display's pending events (Dispatch), and
// a hook runs before every wait (the forms backend brings its windows up to
// date with the model there). Nested loops (modal forms, DoEvents inside a
// timer tick) nest the same way: each level waits in Qt again.
#pragma once

#include <poll.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/loop.h"

class QSocketNotifier;

namespace velto::platform::qt {

class QtLoopBackend : public LoopBackend {
 public:
  QtLoopBackend();
  ~QtLoopBackend() override;
  int Wait(std::vector<pollfd>& fds, int timeout_ms) override;
  void Dispatch() override;
  // Runs before each wait and after each Dispatch.
  void SetBeforeWait(std::function<void()> hook) { before_wait_ = std::move(hook); }

 private:
  struct Notifiers {
    std::unique_ptr<QSocketNotifier> read;
    std::unique_ptr<QSocketNotifier> write;
  };
  // Makes the notifiers match `fds` (new ones made, stale ones dropped).
  void SyncNotifiers(const std::vector<pollfd>& fds);
  void SetNotifiersEnabled(bool enabled);
  std::map<int, Notifiers> notifiers_;
  std::function<void()> before_wait_;
  bool woken_ = false;
};

}  // namespace velto::platform::qt
