#include "runtime/folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <iterator>
#include <map>
#include <optional>
#include <unordered_set>

#include "runtime/folder_names.h"
#include "runtime/paths.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"

namespace velto::runtime {

namespace {

// True while a listing of this thread maps a folder through the ordinary
// mapping.
thread_local bool t_mapping = false;

// Sets the flag for the ordinary mapping, however it ends.
struct Mapping {
  bool before = t_mapping;
  Mapping() { t_mapping = true; }
  ~Mapping() { t_mapping = before; }
};

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string TrimSlash(std::string path) {
  while (path.size() > 1 && path.ends_with('/')) path.pop_back();
  return path;
}

FolderListing::Kind KindOf(mode_t mode) {
  return S_ISREG(mode) ? FolderListing::Kind::kFile
         : S_ISDIR(mode) ? FolderListing::Kind::kFolder
                         : FolderListing::Kind::kOther;
}

// What a watched folder is watched for: every change of its entries or of
// its own attributes, and its own removal or move.
constexpr std::uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB |
                                     IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// The folder key of the folder above `key` ("C:\\a\\" for "C:\\a\\b\\"); "" for
// a drive's root.
std::string ParentKey(const std::string& key) {
  if (key.size() <= 3) return {};
  const std::size_t cut = key.rfind('\\', key.size() - 2);
  return cut == std::string::npos ? std::string() : key.substr(0, cut + 1);
}

FolderListing::Kind KindOfEntry(unsigned char type) {
  return type == DT_REG ? FolderListing::Kind::kFile
         : type == DT_DIR ? FolderListing::Kind::kFolder
                          : FolderListing::Kind::kOther;
}

}  // namespace

struct FolderListing::Folder {
  Folder() = default;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder() { CloseFd(); }
  void CloseFd() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  // Forgets the resolved location and the listing (the folder is looked at
  // afresh); the native spelling stays.
  void Reset() {
    CloseFd();
    resolved_looked = have_resolved = list_looked = listed = too_large = false;
    resolved.clear();
    exact.clear();
    folded.clear();
    moved_in.clear();
  }

  // Applies a notice of an entry made, removed or renamed to the listing:
  // a name that came is added (a folder as a folder; any other entry's kind
  // is looked at when it is first asked for, so a name that comes and goes
  // again, such as a staging file, costs no look), a name that went is
  // dropped. A folder not listed keeps nothing to update.
  void TakeEntryChange(const inotify_event& ev) {
    if (!listed) return;
    const std::string name = ev.name;
    // An exchange of two names (a file replaced whole by its staged copy)
    // gives the new file's move in and then, at once, the old file's move
    // away from the same name, which is still there. A name moved away right
    // after it was moved in is looked at (what changes it later has notices
    // of its own, taken after this); any other is gone.
    const bool moved_back = (ev.mask & IN_MOVED_FROM) && name == moved_in && Present(name);
    moved_in = (ev.mask & IN_MOVED_TO) ? name : std::string();
    if (moved_back) return;
    if (ev.mask & (IN_DELETE | IN_MOVED_FROM)) {
      RemoveEntry(name);
      return;
    }
    const Entry entry{name, Kind::kFolder, (ev.mask & IN_ISDIR) != 0};
    const auto [it, added] = exact.try_emplace(name, entry);
    if (!added) it->second = entry;
    if (added) folded.emplace(LCase(name), &it->second);
  }
  // The name the last notice of an entry moved in, else empty.
  std::string moved_in;
  // True when the folder holds the name now (an entry of any kind).
  bool Present(const std::string& name) const {
    struct stat st {};
    if (fd >= 0) return ::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    return have_native && ::lstat(JoinNative(native, name).c_str(), &st) == 0;
  }
  void RemoveEntry(const std::string& name) {
    const auto it = exact.find(name);
    if (it == exact.end()) return;
    const auto [from, to] = folded.equal_range(LCase(name));
    for (auto k = from; k != to; ++k) {
      if (k->second == &it->second) {
        folded.erase(k);
        break;
      }
    }
    exact.erase(it);
  }

