#include "runtime/folder_scope.h"

#include <dirent.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <unordered_map>

#include "runtime/paths.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"

namespace velto::runtime {

namespace {

thread_local FolderScope* t_scope = nullptr;
// True while the scope maps a folder through the ordinary mapping.
thread_local bool t_busy = false;

std::string Fold(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = static_cast<char>(LowerChar(static_cast<unsigned char>(c)));
  return out;
}

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

struct Stamp {
  dev_t dev = 0;
  ino_t ino = 0;
  std::int64_t mtime_ns = 0;
  std::int64_t ctime_ns = 0;
  bool operator==(const Stamp&) const = default;
};

// The stamp of a native folder; false when it is no folder now.
bool FolderStamp(const std::string& native, Stamp& out, struct stat& st) {
  if (stat(native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  out.dev = st.st_dev;
  out.ino = st.st_ino;
  out.mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  out.ctime_ns = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
  return true;
}

// Restores the busy flag however the ordinary mapping ends.
struct Busy {
  bool before = t_busy;
  Busy() { t_busy = true; }
  ~Busy() { t_busy = before; }
};

}  // namespace

struct FolderScope::State {
  struct Entry {
    std::string on_disk;
    unsigned char type = DT_UNKNOWN;
  };
  struct Folder {
    // False when the folder cannot be served (found only under another
    // spelling): the ordinary mapping answers for it.
    bool usable = false;
    std::string native;     // without a trailing "/"
    std::string resolved;   // links resolved, without a trailing "/"
    bool listed = false;
    Stamp stamp;
    struct stat st {};  // as last checked
    std::unordered_map<std::string, unsigned char> exact;  // on-disk name -> type
    std::unordered_map<std::string, Entry> folded;         // folded name -> entry
  };
  std::unordered_map<std::string, Folder> folders;  // by the folder's full Windows path
  std::size_t listings = 0;

  // The folder record of full Windows folder path `folder` (ending in "\"),
  // listed and current; nullptr when the ordinary mapping must answer.
  Folder* Current(const std::string& folder) {
    auto [it, added] = folders.try_emplace(folder);
    Folder& f = it->second;
    if (added) {
      Busy busy;
      try {
        std::string spelt = SpeltNative(folder);
        std::string native = ToNative(folder);
        while (spelt.size() > 1 && spelt.back() == '/') spelt.pop_back();
        while (native.size() > 1 && native.back() == '/') native.pop_back();
        f.usable = native == spelt;
        f.native = std::move(native);
      } catch (const VbError&) {
        f.usable = false;
      }
    }
    if (!f.usable) return nullptr;
    Stamp now_stamp;
    if (!FolderStamp(f.native, now_stamp, f.st)) {
      // Gone or never made: mapped afresh once it is there.
      folders.erase(it);
      return nullptr;
    }
    if (f.listed && now_stamp == f.stamp) return &f;
    f.listed = false;
    // A folder changed a moment ago may change again within the same tick
    // of the file system's clock: it is not listed yet.
    const std::int64_t now = NowNs();
    if (now - now_stamp.mtime_ns < kSettleNs || now - now_stamp.ctime_ns < kSettleNs) return nullptr;
    if (!List(f)) return nullptr;
    Stamp after;
    struct stat after_st{};
    if (!FolderStamp(f.native, after, after_st) || !(after == now_stamp)) return nullptr;
    std::error_code ec;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(f.native, ec);
    if (ec) return nullptr;
    f.resolved = resolved.string();
    while (f.resolved.size() > 1 && f.resolved.back() == '/') f.resolved.pop_back();
    f.stamp = now_stamp;
    f.listed = true;
    return &f;
  }

  bool List(Folder& f) {
    DIR* d = opendir(f.native.c_str());
    if (d == nullptr) return false;
    ++listings;
    f.exact.clear();
    f.folded.clear();
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      f.exact.emplace(name, e->d_type);
      f.folded.try_emplace(Fold(name), Entry{name, e->d_type});
    }
    closedir(d);
    return true;
  }

  // What a name of a listed folder is: its on-disk spelling and type, or
  // nullptr when missing.
  static const Entry* Find(const Folder& f, const std::string& name, Entry& exact_OUT) {
    if (auto it = f.exact.find(name); it != f.exact.end()) {
      exact_OUT = Entry{name, it->second};
      return &exact_OUT;
    }
    if (auto it = f.folded.find(Fold(name)); it != f.folded.end()) return &it->second;
    return nullptr;
  }
};

namespace {

// The folder part (ending in "\") and the last name of a full Windows path;
// false for what the scope leaves alone.
bool SplitLeaf(std::string_view windows_path, std::string& folder_OUT, std::string& leaf_OUT, bool& trailing_OUT) {
  std::string full;
  {
    Busy busy;
    try {
      full = FullWindowsPath(windows_path);
    } catch (const VbError&) {
      return false;
    }
  }
  if (full.find_first_of("*?") != std::string::npos) return false;
  trailing_OUT = full.size() > 3 && full.back() == '\\';
  if (trailing_OUT) full.pop_back();
  const std::size_t cut = full.rfind('\\');
  if (cut == std::string::npos || cut < 2) return false;
  folder_OUT = full.substr(0, cut + 1);
  leaf_OUT = full.substr(cut + 1);
  return !leaf_OUT.empty() && leaf_OUT != "." && leaf_OUT != ".." && folder_OUT.size() > 3;
}

std::string Join(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

}  // namespace

FolderScope::FolderScope() : state_(std::make_unique<State>()) {
  if (t_scope == nullptr) {
    t_scope = this;
    installed_ = true;
  }
}

FolderScope::~FolderScope() {
  if (installed_) t_scope = nullptr;
}

FolderScope* FolderScope::Current() { return t_busy ? nullptr : t_scope; }

std::size_t FolderScope::Listings() const { return state_->listings; }

std::optional<std::string> FolderScope::Native(std::string_view windows_path) {
  std::string folder, leaf;
  bool trailing = false;
  if (!SplitLeaf(windows_path, folder, leaf, trailing)) return std::nullopt;
  const State::Folder* f = state_->Current(folder);
  if (f == nullptr) return std::nullopt;
  State::Entry exact;
  const State::Entry* e = State::Find(*f, leaf, exact);
  std::string out = Join(f->native, e != nullptr ? e->on_disk : leaf);
  if (trailing) out += '/';
  return out;
}

std::optional<FolderScope::Seen> FolderScope::Stat(std::string_view windows_path) {
  std::string folder, leaf;
  bool trailing = false;
  if (!SplitLeaf(windows_path, folder, leaf, trailing)) return std::nullopt;
  // 1. A folder held already: its own check is the look.
  if (state_->folders.contains(folder + leaf + "\\")) {
    if (const State::Folder* self = state_->Current(folder + leaf + "\\")) {
      return Seen{true, self->native, self->st};
    }
    return std::nullopt;
  }
  // 2. A name its folder's listing lacks.
  const State::Folder* f = state_->Current(folder);
  if (f == nullptr) return std::nullopt;
  State::Entry exact;
  if (State::Find(*f, leaf, exact) != nullptr) return std::nullopt;
  return Seen{false, Join(f->native, leaf), {}};
}

std::optional<std::string> FolderScope::Resolved(std::string_view windows_path) {
  std::string folder, leaf;
  bool trailing = false;
  if (!SplitLeaf(windows_path, folder, leaf, trailing)) return std::nullopt;
  const State::Folder* f = state_->Current(folder);
  if (f == nullptr) return std::nullopt;
  State::Entry exact;
  const State::Entry* e = State::Find(*f, leaf, exact);
  // A link leads elsewhere, and an entry of unknown type may be one.
  if (e != nullptr && e->type != DT_REG && e->type != DT_DIR) return std::nullopt;
  std::string out = Join(f->resolved, e != nullptr ? e->on_disk : leaf);
  if (trailing) out += '/';
  return out;
}

}  // namespace velto::runtime
