#include "platform/profile_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/profile_watch.h"
#include "runtime/change_notices.h"

namespace velto::platform {
namespace {

std::atomic<std::uint64_t> g_next_epoch{1};

std::mutex g_registry_mutex;
std::unordered_map<std::string, std::unique_ptr<FolderLock>>& Registry() {
  static std::unordered_map<std::string, std::unique_ptr<FolderLock>> registry;
  return registry;
}

bool FlockRetry(int fd, int op) {
  while (flock(fd, op) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// The folders whose lock this thread holds now, with the epoch of each hold.
struct HeldFolder {
  const std::string* folder;
  FolderLock* lock;
};
thread_local std::vector<HeldFolder> t_held;

// Folder descriptors kept open between holds, at most this many: the least
// recently used one is closed to make room.
constexpr std::size_t kMaxKeptFolders = 16;
// The folders whose descriptor is kept, least recently used first; guarded
// by g_registry_mutex (taken after a folder's own mutex, never before one
// but with try_lock).
std::vector<FolderLock*>& KeptFolders() {
  static std::vector<FolderLock*> kept;
  return kept;
}

// Closes the folder's descriptor (unlocked by the caller, or inherited from
// the parent of a fork: closing the child's copy leaves the parent's lock
// alone) and keeps it no longer. Called with the folder's mutex held.
void DropKept(FolderLock* f) {
  if (f->fd >= 0) close(f->fd);
  f->fd = -1;
  if (f->stamp == 0) return;
  f->stamp = 0;
  std::lock_guard<std::mutex> g(g_registry_mutex);
  std::erase(KeptFolders(), f);
}

// Locks the folder through the descriptor kept from an earlier hold, when
// the path still names the folder it was opened on; false (nothing kept or
// locked any more) otherwise. The look at the change watch this needs is the
// one the hold makes anyway: it counts as the hold's first look.
bool LockKept(FolderLock* f, const std::string& folder, int op) {
  if (f->fd < 0) return false;
  if (f->generation != runtime::ForkGeneration()) {
    DropKept(f);  // the parent's descriptor
    return false;
  }
  if (!FlockRetry(f->fd, op)) {
    DropKept(f);
    return false;
  }
  f->epoch = g_next_epoch++;
  if (WatchFolderUnchanged(folder, f->stamp, f->epoch)) return true;
  // The path names another folder now (removed and made again, renamed
  // over, mounted over), or the watch cannot tell: the old one is let go.
  FlockRetry(f->fd, LOCK_UN);
  DropKept(f);
  return false;
}

// Opens and locks the folder; the watch's count is read before the open,
// so the descriptor may be kept when the hold ends.
bool LockFresh(FolderLock* f, const std::string& folder, int op) {
  const std::uint64_t stamp = WatchFolderStamp(folder);
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || !FlockRetry(fd, op)) {
    if (fd >= 0) close(fd);
    return false;
  }
  f->fd = fd;
  f->stamp = stamp;
  f->generation = runtime::ForkGeneration();
  f->epoch = g_next_epoch++;
  return true;
}

// After a hold of `f` ended keeping its descriptor: it becomes the most
// recently used, and when more than kMaxKeptFolders are kept, the least
// recently used other one is closed (one whose lock is held or being taken
// is passed over). Called with the folder's mutex held.
void NoteKept(FolderLock* f) {
  FolderLock* dropped = nullptr;
  {
    std::lock_guard<std::mutex> g(g_registry_mutex);
    std::vector<FolderLock*>& kept = KeptFolders();
    if (!kept.empty() && kept.back() == f) return;
    std::erase(kept, f);
    kept.push_back(f);
    if (kept.size() <= kMaxKeptFolders) return;
    for (auto it = kept.begin(); it + 1 != kept.end(); ++it) {
      FolderLock* other = *it;
      if (!other->mutex.try_lock()) continue;
      if (other->depth == 0) {
        kept.erase(it);
        dropped = other;
        break;
      }
      other->mutex.unlock();
    }
  }
  if (!dropped) return;
  // Out of the list already: closed without the registry's lock.
  if (dropped->fd >= 0) close(dropped->fd);
  dropped->fd = -1;
  dropped->stamp = 0;
  dropped->mutex.unlock();
}

}  // namespace

FolderLock* AcquireFolder(std::string_view folder, bool exclusive) {
  // A folder this thread holds already (every write and read inside a
  // ProfileLock takes its folder again): one more hold, found among the
  // thread's own holds without the registry's mutex and lookup. Its mutex is
  // this thread's, so taking it again does not wait.
  for (const HeldFolder& h : t_held) {
    if (*h.folder != folder) continue;
    if (exclusive && !h.lock->exclusive) break;  // turned exclusive below
    h.lock->mutex.lock();
    ++h.lock->depth;
    return h.lock;
  }
  // The folder this thread took last is found again without the registry:
  // its entries are never removed, so a lock and its name stay where they
  // are, and a name never changes.
  struct LastTaken {
    const std::string* name = nullptr;
    FolderLock* lock = nullptr;
  };
  thread_local LastTaken last;
  FolderLock* f;
  const std::string* name = nullptr;
  if (last.name && *last.name == folder) {
    f = last.lock;
    name = last.name;
  } else {
    std::lock_guard<std::mutex> g(g_registry_mutex);
    // The name is looked up through the thread's own buffer: no string is
    // made for a folder the registry knows already.
    thread_local std::string key;
    key.assign(folder);
    auto it = Registry().try_emplace(key).first;
    if (!it->second) it->second = std::make_unique<FolderLock>();
    f = it->second.get();
    name = &it->first;
    last = LastTaken{name, f};
  }
  f->mutex.lock();
  if (f->depth == 0) {
    const int op = exclusive ? LOCK_EX : LOCK_SH;
    if (!LockKept(f, *name, op) && !LockFresh(f, *name, op)) {
      f->mutex.unlock();
      return nullptr;
    }
    f->exclusive = exclusive;
  } else if (exclusive && !f->exclusive) {
    // Not reached by this file's own calls (a read never writes), but a
    // shared hold turned exclusive lets others in between: a new epoch.
    if (!FlockRetry(f->fd, LOCK_EX)) {
      f->mutex.unlock();
      return nullptr;
    }
    f->exclusive = true;
    f->epoch = g_next_epoch++;
  }
  if (++f->depth == 1) t_held.push_back(HeldFolder{name, f});
  return f;
}

void ReleaseFolder(FolderLock* f) {
  if (--f->depth == 0) {
    for (const HeldFolder& h : t_held) {
      if (h.lock == f) WatchHoldEnds(*h.folder);
    }
    std::erase_if(t_held, [f](const HeldFolder& h) { return h.lock == f; });
    FlockRetry(f->fd, LOCK_UN);
    f->exclusive = false;
    // Kept for the next hold when the watch counts the folder's path (the
    // next hold checks the count before it trusts the descriptor).
    if (f->stamp == 0) {
      DropKept(f);
    } else {
      NoteKept(f);
    }
  }
  f->mutex.unlock();
}

bool HeldByThisThread(const std::string& folder, std::uint64_t& epoch_OUT) {
  std::lock_guard<std::mutex> g(g_registry_mutex);
  auto it = Registry().find(folder);
  if (it == Registry().end()) return false;
  FolderLock* f = it->second.get();
  if (!f->mutex.try_lock()) return false;  // another thread holds it
  const bool mine = f->depth > 0;
  epoch_OUT = f->epoch;
  f->mutex.unlock();
  return mine;
}

std::uint64_t LatestHoldEpoch() { return g_next_epoch.load() - 1; }

std::uint64_t ThreadHoldEpoch(std::string_view native_folder) {
  for (const HeldFolder& h : t_held) {
    if (*h.folder == native_folder) return h.lock->epoch;
  }
  return 0;
}

}  // namespace velto::platform