  // The native spelling and the resolved location, and the listing, each
  // made on first need; a folder that could not be mapped, resolved or listed
  // keeps none of them.
  bool mapped = false, have_native = false;
  std::string native;
  bool resolved_looked = false, have_resolved = false;
  std::string resolved;
  bool list_looked = false, listed = false;
  // Not listed for its size (Options::max_listed_bytes): its names are
  // looked up one by one.
  bool too_large = false;
  // Made by this thread and kept as empty until the next TakeNotices
  // (FolderListing::Made): not watched, its status looked at on first need.
  bool fresh = false, fresh_st = false;
  // With `checked`: the change notice watch kept on the folder, or -1.
  int wd = -1;
  // The folder as opened to resolve it, kept for its listing.
  int fd = -1;
  struct Entry {
    std::string name;
    Kind kind;
    // False for an entry a notice added: its kind is looked at on first need.
    bool kind_known = true;
  };
  // The entry's kind, looked at now when no one has yet (an entry gone
  // meanwhile, or one that cannot be looked at, is of no kind the listing
  // can tell).
  Kind KindOfListed(Entry& e) const {
    if (!e.kind_known) {
      struct stat st {};
      e.kind = ::lstat(JoinNative(native, e.name).c_str(), &st) == 0 ? KindOf(st.st_mode) : Kind::kOther;
      e.kind_known = true;
    }
    return e.kind;
  }
  std::unordered_map<std::string, Entry> exact;
  std::multimap<std::string, Entry*> folded;
  // With `checked`: the stamp the listing was made at, and the status as
  // last looked at.
  FolderStamp stamp;
  struct stat st {};
};

FolderListing::FolderListing(Options options) : options_(options) {}

FolderListing::~FolderListing() {
  // Closing the notices drops their watches with them.
  folders_.clear();
  folded_.clear();
  notices_.Close();
}

bool FolderListing::MappingFolder() { return t_mapping; }

FolderListing::Folder& FolderListing::Get(const std::string& folder) {
  auto& f = folders_[folder];
  if (!f) {
    f = std::make_unique<Folder>();
    folded_.emplace(LCase(folder), folder);
  }
  return *f;
}

void FolderListing::Erase(std::unordered_map<std::string, std::unique_ptr<Folder>>::iterator it) {
  const auto [from, to] = folded_.equal_range(LCase(it->first));
  for (auto k = from; k != to; ++k) {
    if (k->second == it->first) {
      folded_.erase(k);
      break;
    }
  }
  folders_.erase(it);
}

void FolderListing::Forget(const std::string& folder) { Drop(folder, true); }

void FolderListing::Drop(const std::string& folder, bool remove_watch) {
  const auto it = folders_.find(folder);
  if (it == folders_.end()) return;
  const int wd = it->second->wd;
  Erase(it);
  if (wd < 0) return;
  const auto w = by_watch_.find(wd);
  if (w == by_watch_.end()) return;
  std::erase(w->second, folder);
  if (!w->second.empty()) return;
  by_watch_.erase(w);
  if (remove_watch && notices_.is_open()) inotify_rm_watch(notices_.notify_fd(), wd);
}

void FolderListing::DropWithin(const std::string& folder, bool remove_watch) {
  // Keys compare ignoring case, as Windows paths do: the folder and those
  // below it are the keys whose lower-case form begins with the folder's.
  const std::string low = LCase(folder);
  std::vector<std::string> below;
  for (auto it = folded_.lower_bound(low); it != folded_.end() && it->first.starts_with(low); ++it) {
    below.push_back(it->second);
  }
  for (const std::string& key : below) Drop(key, remove_watch);
}

void FolderListing::DropWatchedLeaves(const std::vector<std::string>& keep) {
  // 1. Every kept folder above another kept folder stays, so the rule that
  // the folders above a watched one are watched holds for the ones left.
  std::unordered_set<std::string> above;
  for (const auto& [key, f] : folders_) {
    for (std::string up = ParentKey(key); !up.empty() && above.insert(up).second; up = ParentKey(up)) {
    }
  }
  above.insert(keep.begin(), keep.end());
  // 2. The watched folders below none of them go.
  std::vector<std::string> leaves;
  for (const auto& [key, f] : folders_) {
    if (f->wd >= 0 && !above.contains(key)) leaves.push_back(key);
  }
  for (const std::string& key : leaves) Drop(key, true);
}

void FolderListing::DropWatched() {
  std::vector<std::string> watched;
  for (const auto& [key, f] : folders_) {
    if (f->wd >= 0) watched.push_back(key);
  }
  for (const std::string& key : watched) Drop(key, true);
}

bool FolderListing::AddWatch(const std::string& folder, Folder& f) {
  if (by_watch_.size() >= kMaxWatched) return false;
  const int wd = inotify_add_watch(notices_.notify_fd(), f.native.c_str(), kWatchMask | IN_MASK_ADD);
  if (wd < 0) return false;
  f.wd = wd;
  by_watch_[wd].push_back(folder);
  return true;
}

bool FolderListing::Watch(const std::string& folder, Folder& f) {
  if (!notices_tried_) {
    notices_tried_ = true;
    notices_.Open();
  }
  if (!notices_.is_open()) return false;
  // 1. Every folder above it is watched first, from the drive's root down: an
  // entry of any of them renamed, removed, or made a link elsewhere makes
  // the path name another folder.
  std::vector<std::string> above;
  for (std::string up = ParentKey(folder); !up.empty(); up = ParentKey(up)) above.push_back(up);
  // 2. With every watch in use, the watched folders with no folder kept
  // below them go first (the folders still needed are watched and listed
  // again on their next answer): a long walk through many folders, each
  // named once, keeps its watches for the folders it names now instead of
  // falling back to a look at the disk for every new one, and the folders
  // above them (a large save folder, say) keep their listings. When that
  // frees too little, every watched folder starts afresh. Only watched
  // folders go, so `f` stays.
  if (by_watch_.size() + above.size() + 1 > kMaxWatched) {
    DropWatchedLeaves(above);
    if (by_watch_.size() + above.size() + 1 > kMaxWatched / 2) DropWatched();
  }
  for (auto it = above.rbegin(); it != above.rend(); ++it) {
    Folder& up = Get(*it);
    if (up.wd < 0 && !(NativeOf(*it, up) && AddWatch(*it, up))) return false;
  }
  return AddWatch(folder, f);
}

void FolderListing::Made(const std::string& folder) {
  if (options_.checked && notices_.is_open()) made_.insert(folder);
}

void FolderListing::TakeNotices() {
  // 1. The folders kept as empty since the last look are looked at afresh
  // from now on; a folder made since then is taken as empty by this look
  // only.
  for (const std::string& key : fresh_) {
    const auto it = folders_.find(key);
    if (it != folders_.end() && it->second->fresh) Drop(key, true);
  }
  fresh_.clear();
  TakeWaiting();
  made_.clear();
}

void FolderListing::TakeMade(const std::string& parent_key, const Folder& parent, const std::string& name) {
  const std::string key = parent_key + name + "\\";
  if (made_.erase(key) == 0) return;
  // Its place comes from its parent's, as the parent holds it now.
  if (parent.wd < 0 || !parent.listed || !parent.have_native || !parent.have_resolved) return;
  Folder& f = Get(key);
  if (f.mapped || f.resolved_looked || f.list_looked) return;
  f.mapped = f.have_native = true;
  f.native = JoinNative(parent.native, name);
  f.resolved_looked = f.have_resolved = true;
  f.resolved = JoinNative(parent.resolved, name);
  f.list_looked = f.listed = true;
  f.fresh = true;
  fresh_.push_back(key);
}

void FolderListing::TakeWaiting() {
  if (!options_.checked || !notices_.is_open()) return;
  // 1. In a child made by fork the notices are the parent's: every watched
  // folder goes, and the child opens notices of its own when it next needs
  // them.
  if (notices_.inherited()) {
    std::vector<std::string> watched;
    for (const auto& [key, f] : folders_) {
      if (f->wd >= 0) watched.push_back(key);
    }
    by_watch_.clear();
    for (const std::string& key : watched) Erase(folders_.find(key));
    notices_.Close();
    notices_tried_ = false;
    return;
  }
  // 2. A file system mounted or unmounted anywhere may hide a watched folder
  // without a notice: every watched folder goes.
  const NoticeLook look = notices_.Look();
  if (look.mounts_changed) DropWatched();
  if (!look.events) return;
  notices_.ReadQueued([&](const inotify_event& ev) {
    // 3. Notices were lost: no watched folder can be trusted.
    if (ev.mask & IN_Q_OVERFLOW) {
      DropWatched();
      return;
    }
    const auto w = by_watch_.find(ev.wd);
    if (w == by_watch_.end()) return;
    const std::vector<std::string> keys = w->second;
    for (const std::string& key : keys) {
      // 4. The folder removed or moved away: its path may now name another
      // folder, and so may the paths of the folders kept below it.
      if (ev.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
        DropWithin(key, (ev.mask & IN_IGNORED) == 0);
        continue;
      }
      // 5. The folder's own attributes changed: it is looked at and listed
      // afresh at its next answer.
      const auto f = folders_.find(key);
      if (ev.len == 0) {
        if (f != folders_.end()) f->second->Reset();
        continue;
      }
      // 6. An entry made, removed or renamed: the listing takes the change
      // in place (an entry's own attributes change neither its name nor
      // its kind); a kept folder of that name (or a link to one) may now be
      // another folder.
      if (!(ev.mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO))) continue;
      if (f != folders_.end()) f->second->TakeEntryChange(ev);
      DropWithin(key + ev.name + "\\", true);
      // 7. A folder this thread made: empty as it was made, for this look.
      if ((ev.mask & IN_CREATE) && (ev.mask & IN_ISDIR) && !made_.empty() && f != folders_.end()) {
        TakeMade(key, *f->second, ev.name);
      }
    }
  });
}

