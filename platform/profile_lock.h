// The folder locks behind every INI file call: one lock per folder, taken
// with flock on the folder itself, shared for a read and exclusive for a
// write, so one lock covers every INI file of a folder (a queue and its side
// files) and leaves no lock files behind. Internal to the profile calls
// (platform/profile.h; ProfileLock is the public hold).
//
// - A thread's holds nest: taking a folder it holds already goes through
//   without waiting. Other threads of this process wait like other
//   processes do; a lock is released by the thread that took it.
// - Each time the lock is taken anew its epoch changes, so a cached file
//   seen during one hold is known to be unchanged for the rest of it
//   (platform/profile_cache.h, platform/profile_watch.h).
// - A folder's descriptor is kept open between holds (a few folders, the
//   least recently used closed first) while the change watch can tell that
//   the path still names the folder it was opened on; a child made by fork
//   never uses its parent's.
// - A folder that does not exist or cannot be locked gives no hold (null).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace velto::platform {

// The lock of one folder as this process holds it: the flock on the folder
// itself, taken when the first holder arrives and dropped when the last
// leaves. `epoch` changes every time the lock is taken anew, so a cached file
// seen during one hold is known to be unchanged for the rest of that hold.
// The folder's descriptor stays open between holds while the change watch
// can tell that the path still names the folder it was opened on (`stamp`,
// WatchFolderStamp): the next hold then locks it without opening it again.
struct FolderLock {
  std::recursive_mutex mutex;
  int fd = -1;
  int depth = 0;
  bool exclusive = false;
  std::uint64_t epoch = 0;
  // The watch's count of the folder read before `fd` was opened (0: the
  // descriptor is not kept), and the fork generation that opened it.
  std::uint64_t stamp = 0;
  std::uint64_t generation = 0;
};

// Takes the lock of `folder` (a native path) for this thread, exclusive or
// shared; null when the folder cannot be locked.
FolderLock* AcquireFolder(std::string_view folder, bool exclusive);
// Lets go of one hold taken by AcquireFolder.
void ReleaseFolder(FolderLock* f);

// True when this thread holds the lock of `folder` now; `epoch_OUT` is then
// that hold's epoch. No system call is made.
bool HeldByThisThread(const std::string& folder, std::uint64_t& epoch_OUT);

// A hold of a folder's lock for a scope (get() null when it could not be had).
class FolderHold {
 public:
  FolderHold(std::string_view folder, bool exclusive) : f_(AcquireFolder(folder, exclusive)) {}
  ~FolderHold() {
    if (f_) ReleaseFolder(f_);
  }
  FolderHold(const FolderHold&) = delete;
  FolderHold& operator=(const FolderHold&) = delete;
  FolderLock* get() const { return f_; }

 private:
  FolderLock* f_;
};

}  // namespace velto::platform
