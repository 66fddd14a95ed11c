#include "platform/profile_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/change_notices.h"
#include "runtime/paths.h"
#include "runtime/text.h"

namespace velto::platform {
namespace {

// What a folder above a file reports: entries made, removed or renamed,
// rights changed, and the folder itself going. The file's own folder reports
// changes of its entries' contents as well; folders above (/tmp is one) are
// spared those, which other programs' files would bring all the time.
constexpr std::uint32_t kPathMask =
    IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr std::uint32_t kFolderMask = kPathMask | IN_MODIFY | IN_CLOSE_WRITE;
// Beyond these many files or folders nothing new is watched (or remembered):
// the cache holds few files, and the folders of a path are few.
constexpr std::size_t kMaxFiles = 256;
// Events that may change which file a name stands for.
constexpr std::uint32_t kRebindMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                      IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT | IN_Q_OVERFLOW;
constexpr std::size_t kMaxFolders = 2048;

// One folder on the path of a file, and the name the path takes in it.
struct Dep {
  int wd = -1;
  std::string name;
};

struct FileRec {
  std::string folder;
  std::vector<Dep> deps;
  // The folder hold in which the copy was last confirmed (0: none).
  std::uint64_t confirmed_epoch = 0;
  // Watch::folders_gone when `deps` were made.
  std::uint64_t deps_made = 0;
  // Touched since its watches were put in place (or never watched).
  bool dirty = true;
  std::uint64_t ticket = 0;
  std::shared_ptr<const IniDocument> doc;
  std::shared_ptr<const std::string> text;
  mode_t mode = 0;
  bool exists = false;
  // The copy is the file as it stood while this process held the folder's
  // lock, when no writer could be inside a change of several steps: set when
  // a hold ends, cleared whenever the copy is replaced.
  bool settled = false;
  // This process wrote the file during its hold of the folder's lock and
  // left the events of that write queued: until the hold ends, every event
  // naming the file in its folder is its own, and changes no copy.
  bool own_events_queued = false;
  // Listed in Watch::at_hold_end (a copy not yet settled, or own events left
  // queued), so that a hold's end looks at these records only.
  bool at_hold_end = false;
  // Watch::rebinds as it stood after the last event that may have bound the
  // file's name, or a folder's on its path, anew (or when the record or its
  // watches were made): WatchRebindCount.
  std::uint64_t rebound = 0;
};

// A folder whose lock descriptor is kept (WatchFolderStamp): the names of
// its path in the folders above it, and the folder itself under the name ""
// (only events about the folder itself, which carry no name, count there).
struct LockFolderRec {
  std::vector<Dep> deps;
  std::uint64_t deps_made = 0;  // Watch::folders_gone when `deps` were made
  std::uint64_t rebound = 0;    // as FileRec::rebound
};

// A spelling of a file as reads give it, and the prefix it was mapped under.
struct FileRec;
struct Spelling {
  std::string native;
  std::string prefix;
  // The record of `native` and its key in Watch::files, found once and kept
  // while no record was erased since (Watch::records_erased): records of an
  // unordered map stay where they are until erased.
  FileRec* rec = nullptr;
  const std::string* rec_key = nullptr;
  std::uint64_t found_at = 0;
};

// Spellings are looked up by the caller's text without copying it.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};

struct Watch {
  std::mutex mutex;
  // The inotify instance, looked at together with the mount table.
  runtime::NoticeSet notices;
  bool failed = false;  // no inotify instance could be had: never try again
  std::uint64_t tickets = 0;
  // Counts folders that left their path (their watches went with them): a
  // file's list of watches made before the last such change is made anew.
  std::uint64_t folders_gone = 0;
  // Counts events that may have bound a watched name to another file (and
  // anything that makes the watch forget); each record keeps the count of
  // the last one that concerned it, so a descriptor opened by name is the
  // named file while the record's count stays.
  std::uint64_t rebinds = 1;
  // Every hold of a folder lock whose epoch is at most this one had begun
  // when the queue of events was last taken to its end.
  std::uint64_t drained_after = 0;
  // The turn count (runtime/change_notices.h) read before the queue was
  // last taken to its end: while it is current, a read inside a turn of the
  // event loop needs no look.
  std::uint64_t looked_at = 0;
  // Native folder -> its watch, and whether it reports contents too.
  std::unordered_map<std::string, std::pair<int, bool>> folder_wd;
  std::unordered_map<std::string, FileRec> files;  // native path -> record
  // Moves whenever a record of `files` is erased.
  std::uint64_t records_erased = 1;
  std::unordered_map<std::string, Spelling, TextHash, std::equal_to<>> spellings;
  // Folders whose lock descriptor is kept: native folder -> record.
  std::unordered_map<std::string, LockFolderRec> lock_folders;
  // The kept lock folders by the watches on their paths, so that an event
  // that may bind a name anew is matched against the few folders whose path
  // runs through its folder, not against every kept one. Made anew once a
  // record was added, replaced or erased.
  std::unordered_map<int, std::vector<std::string>> lock_by_wd;
  bool lock_index_stale = true;
  // The records a hold's end has something to do for (FileRec::at_hold_end):
  // a hold ends on every write and every locked read, and looks at these
  // instead of every record. Each is kept by its place, with
  // `records_erased` as it stood when it was listed: once any record was
  // erased since, the list is made anew from the records' own marks.
  struct HoldEndEntry {
    FileRec* rec = nullptr;
    std::uint64_t listed_at = 0;
  };
  std::vector<HoldEndEntry> at_hold_end;
  // Files whose watches WatchBegin put in place and whose read WatchTrust
  // has not taken yet: ticket -> native path, so the trust finds its record
  // without a look at every record. Lost entries fall back to that look.
  std::vector<std::pair<std::uint64_t, std::string>> begun;
  // The records whose path an event may concern, by the folder watch it
  // comes from and the name it carries (DepKey), and by the watch alone for
  // events about a folder itself: an event is matched against these records
  // only.
  // Made anew once a record was added or erased or its watches changed;
  // records are kept by their place, which stays while the index does.
  std::unordered_map<std::uint64_t, std::vector<FileRec*>> by_dep;
  std::unordered_map<int, std::vector<FileRec*>> by_wd;
  bool index_stale = true;
};

// The watch and the name folded byte by byte as TextEquals folds them: names
// equal ignoring case always give the same key.
// ASCII letters are folded here, every other byte by LowerChar (an event
// is keyed at every look that takes it, and names are mostly ASCII).
std::uint64_t DepKey(int wd, std::string_view name) {
  std::uint64_t h = 14695981039346656037ull ^ static_cast<std::uint32_t>(wd);
  for (char c : name) {
    const auto b = static_cast<unsigned char>(c);
    h ^= b < 0x80 ? (b >= 'A' && b <= 'Z' ? b + 32 : b) : runtime::LowerChar(b);
    h *= 1099511628211ull;
  }
  return h;
}

// Names equal ignoring case, as TextEquals tells; the same spelling, as an
// event of this process's own write carries, is told by one compare.
bool SameName(std::string_view a, std::string_view b) { return a == b || runtime::TextEquals(a, b); }

void AddToIndex(Watch& w, FileRec& f) {
  for (const Dep& d : f.deps) {
    w.by_dep[DepKey(d.wd, d.name)].push_back(&f);
    w.by_wd[d.wd].push_back(&f);
  }
}

void AddLockFolderToIndex(Watch& w, const std::string& folder, const LockFolderRec& r) {
  for (const Dep& d : r.deps) {
    std::vector<std::string>& folders = w.lock_by_wd[d.wd];
    // The same watch twice on one path (a folder reached again through a
    // link) lists the folder once.
    if (folders.empty() || folders.back() != folder) folders.push_back(folder);
  }
}

void IndexLockFolders(Watch& w) {
  w.lock_by_wd.clear();
  for (const auto& [folder, r] : w.lock_folders) AddLockFolderToIndex(w, folder, r);
  w.lock_index_stale = false;
}

void IndexRecords(Watch& w) {
  w.by_dep.clear();
  w.by_wd.clear();
  for (auto& entry : w.files) AddToIndex(w, entry.second);
  w.index_stale = false;
}

// A record just added to `files` joins the index as it stands (a stale index
// is made anew whole when next used): a new file costs its own watches, not
// a pass over every record.
void IndexNewRecord(Watch& w, FileRec& f) {
  if (!w.index_stale) AddToIndex(w, f);
}

constexpr std::size_t kMaxBegun = 16;

// Lists the record for the end of the hold it is in (see Watch::at_hold_end).
void ListForHoldEnd(Watch& w, FileRec& f) {
  if (f.at_hold_end) return;
  f.at_hold_end = true;
  w.at_hold_end.push_back(Watch::HoldEndEntry{&f, w.records_erased});
}

Watch& W() {
  static Watch w;
  return w;
}

void DirtyAll(Watch& w) {
  for (auto& [folder, r] : w.lock_folders) r.rebound = w.rebinds;
  for (auto& [native, f] : w.files) {
    f.rebound = w.rebinds;
    f.dirty = true;
    f.own_events_queued = false;
    f.confirmed_epoch = 0;
    f.doc.reset();
    f.text.reset();
  }
}

void Reset(Watch& w) {
  ++w.rebinds;
  w.drained_after = 0;
  w.looked_at = 0;
  w.files.clear();
  ++w.records_erased;
  w.index_stale = true;
  w.spellings.clear();
  w.folder_wd.clear();
  w.lock_folders.clear();
  w.lock_index_stale = true;
}

// In a child made by fork, the watch is its parent's: the inotify instance
// is shared with the parent, whose events the child must not take, and every
// copy and folder watch was the parent's. The child closes its copies of the
// descriptors (the parent keeps its own) and starts with nothing. Called
// first by every entry point, before any record is looked at.
void LeaveParentsWatch(Watch& w) {
  if (!w.notices.inherited()) return;
  w.notices.Close();
  Reset(w);
}

// Every watch may have stopped following its path (a file system mounted
// over a watched folder or one above it), or events were lost (among them
// those telling which watches went): every copy is dirty, and the watches
// are put in place anew, on a new instance, by the next look at each file.
// Called with the mutex held; the records stay (callers hold references).
void StartAfresh(Watch& w) {
  ++w.rebinds;
  DirtyAll(w);
  w.folder_wd.clear();
  ++w.folders_gone;
  if (!w.notices.Renew()) w.failed = true;
}

// Reads every event queued on the inotify descriptor and applies it; true
// when the queue was read to its end, false when the watch started afresh
// (events were lost) or the read failed. Called with the mutex held.
bool TakeQueued(Watch& w) {
  alignas(inotify_event) char buf[16384];
  for (;;) {
    const ssize_t got = read(w.notices.notify_fd(), buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return got < 0 && errno == EAGAIN;  // EAGAIN: nothing queued
    for (ssize_t at = 0; at < got;) {
      const auto* ev = reinterpret_cast<const inotify_event*>(buf + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
      const bool rebind = (ev->mask & kRebindMask) != 0;
      if (rebind) ++w.rebinds;
      if (ev->mask & IN_Q_OVERFLOW) {
        // What was lost may include a folder's removal: no watch of a
        // folder is known to follow its path any more.
        StartAfresh(w);
        return false;
      }
      const std::string_view name = ev->len ? std::string_view(ev->name) : std::string_view();
      if (w.index_stale) IndexRecords(w);
      static const std::vector<FileRec*> kNone;
      const std::vector<FileRec*>* concerned = &kNone;
      if (name.empty()) {
        const auto it = w.by_wd.find(ev->wd);
        if (it != w.by_wd.end()) concerned = &it->second;
      } else {
        const auto it = w.by_dep.find(DepKey(ev->wd, name));
        if (it != w.by_dep.end()) concerned = &it->second;
      }
      for (FileRec* rec : *concerned) {
        FileRec& f = *rec;
        if (f.dirty && !rebind) continue;
        for (const Dep& d : f.deps) {
          if (d.wd == ev->wd && (name.empty() || SameName(name, d.name))) {
            if (rebind) f.rebound = w.rebinds;
            if (f.dirty) break;
            // This process's own write, made in the hold that is still going
            // on (events on the folders above, or on the folder itself, are
            // none of its writes).
            if (f.own_events_queued && &d == &f.deps.back() && !name.empty()) break;
            f.dirty = true;
            f.confirmed_epoch = 0;
            f.doc.reset();
            f.text.reset();
            break;
          }
        }
      }
      if (rebind) {
        if (w.lock_index_stale) IndexLockFolders(w);
        const auto by_wd = w.lock_by_wd.find(ev->wd);
        if (by_wd != w.lock_by_wd.end()) {
          for (const std::string& folder : by_wd->second) {
            const auto r = w.lock_folders.find(folder);
            if (r == w.lock_folders.end()) continue;
            for (const Dep& d : r->second.deps) {
              if (d.wd == ev->wd && (name.empty() || (!d.name.empty() && SameName(name, d.name)))) {
                r->second.rebound = w.rebinds;
                break;
              }
            }
          }
        }
      }
      if (ev->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
        // The folder is gone from its path (removed or renamed): a folder
        // made there later needs a watch of its own.
        ++w.folders_gone;
        for (auto it = w.folder_wd.begin(); it != w.folder_wd.end();) {
          it = it->second.first == ev->wd ? w.folder_wd.erase(it) : std::next(it);
        }
      }
    }
    // Room left for one more event of the longest name: the queue is empty.
    if (static_cast<std::size_t>(got) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buf) return true;
  }
}

// Takes every queued event, and a change of the mount table; called with the
// mutex held. True when the queue was taken to its end and no copy had to be
// dropped wholesale.
bool DrainLooked(Watch& w, const runtime::NoticeLook& look, std::uint64_t ceiling, std::uint64_t turn);

bool Drain(Watch& w) {
  if (!w.notices.is_open()) return false;
  // Read before the queue is taken: the holds begun by then, and the turns,
  // are covered.
  const std::uint64_t ceiling = LatestHoldEpoch();
  const std::uint64_t turn = runtime::NoticeTurnCount();
  return DrainLooked(w, w.notices.Look(), ceiling, turn);
}

// Applies what one look found (Drain's own, or the event loop's poll): the
// queue is read to its end; `ceiling` and `turn` were read before the look.
bool DrainLooked(Watch& w, const runtime::NoticeLook& look, std::uint64_t ceiling, std::uint64_t turn) {
  if (look.mounts_changed) {
    StartAfresh(w);
    return false;
  }
  if (look.events && !TakeQueued(w)) return false;
  w.drained_after = ceiling;
  w.looked_at = turn;
  return true;
}

// This thread's read scope (ProfileReadScope): how deep it is nested, and
// whether the queue was taken to its end since the outermost one began.
struct ReadScope {
  int depth = 0;
  bool looked = false;
};
thread_local ReadScope t_read_scope;

// The event loop's poll of the watch (runtime/change_notices.h): a quiet
// poll counts as a look taken to its end for the turn that follows it.
std::size_t AddPollFds(std::vector<pollfd>& fds) {
  Watch& w = W();
  std::lock_guard<std::mutex> g(w.mutex);
  LeaveParentsWatch(w);
  return w.notices.AddPollFds(fds);
}

void TakePoll(const pollfd* fds, std::size_t n, std::uint64_t turn) {
  Watch& w = W();
  std::lock_guard<std::mutex> g(w.mutex);
  if (n == 0) return;
  if (w.notices.Polled(fds, n)) {
    w.looked_at = turn;
    return;
  }
  // Events wait (the poll would find them again at once): read now, to the
  // end of the queue, without a look of their own. The read comes after the
  // holds begun by now, which the drain then covers.
  if (!w.notices.is_open()) return;
  const std::uint64_t ceiling = LatestHoldEpoch();
  DrainLooked(w, w.notices.PolledLook(fds, n), ceiling, turn);
}

bool Open(Watch& w) {
  LeaveParentsWatch(w);
  if (w.notices.is_open()) return true;
  if (w.failed) return false;
  // Without the mount table (or a fork count) a file system mounted over a
  // watched folder would go unseen: then nothing is watched at all.
  if (!w.notices.Open()) {
    w.failed = true;
    return false;
  }
  runtime::AddNoticePollSource(runtime::NoticePollSource{AddPollFds, TakePoll});
  return true;
}

// The watches of every folder on the path of `native`, put in place where
// missing; false when one cannot be. `folder_itself`: `native` is a folder,
// watched as a folder above a file is, and its own watch ends the list under
// the name "".
bool WatchPath(Watch& w, const std::string& native, std::vector<Dep>& deps_OUT, bool folder_itself = false) {
  deps_OUT.clear();
  if (native.empty() || native.front() != '/' || native.back() == '/') return false;
  std::size_t slash = 0;
  while (slash != std::string::npos) {
    const std::size_t next = native.find('/', slash + 1);
    const std::string folder = slash == 0 ? "/" : native.substr(0, slash);
    const std::string name = native.substr(slash + 1, next == std::string::npos ? std::string::npos : next - slash - 1);
    if (name.empty() || name == "." || name == "..") return false;
    const bool own_folder = next == std::string::npos && !folder_itself;
    auto it = w.folder_wd.find(folder);
    if (it == w.folder_wd.end() || (own_folder && !it->second.second)) {
      if (it == w.folder_wd.end() && w.folder_wd.size() >= kMaxFolders) return false;
      // One watch per folder: a folder above one file and holding another
      // gets the wider mask added.
      const int wd = inotify_add_watch(w.notices.notify_fd(), folder.c_str(),
                                       (own_folder ? kFolderMask : kPathMask) | IN_MASK_ADD);
      if (wd < 0) return false;
      it = w.folder_wd.insert_or_assign(folder, std::make_pair(wd, own_folder)).first;
    }
    deps_OUT.push_back(Dep{it->second.first, name});
    slash = next;
  }
  if (folder_itself) {
    auto it = w.folder_wd.find(native);
    if (it == w.folder_wd.end()) {
      if (w.folder_wd.size() >= kMaxFolders) return false;
      const int wd = inotify_add_watch(w.notices.notify_fd(), native.c_str(), kPathMask | IN_MASK_ADD);
      if (wd < 0) return false;
      it = w.folder_wd.emplace(native, std::make_pair(wd, false)).first;
    }
    deps_OUT.push_back(Dep{it->second.first, std::string()});
  }
  return true;
}

// An absolute spelling ("X:\..." or a bare name of the Windows folder) maps
// to the same file for as long as the prefix stays; a relative one depends on
// the current folder and is not remembered.
bool Rememberable(std::string_view p) {
  if (p.find_first_of("\\/:") == std::string_view::npos) return !p.empty();
  return p.size() >= 3 && p[1] == ':' && (p[2] == '\\' || p[2] == '/') &&
         ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

// Makes sure no change of `f` is left untaken: a look at the watch, unless
// the copy was confirmed during the hold of its folder this thread is in.
// A missing file is always looked for anew: the holder itself may make it
// by other means (an owner-only file made before its first write).
void Confirm(Watch& w, FileRec& f) {
  const std::uint64_t epoch = ThreadHoldEpoch(f.folder);
  if (epoch != 0 && f.confirmed_epoch == epoch && f.exists) return;
  // The queue was taken to its end after this hold began: every change
  // finished before the hold is taken, and no writer is in while it lasts.
  if (epoch != 0 && epoch <= w.drained_after && f.exists && !f.dirty) {
    f.confirmed_epoch = epoch;
    return;
  }
  // Inside a turn of the event loop, outside a hold: the queue was taken to
  // its end during the turn, and this process announced no change of its own
  // by other means since, so every change finished before the turn began is
  // taken (another process's change made during the turn is taken by the
  // next one; this process's own writes update the copies themselves).
  if (epoch == 0 && runtime::NoticeLookedThisTurn(w.looked_at)) return;
  // Inside a read scope, outside a hold: the queue was taken to its end after
  // the scope began, so every change finished before it began is taken, and
  // the scope reads the files as they stood then.
  ReadScope& scope = t_read_scope;
  if (epoch == 0 && scope.depth > 0 && scope.looked) return;
  const bool drained = Drain(w);
  if (epoch == 0 && scope.depth > 0) scope.looked = drained;
  f.confirmed_epoch = f.dirty ? 0 : epoch;
}

std::string FolderOfNative(const std::string& native) {
  const std::size_t slash = native.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : native.substr(0, slash);
}

// The same without a copy.
std::string_view FolderView(const std::string& native) {
  const std::size_t slash = native.rfind('/');
  return slash == 0 || slash == std::string::npos ? std::string_view("/") : std::string_view(native).substr(0, slash);
}

// True when this thread holds the lock of `native_folder` and the queued
// events were taken to their end after that hold began: every change another
// writer finished before the hold is taken, and none can come while it
// lasts, so a look now would find nothing of theirs.
bool DrainedInHold(const Watch& w, std::string_view native_folder) {
  const std::uint64_t epoch = ThreadHoldEpoch(native_folder);
  return epoch != 0 && epoch <= w.drained_after;
}

bool CopyOut(const FileRec& f, const std::string& native, WatchedCopy& out) {
  if (f.dirty || (!f.doc && !f.text)) return false;
  out.doc = f.doc;
  out.text = f.text;
  if (out.native != native) out.native = native;
  out.mode = f.mode;
  out.exists = f.exists;
  out.settled = f.settled;
  return true;
}

// The spelling `windows_path` with its record found (kept in the spelling
// while no record is erased); null when the path is not known as spelt, or
// was spelt under another prefix (that spelling is dropped). Called with the
// mutex held.
Spelling* SpeltRecord(Watch& w, std::string_view windows_path) {
  auto s = w.spellings.find(windows_path);
  if (s == w.spellings.end()) return nullptr;
  if (!runtime::PrefixIs(s->second.prefix)) {
    w.spellings.erase(s);
    return nullptr;
  }
  Spelling& sp = s->second;
  if (sp.found_at != w.records_erased) {
    auto f = w.files.find(sp.native);
    if (f == w.files.end()) return nullptr;
    sp.rec = &f->second;
    sp.rec_key = &f->first;
    sp.found_at = w.records_erased;
  }
  return &sp;
}

}  // namespace

bool WatchLookup(std::string_view windows_path, WatchedCopy& out_OUT) {
  Watch& w = W();
  std::lock_guard<std::mutex> g(w.mutex);
  LeaveParentsWatch(w);
  if (!w.notices.is_open()) return false;
  Spelling* sp = SpeltRecord(w, windows_path);
  if (!sp || sp->rec->dirty) return false;
  Confirm(w, *sp->rec);
  return CopyOut(*sp->rec, *sp->rec_key, out_OUT);
}

bool WatchLookupNative(const std::string& native, WatchedCopy& out_OUT) {
  Watch& w = W();
  std::lock_guard<std::mutex> g(w.mutex);
  LeaveParentsWatch(w);
  if (!w.notices.is_open()) return false;
  auto f = w.files.find(native);
  if (f == w.files.end() || f->second.dirty) return false;
  Confirm(w, f->second);
  return CopyOut(f->second, f->first, out_OUT);
}

bool WatchConfirmInHold(std::string_view windows_path) {
  Watch& w = W();
  std::lock_guard<std::mutex> g(w.mutex);
  LeaveParentsWatch(w);
  if (!w.notices.is_open()) return false;
  Spelling* sp = SpeltRecord(w, windows_path);
  if (!sp) return false;
  FileRec& f = *sp->rec;
  auto seen = [&] {
    return !f.dirty && f.exists && f.confirmed_epoch != 0 && f.confirmed_epoch == ThreadHoldEpoch(f.folder);
  };
  // 1. Confirmed in this hold already; 2. else looked at now, as a lookup
  // would, and confirmed when a copy of an existing file is kept.
  if (seen()) return true;
  if (f.dirty) return false;
  Confirm(w, f);
  if (f.dirty || (!f.doc && !f.text)) return false;
  return seen();
}

bool WatchSeenInHold(std::string_view windows_path) {
  Watch& w = W();
  std::lock_guard<std::mutex> g(w.mutex);
  LeaveParentsWatch(w);
  if (!w.notices.is_open()) return false;
  auto s = w.spellings.find(windows_path);
  if (s == w.spellings.end() || !runtime::PrefixIs(s->second.prefix)) return false;
  auto f = w.files.find(s->second.native);
  if (f == w.files.end() || f->second.dirty || !f->second.exists || f->second.confirmed_epoch == 0) return false;
  return f->second.confirmed_epoch == ThreadHoldEpoch(f->second.folder);
}

std::uint64_t WatchBegin(std::string_view windows_path, const std::string& native) {
  Watch& w = W();
  std::lock_guard<std::mutex> g(w.mutex);
  if (!Open(w)) return 0;
  // Events of folders removed since are taken first, so no watch that is
  // gone is counted on: unless this thread holds the file's folder and the
  // events were taken to their end after its hold began (no other writer
  // is in until it ends, as Confirm relies on).
  if (!DrainedInHold(w, FolderView(native))) Drain(w);
  auto known = w.files.find(native);
  if (known == w.files.end() || known->second.deps.empty() || known->second.deps_made != w.folders_gone) {
    std::vector<Dep> deps;
    if (!WatchPath(w, native, deps)) return 0;
    if (w.files.size() >= kMaxFiles && known == w.files.end()) {
      w.files.clear();
      ++w.records_erased;
      w.index_stale = true;
      w.spellings.clear();
    }
    const bool added = known == w.files.end();
    known = w.files.try_emplace(native).first;
    known->second.deps = std::move(deps);
    if (added) {
      IndexNewRecord(w, known->second);
    } else {
      w.index_stale = true;
    }
    known->second.deps_made = w.folders_gone;
    known->second.folder = FolderOfNative(native);
    known->second.rebound = ++w.rebinds;
  }
  FileRec& f = known->second;
  f.confirmed_epoch = 0;
  f.dirty = false;
  f.settled = false;
  f.doc.reset();
  f.text.reset();
  f.ticket = ++w.tickets;
  if (w.begun.size() >= kMaxBegun) w.begun.erase(w.begun.begin());
  w.begun.emplace_back(f.ticket, known->first);
  if (Rememberable(windows_path)) {
    if (w.spellings.size() >= kMaxFiles * 4) w.spellings.clear();
    w.spellings.insert_or_assign(std::string(windows_path), Spelling{native, runtime::Prefix()});
  }
  return f.ticket;
}

void WatchTrust(std::uint64_t ticket, const std::shared_ptr<const IniDocument>& doc, mode_t mode, bool exists) {
  if (ticket == 0 || !doc) return;
  Watch& w = W();
  std::lock_guard<std::mutex> g(w.mutex);
  LeaveParentsWatch(w);
  if (!w.notices.is_open()) return;
  // The events of changes made while the file was read, unless none of
  // another writer can have come (see WatchBegin).
  bool drained_in_hold = false;
  for (const auto& [t, native] : w.begun) {
    if (t == ticket) drained_in_hold = DrainedInHold(w, FolderView(native));
  }
  if (!drained_in_hold) Drain(w);
  auto trust = [&](FileRec& f) {
    if (f.dirty) return;
    f.doc = doc;
    f.settled = false;
    f.text.reset();
    f.mode = mode;
    f.exists = exists;
    f.confirmed_epoch = ThreadHoldEpoch(f.folder);
    ListForHoldEnd(w, f);
  };
  for (auto b = w.begun.begin(); b != w.begun.end(); ++b) {
    if (b->first != ticket) continue;
    const std::string native = std::move(b->second);
    w.begun.erase(b);
    auto it = w.files.find(native);
    if (it != w.files.end() && it->second.ticket == ticket) trust(it->second);
    return;
  }
  for (auto& entry : w.files) {
    FileRec& f = entry.second;
    if (f.ticket != ticket) continue;
    trust(f);
    return;
  }
}

void WatchKeepParsed(const std::string& native, const std::shared_ptr<const std::string>& text,
                     const std::shared_ptr<const IniDocument>& doc) {
  Watch& w = W();
  std::lock_guard<std::mutex> g(w.mutex);
  LeaveParentsWatch(w);
  auto f = w.files.find(native);
  if (f == w.files.end() || f->second.dirty || f->second.text != text) return;
  f->second.doc = doc;
  f->second.text.reset();
}

void WatchHoldEnds(std::string_view native_folder) {
  Watch& w = W();
  std::lock_guard<std::mutex> g(w.mutex);
  LeaveParentsWatch(w);
  if (!w.notices.is_open()) return;
  // 1. The events of this process's own writes in the hold are taken now,
  // while the lock is still held: every event naming those files that is
  // queued so far is this process's own, and none of another writer's can
  // have come yet. Other events are taken as every look takes them. The
  // events are read without a look at the mount table: its mark stays
  // until the next look takes it.
  // Only the listed records can have own events queued or a copy to settle.
  // The records are kept by pointer: taking the events below changes them
  // but removes none.
  thread_local std::vector<FileRec*> mine;
  mine.clear();
  std::size_t kept = 0;
  bool own_events = false;
  // A record erased since it was listed leaves its place behind: the list
  // is made anew from the records still marked.
  for (const Watch::HoldEndEntry& e : w.at_hold_end) {
    if (e.listed_at == w.records_erased) continue;
    w.at_hold_end.clear();
    for (auto& entry : w.files) {
      FileRec& f = entry.second;
      if (f.at_hold_end) w.at_hold_end.push_back(Watch::HoldEndEntry{&f, w.records_erased});
    }
    break;
  }
  for (std::size_t i = 0; i < w.at_hold_end.size(); ++i) {
    FileRec& f = *w.at_hold_end[i].rec;
    if (!f.at_hold_end) continue;
    if (f.folder == native_folder) {
      own_events = own_events || f.own_events_queued;
      mine.push_back(&f);
    } else {
      // Kept for its own folder's hold.
      w.at_hold_end[kept] = w.at_hold_end[i];
      ++kept;
    }
  }
  w.at_hold_end.resize(kept);
  if (own_events) TakeQueued(w);
  // 2. No other event is taken here: a copy that an event already touched is
  // found out by the next look, which takes the events first.
  for (FileRec* rec : mine) {
    FileRec& f = *rec;
    f.own_events_queued = false;
    f.at_hold_end = false;
    if (!f.dirty && (f.doc || f.text)) f.settled = true;
  }
}

void WatchOwnWrite(const std::string& native, const std::shared_ptr<const std::string>& text,
                   const std::shared_ptr<const IniDocument>& doc, mode_t mode) {
  Watch& w = W();
  std::lock_guard<std::mutex> g(w.mutex);
  if (!Open(w)) return;
  // The events of this write itself, and of anything before it. When the
  // watch had taken every event queued before this hold began, whatever
  // came since for this file is this process's own (every writer takes the
  // folder's lock): those are left queued and taken once, when the hold
  // ends (WatchHoldEnds), however many writes the hold makes.
  const std::uint64_t epoch = ThreadHoldEpoch(FolderView(native));
  const bool leave_queued = epoch != 0 && epoch <= w.drained_after;
  if (!leave_queued) Drain(w);
  auto it = w.files.find(native);
  if (it == w.files.end()) {
    std::vector<Dep> deps;
    if (w.files.size() >= kMaxFiles || !WatchPath(w, native, deps)) return;
    it = w.files.emplace(native, FileRec{}).first;
    it->second.folder = FolderOfNative(native);
    it->second.deps = std::move(deps);
    IndexNewRecord(w, it->second);
    it->second.deps_made = w.folders_gone;
    it->second.ticket = ++w.tickets;
    it->second.rebound = ++w.rebinds;
  } else if (it->second.deps.empty()) {
    return;
  } else if (it->second.deps_made != w.folders_gone) {
    // A watch of its path that went away since (a folder removed and made
    // again) would miss what follows: put the path's watches in place anew.
    std::vector<Dep> deps;
    if (!WatchPath(w, native, deps)) {
      w.files.erase(it);
      ++w.records_erased;
      w.index_stale = true;
      return;
    }
    it->second.deps = std::move(deps);
    w.index_stale = true;
    it->second.deps_made = w.folders_gone;
    it->second.rebound = ++w.rebinds;
  }
  FileRec& f = it->second;
  f.dirty = false;
  f.settled = false;
  if (doc) {
    f.doc = doc;
    f.text.reset();
  } else {
    f.doc.reset();
    f.text = text;
  }
  f.mode = mode;
  f.exists = true;
  f.confirmed_epoch = epoch;
  f.own_events_queued = leave_queued;
  ListForHoldEnd(w, f);
}

void WatchReadScopeBegin() { ++t_read_scope.depth; }

void WatchReadScopeEnd() {
  if (--t_read_scope.depth == 0) t_read_scope.looked = false;
}

int WatchReadScopePause() {
  const int depth = t_read_scope.depth;
  t_read_scope = ReadScope();
  return depth;
}

void WatchReadScopeResume(int depth) {
  t_read_scope.depth = depth;
  t_read_scope.looked = false;
}

std::uint64_t WatchRebindCount(const std::string& native, bool look) {
  Watch& w = W();
  std::lock_guard<std::mutex> g(w.mutex);
  if (!Open(w)) return 0;
  auto it = w.files.find(native);
  if (it == w.files.end() || it->second.deps.empty() || it->second.deps_made != w.folders_gone) return 0;
  const std::uint64_t epoch = ThreadHoldEpoch(it->second.folder);
  if (look && (epoch == 0 || epoch > w.drained_after)) {
    Drain(w);
    // The path's watches may have gone with the events just taken.
    it = w.files.find(native);
    if (it == w.files.end() || it->second.deps.empty() || it->second.deps_made != w.folders_gone) return 0;
  }
  return it->second.rebound;
}

std::uint64_t WatchFolderStamp(const std::string& native_folder) {
  Watch& w = W();
  std::lock_guard<std::mutex> g(w.mutex);
  // A process that never had a file of these watched (one that only takes
  // locks) is not made to set the watch up for its locks alone.
  LeaveParentsWatch(w);
  if (!w.notices.is_open()) return 0;
  auto it = w.lock_folders.find(native_folder);
  if (it == w.lock_folders.end() || it->second.deps_made != w.folders_gone) {
    // The watches go in place before the caller opens the folder, so a
    // change made after that is counted.
    std::vector<Dep> deps;
    if (!WatchPath(w, native_folder, deps, true)) return 0;
    if (it == w.lock_folders.end() && w.lock_folders.size() >= kMaxFiles) {
      w.lock_folders.clear();
      w.lock_index_stale = true;
    }
    const bool added = it == w.lock_folders.end();
    it = w.lock_folders.insert_or_assign(native_folder, LockFolderRec{std::move(deps), w.folders_gone, ++w.rebinds})
             .first;
    // A new folder joins the index as it stands; one whose watches were
    // made anew has the index made anew when next used.
    if (!added) {
      w.lock_index_stale = true;
    } else if (!w.lock_index_stale) {
      AddLockFolderToIndex(w, it->first, it->second);
    }
  }
  return it->second.rebound;
}

bool WatchFolderUnchanged(const std::string& native_folder, std::uint64_t stamp, std::uint64_t epoch) {
  if (stamp == 0) return false;
  Watch& w = W();
  std::lock_guard<std::mutex> g(w.mutex);
  LeaveParentsWatch(w);
  if (!w.notices.is_open()) return false;
  if (epoch == 0 || epoch > w.drained_after) Drain(w);
  auto it = w.lock_folders.find(native_folder);
  return it != w.lock_folders.end() && it->second.deps_made == w.folders_gone && it->second.rebound == stamp;
}

void WatchForget(const std::string& native) {
  Watch& w = W();
  std::lock_guard<std::mutex> g(w.mutex);
  LeaveParentsWatch(w);
  ++w.rebinds;
  if (w.files.erase(native) != 0) {
    ++w.records_erased;
    w.index_stale = true;
  }
}

void WatchClear() {
  Watch& w = W();
  std::lock_guard<std::mutex> g(w.mutex);
  LeaveParentsWatch(w);
  ++w.rebinds;
  w.files.clear();
  ++w.records_erased;
  w.index_stale = true;
  w.spellings.clear();
}

}  // namespace velto::platform