bool FolderListing::NativeFromParent(const std::string& folder, Folder& f) {
  if (!options_.checked) return false;
  const std::string up = ParentKey(folder);
  if (up.empty()) return false;
  const auto it = folders_.find(up);
  if (it == folders_.end()) return false;
  const Folder& parent = *it->second;
  if (parent.wd < 0 || !parent.listed || !parent.have_native) return false;
  const std::string name = folder.substr(up.size(), folder.size() - up.size() - 1);
  const auto entry = parent.exact.find(name);
  if (entry == parent.exact.end() || !entry->second.kind_known || entry->second.kind != Kind::kFolder) {
    return false;
  }
  f.native = JoinNative(parent.native, name);
  f.have_native = true;
  return true;
}

bool FolderListing::NativeOf(const std::string& folder, Folder& f) {
  if (f.mapped) return f.have_native;
  f.mapped = true;
  // 1. A folder its watched parent lists under this very spelling: the
  // mapping keeps an existing exact spelling, so it is the parent's native
  // path and the name, known without a look at the disk.
  if (NativeFromParent(folder, f)) return true;
  // 2. Otherwise the ordinary mapping.
  Mapping mapping;
  try {
    std::string native = TrimSlash(ToNative(folder));
    if (options_.own_spelling_only && TrimSlash(SpeltNative(folder)) != native) return false;
    f.native = std::move(native);
    f.have_native = true;
  } catch (const VbError&) {
  }
  return f.have_native;
}

