// Wakes the fetcher when its request queue file changes, so that an idle
// fetcher can poll rarely and still take new requests at once.
//
// Two watches on one inotify instance:
// - the file itself, for writes in place or at its end (modify). A watch on
//   a file follows its inode, so writes to the other files of the folder
//   (the result queues the fetcher and the localiser keep appending to)
//   never wake the fetcher;
// - the queue's folder, for the file of the queue's name made anew or
//   replaced by rename (create, moved to). Each time, the file watch is put
//   on the new file before the change is reported, so no write to it after
//   the report is missed. A file missing at start is watched once it is
//   made.
// Events lost to an overflow of the kernel's queue count as a change (and
// the file watch is put in place again).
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
  // watched, when the folder's watch cannot be set up (the caller then keeps
  // polling at its usual pace).
  bool Start(const std::string& native_path, std::function<void()> on_change);
  void Stop();
  bool active() const { return fd_ >= 0; }

 private:
  void Drain();
  // Puts the file watch on the file now named `native_path` (none when
  // there is no such file), dropping the watch of the file it replaced.
  void WatchFile(const std::string& native_path);

  int fd_ = -1;
  int folder_wd_ = -1;
  int file_wd_ = -1;
  std::string folder_;
  std::string name_;
  std::function<void()> on_change_;
};

}  // namespace velto
