#include "runtime/folder_names.h"

#include <dirent.h>
#include <climits>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "runtime/change_notices.h"
#include "runtime/text.h"

namespace velto::runtime {
namespace {

// Folders indexed at once. A set's pages lie in one folder per host, and a
// list is filled by looking up a name in each page's folder in turn: the
// indexes must cover the hosts of a large set, or every lookup evicts the
// folder the next one needs and lists it again. Each costs one inotify
// watch and the names of its folder.
constexpr std::size_t kMaxFolders = 256;
// Without change notices, folders with fewer entries than this are not worth
// an index: listing them again costs about what the status check of the
// index would. A watched folder is always kept: a name looked up there again
// (a queue file that is not there yet, asked for several times a second)
// then costs no listing and no status check until the folder changes.
constexpr std::size_t kMinEntriesToIndexUnwatched = 64;

struct Folder {
  int wd = -1;          // the notice watch, or -1 (then `stamp` decides)
  // As listed. With a watch, only its identity (dev, ino) is looked at.
  FolderStamp stamp;
  // Folded name -> the on-disk names that fold to it (almost always one).
  std::unordered_map<std::string, std::vector<std::string>> names;
  std::uint64_t last_use = 0;

  void Add(const std::string& name) {
    auto& list = names[LCase(name)];
    for (const auto& n : list) {
      if (n == name) return;
    }
    list.push_back(name);
  }
  // The entry spelt `name` when it is there, else another spelling of it,
  // else "".
  std::string Match(const std::string& folded, std::string_view name) const {
    auto hit = names.find(folded);
    if (hit == names.end() || hit->second.empty()) return {};
    for (const auto& n : hit->second) {
      if (n == name) return n;
    }
    return hit->second.front();
  }
  void Remove(const std::string& name) {
    auto it = names.find(LCase(name));
    if (it == names.end()) return;
    auto& list = it->second;
    for (auto n = list.begin(); n != list.end(); ++n) {
      if (*n == name) {
        list.erase(n);
        break;
      }
    }
    if (list.empty()) names.erase(it);
  }
};

struct Indexes {
  std::mutex mu;
  // The inotify instance, looked at together with the mount table; not open
  // when not available.
  NoticeSet notices;
  bool tried = false;
  std::unordered_map<std::string, Folder> folders;
  std::unordered_map<int, std::string> by_watch;
  std::uint64_t use_counter = 0;
  // The turn count read before the last look (runtime/change_notices.h).
  std::uint64_t looked_at = 0;
};

Indexes& TheIndexes() {
  static Indexes* indexes = new Indexes();  // never destroyed: used from exit handlers too
  return *indexes;
}

std::atomic<std::size_t> g_listings{0};

// In a child made by fork, the notices are its parent's: the descriptors
// are shared with the parent, whose notices (and mount table mark) the child
// must not take, nor remove its watches. The child closes its copies (the
// parent keeps its own), drops every index it inherited and opens notices of
// its own when it next needs them. Caller holds mu.
void LeaveParentsNotices(Indexes& ix) {
  if (!ix.notices.inherited()) return;
  ix.notices.Close();
  ix.folders.clear();
  ix.by_watch.clear();
  ix.tried = false;
}

// The event loop's poll of the notices (runtime/change_notices.h): a quiet
// poll counts as a look for the turn that follows it.
std::size_t AddPollFds(std::vector<pollfd>& fds);
void TakePoll(const pollfd* fds, std::size_t n, std::uint64_t turn);
void DrainNotices(Indexes& ix);
void TakeLooked(Indexes& ix, const NoticeLook& look);

// The notice descriptor made when first needed (caller holds mu).
void OpenNotices(Indexes& ix) {
  LeaveParentsNotices(ix);
  if (ix.tried) return;
  ix.tried = true;
  // Without the mount table (or a fork count) a file system mounted over an
  // indexed folder would go unseen: then folders are indexed by their status
  // only.
  if (ix.notices.Open()) AddNoticePollSource(NoticePollSource{AddPollFds, TakePoll});
}

std::size_t AddPollFds(std::vector<pollfd>& fds) {
  Indexes& ix = TheIndexes();
  std::lock_guard<std::mutex> g(ix.mu);
  LeaveParentsNotices(ix);
  return ix.notices.AddPollFds(fds);
}

void TakePoll(const pollfd* fds, std::size_t n, std::uint64_t turn) {
  Indexes& ix = TheIndexes();
  std::lock_guard<std::mutex> g(ix.mu);
  if (n == 0) return;
  // The poll was this turn's look: the notices it found are read at once,
  // without a look of their own, and a quiet poll leaves nothing to take.
  LeaveParentsNotices(ix);
  if (!ix.notices.is_open()) return;
  const NoticeLook look = ix.notices.PolledLook(fds, n);
  ix.looked_at = turn;
  TakeLooked(ix, look);
}

void DropFolder(Indexes& ix, std::unordered_map<std::string, Folder>::iterator it, bool remove_watch) {
  if (it->second.wd >= 0) {
    if (remove_watch && ix.notices.is_open()) inotify_rm_watch(ix.notices.notify_fd(), it->second.wd);
    ix.by_watch.erase(it->second.wd);
  }
  ix.folders.erase(it);
}

void DropAll(Indexes& ix) {
  while (!ix.folders.empty()) DropFolder(ix, ix.folders.begin(), true);
}

// Applies every change notice waiting (caller holds mu). A file system
// mounted or unmounted anywhere may have hidden an indexed folder, or one
// above it, without a notice: every index goes.
void DrainNotices(Indexes& ix) {
  if (!ix.notices.is_open()) return;
  // Read before the look: a turn begun meanwhile looks again.
  ix.looked_at = NoticeTurnCount();
  TakeLooked(ix, ix.notices.Look());
}

// Applies what one look found: the notices it found waiting are read to
// the end (caller holds mu).
void TakeLooked(Indexes& ix, const NoticeLook& look) {
  if (look.mounts_changed) DropAll(ix);
  if (!look.events) return;
  ix.notices.ReadQueued([&](const inotify_event& ev) {
    if (ev.mask & IN_Q_OVERFLOW) {
      // Notices were lost: nothing indexed can be trusted.
      DropAll(ix);
      return;
    }
    auto w = ix.by_watch.find(ev.wd);
    if (w == ix.by_watch.end()) return;
    auto f = ix.folders.find(w->second);
    if (f == ix.folders.end()) return;
    if (ev.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
      DropFolder(ix, f, (ev.mask & IN_IGNORED) == 0);
      return;
    }
    if (ev.len == 0) return;
    const std::string name(ev.name);
    if (ev.mask & (IN_CREATE | IN_MOVED_TO)) f->second.Add(name);
    if (ev.mask & (IN_DELETE | IN_MOVED_FROM)) f->second.Remove(name);
  });
}

// Lists `dir`; the names go to `folder` (when given) and the match for
// `folded` is returned.
std::string ListFolder(const std::string& dir, const std::string& folded, Folder* folder,
                       std::size_t& entries_OUT) {
  ++g_listings;
  entries_OUT = 0;
  std::string found;
  DIR* d = opendir(dir.c_str());
  if (!d) return {};
  while (dirent* e = readdir(d)) {
    const std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    ++entries_OUT;
    if (folder) folder->Add(e->d_name);
    if (found.empty() && TextEquals(n, folded)) {
      found = e->d_name;
      if (!folder) break;
    }
  }
  closedir(d);
  return found;
}

// True when the watched folder's path no longer names the folder that was
// listed. A folder deleted while something still holds it (an open file in
// it, an open listing) gets its "deleted" notice only once that lets go, and
// the same path made again meanwhile is a new folder that the old watch
// hears nothing of. One status call; asked only before an index answers
// "no entry of that name", the one answer that would hide a file made there.
bool ReplacedSinceListed(const Folder& folder, const std::string& dir) {
  const auto now = StampOf(dir);
  return !now || now->dev != folder.stamp.dev || now->ino != folder.stamp.ino;
}

void EvictOldest(Indexes& ix) {
  auto oldest = ix.folders.begin();
  for (auto it = ix.folders.begin(); it != ix.folders.end(); ++it) {
    if (it->second.last_use < oldest->second.last_use) oldest = it;
  }
  if (oldest != ix.folders.end()) DropFolder(ix, oldest, true);
}

}  // namespace

std::optional<FolderStamp> StampOf(const std::string& dir, struct stat* st_OUT) {
  struct stat st{};
  if (stat(dir.c_str(), &st) != 0) return std::nullopt;
  FolderStamp s;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  s.ctime_ns = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
  if (st_OUT != nullptr) *st_OUT = st;
  return s;
}

std::string FindFoldedName(const std::string& dir, const std::string& name) {
  Indexes& ix = TheIndexes();
  const std::string folded = LCase(name);
  std::lock_guard<std::mutex> g(ix.mu);
  OpenNotices(ix);
  DrainNotices(ix);

  auto it = ix.folders.find(dir);
  if (it != ix.folders.end() && it->second.wd < 0) {
    // Without notices the index holds only while the folder is unchanged.
    auto now = StampOf(dir);
    if (!now || !(*now == it->second.stamp)) {
      DropFolder(ix, it, false);
      it = ix.folders.end();
    }
  }
  if (it != ix.folders.end()) {
    it->second.last_use = ++ix.use_counter;
    std::string found = it->second.Match(folded, name);
    if (!found.empty() || it->second.wd < 0 || !ReplacedSinceListed(it->second, dir)) return found;
    DropFolder(ix, it, true);
  }

  // Not indexed: watch first, then list, so that no change between the two
  // is missed (a notice for a name the listing already has changes nothing).
  Folder folder;
  if (ix.notices.is_open()) {
    folder.wd = inotify_add_watch(ix.notices.notify_fd(), dir.c_str(),
                                  IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                      IN_MOVE_SELF | IN_ONLYDIR);
  }
  {
    auto stamp = StampOf(dir);
    if (!stamp) {
      if (folder.wd >= 0 && !ix.by_watch.contains(folder.wd)) inotify_rm_watch(ix.notices.notify_fd(), folder.wd);
      return {};
    }
    folder.stamp = *stamp;
  }
  std::size_t entries = 0;
  std::string found = ListFolder(dir, folded, &folder, entries);
  if (folder.wd < 0 && entries < kMinEntriesToIndexUnwatched) return found;
  // Another index may already watch the same folder under another spelling
  // of its path: the kernel gives the same watch back then.
  if (folder.wd >= 0) {
    auto same = ix.by_watch.find(folder.wd);
    if (same != ix.by_watch.end()) {
      auto other = ix.folders.find(same->second);
      if (other != ix.folders.end()) DropFolder(ix, other, false);
    }
  }
  if (ix.folders.size() >= kMaxFolders) EvictOldest(ix);
  folder.last_use = ++ix.use_counter;
  if (folder.wd >= 0) ix.by_watch[folder.wd] = dir;
  ix.folders.emplace(dir, std::move(folder));
  return found;
}

std::optional<std::string> IndexedName(const std::string& dir, std::string_view name, bool once_per_turn) {
  Indexes& ix = TheIndexes();
  std::lock_guard<std::mutex> g(ix.mu);
  LeaveParentsNotices(ix);
  if (!ix.notices.is_open()) return std::nullopt;
  // A folder not indexed under notices leaves the answer to the disk: no
  // call is made for it here.
  auto it = ix.folders.find(dir);
  if (it == ix.folders.end() || it->second.wd < 0) return std::nullopt;
  // The notices waiting may change the index, or drop it.
  if (!once_per_turn || !NoticeLookedThisTurn(ix.looked_at)) DrainNotices(ix);
  it = ix.folders.find(dir);
  if (it == ix.folders.end() || it->second.wd < 0) return std::nullopt;
  it->second.last_use = ++ix.use_counter;
  std::string found = it->second.Match(LCase(name), name);
  if (found.empty() && ReplacedSinceListed(it->second, dir)) {
    DropFolder(ix, it, true);
    return std::nullopt;
  }
  return found;
}

std::size_t FolderListingsMade() { return g_listings.load(); }

void ClearFolderIndexes() {
  Indexes& ix = TheIndexes();
  std::lock_guard<std::mutex> g(ix.mu);
  LeaveParentsNotices(ix);
  DropAll(ix);
}

}  // namespace velto::runtime
