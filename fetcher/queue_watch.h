// Wakes the fetcher when its request queue file changes, so that an idle
// fetcher can poll rarely and still take new requests at once.
//
// The watch is on the queue's folder (the file is replaced by rename, so a
// watch on the file itself would end with its first rewrite) and reports
// changes to the file of the queue's name only. Every way the profile calls
// change a file is seen: a write in place or at the end (modify), a
// replacement (moved to), a new file (create). Events lost to an overflow of
// the kernel's queue count as a change.
#pragma once

#include <functional>
#include <string>

namespace velto {

class QueueWatch {
 public:
  QueueWatch() = default;
  ~QueueWatch();
  QueueWatch(const QueueWatch&) = delete;
  QueueWatch& operator=(const QueueWatch&) = delete;

  // Starts watching the file at `native_path` (a path of this system); the
  // loop calls `on_change` after each batch of changes. False, with nothing
  // watched, when the watch cannot be set up (the caller then keeps polling
  // at its usual pace).
  bool Start(const std::string& native_path, std::function<void()> on_change);
  void Stop();
  bool active() const { return fd_ >= 0; }

 private:
  void Drain();

  int fd_ = -1;
  std::string name_;
  std::function<void()> on_change_;
};

}  // namespace velto