int FolderListing::OpenSpelt(const std::string& folder, Folder& f, std::string& tried_OUT) {
  try {
    tried_OUT = TrimSlash(SpeltNative(folder));
  } catch (const VbError&) {
    return -1;
  }
  const int fd = ::open(tried_OUT.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  f.mapped = f.have_native = true;
  f.native = tried_OUT;
  return fd;
}

// Where the folder really lies, links resolved: the kernel names the folder
// it opened.
bool FolderListing::ResolvedOf(const std::string& folder, Folder& f) {
  if (f.resolved_looked) return f.have_resolved;
  f.resolved_looked = true;
  // 1. A folder not mapped yet is first opened as spelt: a folder that opens
  // so is its own native path (the ordinary mapping takes an existing exact
  // spelling as it stands), and the mapping's own look is saved.
  std::string tried;
  int fd = f.mapped ? -1 : OpenSpelt(folder, f, tried);
  // 2. Otherwise the ordinary mapping, and the folder it names opened (not
  // again when that is the spelling that just failed).
  if (fd < 0) {
    if (!NativeOf(folder, f)) return false;
    if (f.native != tried) fd = ::open(f.native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  if (fd < 0) return false;
  f.fd = fd;
  if (!OpenedLocation(fd, f.resolved)) return false;
  f.have_resolved = true;
  return true;
}

bool FolderListing::ListedOf(const std::string& folder, Folder& f) {
  if (f.list_looked) return f.listed;
  f.list_looked = true;
  if (!ResolvedOf(folder, f)) return false;
  if (options_.max_listed_bytes > 0) {
    struct stat st{};
    const int got = f.fd >= 0 ? ::fstat(f.fd, &st) : ::stat(f.native.c_str(), &st);
    if (got != 0) return false;
    if (st.st_size > options_.max_listed_bytes) {
      f.too_large = true;
      f.CloseFd();
      return false;
    }
  }
  // The entries are read straight from the descriptor the folder was
  // resolved through (no directory stream to set up for a folder that is
  // most often empty or small).
  const int fd = f.fd >= 0 ? f.fd : ::open(f.native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  f.fd = -1;  // closed with the listing
  if (fd < 0) return false;
  ++listings_;
  alignas(dirent64) char buf[16 * 1024];
  for (;;) {
    const ssize_t got = ::getdents64(fd, buf, sizeof buf);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      // A listing cut short is no listing: the folder is left unknown.
      ::close(fd);
      f.exact.clear();
      return false;
    }
    for (ssize_t at = 0; at < got;) {
      const auto* d = reinterpret_cast<const dirent64*>(buf + at);
      at += d->d_reclen;
      const std::string name = d->d_name;
      if (name == "." || name == "..") continue;
      const Kind kind = KindOfEntry(d->d_type);
      // A file system that gives no kind in its listing has it looked at on
      // first need.
      f.exact.emplace(name, Folder::Entry{name, kind, d->d_type != DT_UNKNOWN});
    }
  }
  ::close(fd);
  for (auto& [name, entry] : f.exact) f.folded.emplace(LCase(name), &entry);
  f.listed = true;
  return true;
}

// With `checked`: whether the folder's listing may answer now, listing it
// afresh when it changed and has settled since.
bool FolderListing::Current(const std::string& folder, Folder& f) {
  if (!options_.checked || f.fresh) return true;
  if (!NativeOf(folder, f)) return false;
  // 1. A watched folder without a notice since its listing is as listed; one
  // not listed yet is watched first, then looked at and listed.
  // A listing made before the watch was put in place is made again. A
  // watched folder too large to list answers name by name, each asked of
  // the disk.
  const bool watched = f.wd >= 0;
  if (watched || Watch(folder, f)) {
    if (watched && (f.listed || f.too_large)) return true;
    f.Reset();
    // The folder opened (where it lies is resolved through the descriptor)
    // and looked at through the same descriptor, then listed from it.
    if (!ResolvedOf(folder, f) || f.fd < 0 || ::fstat(f.fd, &f.st) != 0 || !S_ISDIR(f.st.st_mode)) {
      DropWithin(folder, true);
      return false;
    }
    return ListedOf(folder, f) || f.too_large;
  }
  // 2. Otherwise the folder is looked at before every answer.
  const std::optional<FolderStamp> now_stamp = StampOf(f.native, &f.st);
  if (!now_stamp || !S_ISDIR(f.st.st_mode)) {
    // Gone or never made: mapped afresh once it is there.
    Drop(folder, true);
    return false;
  }
  if (f.listed && *now_stamp == f.stamp) return true;
  f.Reset();
  // A folder changed a moment ago may change again within the same tick of
  // the file system's clock: it is not listed yet.
  const std::int64_t now = NowNs();
  if (now - now_stamp->mtime_ns < options_.settle_ns || now - now_stamp->ctime_ns < options_.settle_ns) {
    return false;
  }
  if (!ListedOf(folder, f)) return false;
  // Changed while it was listed: not an answer.
  if (StampOf(f.native) != now_stamp) {
    f.Reset();
    return false;
  }
  f.stamp = *now_stamp;
  return true;
}

const std::string* FolderListing::Native(const std::string& folder) {
  Folder& f = Get(folder);
  if (!Current(folder, f) || !NativeOf(folder, f)) return nullptr;
  return &f.native;
}

const std::string* FolderListing::Resolved(const std::string& folder) {
  Folder& f = Get(folder);
  if (!Current(folder, f) || !ResolvedOf(folder, f)) return nullptr;
  return &f.resolved;
}

std::optional<FolderListing::Held> FolderListing::HeldStatus(const std::string& folder) {
  auto it = folders_.find(folder);
  if (it == folders_.end() || !options_.checked) return std::nullopt;
  // A folder kept as empty is looked at once, when its status is first asked.
  Folder& f = *it->second;
  if (f.fresh && !f.fresh_st) {
    if (::stat(f.native.c_str(), &f.st) != 0 || !S_ISDIR(f.st.st_mode)) return std::nullopt;
    f.fresh_st = true;
  }
  if (!Current(folder, f)) return std::nullopt;
  return Held{it->second->native, it->second->st};
}

FolderListing::Lookup FolderListing::Find(const std::string& folder, const std::string& name, bool with_kind) {
  Lookup out;
  Folder& f = Get(folder);
  if (!Current(folder, f) || !ResolvedOf(folder, f)) return out;
  out.native = &f.native;
  out.resolved = &f.resolved;
  if (ListedOf(folder, f)) {
    // The name as it is, else its one other spelling (several leave the
    // answer open).
    Folder::Entry* e = nullptr;
    if (const auto it = f.exact.find(name); it != f.exact.end()) {
      e = &it->second;
    } else {
      const auto [from, to] = f.folded.equal_range(LCase(name));
      if (from == to) out.state = Lookup::kMissing;
      if (from == to || std::next(from) != to) return out;
      e = from->second;
    }
    out.state = Lookup::kFound;
    out.name = e->name;
    // The kind is looked at only when asked for; otherwise the listing's, if
    // it knows it.
    out.kind = with_kind ? f.KindOfListed(*e) : e->kind_known ? e->kind : Kind::kOther;
    return out;
  }
  // A folder too large to list: the name itself, then the index of other
  // spellings.
  struct stat st{};
  std::string on_disk = name;
  if (::lstat(JoinNative(f.native, name).c_str(), &st) != 0) {
    if (errno != ENOENT) return out;
    on_disk = FindFoldedName(f.native, name);
    if (on_disk.empty()) {
      out.state = Lookup::kMissing;
      return out;
    }
    if (::lstat(JoinNative(f.native, on_disk).c_str(), &st) != 0) return out;
  }
  out.state = Lookup::kFound;
  out.name = std::move(on_disk);
  out.kind = KindOf(st.st_mode);
  return out;
}

bool SplitFolderLeaf(std::string_view windows_path, FolderLeaf& out) {
  try {
    out.full = FullWindowsPath(windows_path);
  } catch (const VbError&) {
    return false;
  }
  if (out.full.find_first_of("*?") != std::string::npos) return false;
  out.trailing = out.full.size() > 3 && out.full.back() == '\\';
  if (out.trailing) out.full.pop_back();
  const std::size_t cut = out.full.rfind('\\');
  if (cut == std::string::npos || cut < 2) return false;
  out.folder = out.full.substr(0, cut + 1);
  out.leaf = out.full.substr(cut + 1);
  return !out.leaf.empty() && out.leaf != "." && out.leaf != "..";
}

}  // namespace velto::runtime
