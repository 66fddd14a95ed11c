#include "channel/lcl_page_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "common/files/fn.h"
#include "common/files/pafn.h"
#include "runtime/folder_names.h"
#include "runtime/paths.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"

namespace velto {

namespace {

// The kind of a listed entry, as far as the listing tells it.
enum class EntryKind { kFile, kFolder, kOther };

struct Entry {
  std::string name;
  EntryKind kind;
};

// What a name stands for in a folder: unknown (the caller asks the disk),
// missing, or the entry found.
struct Lookup {
  enum { kUnknown, kMissing, kFound } state = kUnknown;
  Entry entry;
};

// A folder whose listing is larger than this (in the bytes the file system
// gives as its size) is not listed for a page: its names are looked up one by
// one, other spellings through the process's folder index.
constexpr off_t kMaxListedFolderBytes = 16 * 1024;

EntryKind KindOf(mode_t mode) {
  return S_ISREG(mode) ? EntryKind::kFile : S_ISDIR(mode) ? EntryKind::kFolder : EntryKind::kOther;
}

struct Folder {
  Folder() = default;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder() {
    if (fd >= 0) ::close(fd);
  }
  // The name check.
  std::optional<VbBool> ok;
  std::string msg;
  VbBool exists = kFalse;
  // The native spelling and the resolved location (both without a trailing
  // "/"), and the listing, each made on first need; a folder that could not
  // be mapped, resolved or listed keeps none and is asked on disk.
  bool mapped = false, have_native = false;
  std::string native;
  bool resolved_looked = false, have_resolved = false;
  std::string resolved;
  off_t size = 0;
  bool list_looked = false, listed = false;
  // The folder as opened to resolve it, kept for its listing.
  int fd = -1;
  std::unordered_map<std::string, Entry> exact;
  std::multimap<std::string, const Entry*> folded;
};

std::string TrimSlash(std::string path) {
  while (path.size() > 1 && path.ends_with('/')) path.pop_back();
  return path;
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string Fold(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = static_cast<char>(runtime::LowerChar(static_cast<unsigned char>(c)));
  return out;
}

// A Windows folder path with exactly one trailing "\".
std::string FolderKey(std::string folder) {
  while (folder.size() > 3 && folder.ends_with('\\')) folder.pop_back();
  if (!folder.ends_with('\\')) folder += '\\';
  return folder;
}

}  // namespace

struct LclPageFs::State {
  std::unordered_map<std::string, std::unique_ptr<Folder>> folders;

  Folder& Get(const std::string& key) {
    auto& f = folders[key];
    if (!f) f = std::make_unique<Folder>();
    return *f;
  }

  // The folder's native spelling, once; false when it has none.
  bool Native(const std::string& key, Folder& f) {
    if (f.mapped) return f.have_native;
    f.mapped = true;
    try {
      f.native = TrimSlash(runtime::ToNative(key));
      f.have_native = true;
    } catch (const runtime::VbError&) {
    }
    return f.have_native;
  }

  // Where the folder really lies, links resolved, once: the kernel names the
  // folder it opened; a folder it cannot open is resolved as ResolvedNative
  // does.
  bool Resolved(const std::string& key, Folder& f) {
    if (f.resolved_looked) return f.have_resolved;
    f.resolved_looked = true;
    if (!Native(key, f)) return false;
    const int fd = ::open(f.native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[PATH_MAX + 1];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), buf, PATH_MAX);
    struct stat st{};
    const bool have_size = ::fstat(fd, &st) == 0;
    f.fd = fd;
    if (!have_size) return false;
    f.size = st.st_size;
    if (n <= 0 || buf[0] != '/') return false;
    f.resolved.assign(buf, static_cast<std::size_t>(n));
    // A folder removed meanwhile is named "... (deleted)": not an answer.
    if (f.resolved.ends_with(" (deleted)")) return false;
    f.have_resolved = true;
    return true;
  }

  // The folder's entries, listed once; false when that is not possible.
  bool Listed(const std::string& key, Folder& f) {
    if (f.list_looked) return f.listed;
    f.list_looked = true;
    if (!Resolved(key, f) || f.size > kMaxListedFolderBytes) return false;
    DIR* dir = f.fd >= 0 ? fdopendir(f.fd) : opendir(f.native.c_str());
    if (!dir) return false;
    f.fd = -1;  // closed with the listing
    while (const dirent* d = readdir(dir)) {
      const std::string name = d->d_name;
      if (name == "." || name == "..") continue;
      const EntryKind kind = d->d_type == DT_REG ? EntryKind::kFile
                             : d->d_type == DT_DIR ? EntryKind::kFolder
                                                   : EntryKind::kOther;
      f.exact.emplace(name, Entry{name, kind});
    }
    closedir(dir);
    for (const auto& [name, entry] : f.exact) f.folded.emplace(Fold(name), &entry);
    f.listed = true;
    return true;
  }

  // The entry a name stands for as the disk would find it: the exact
  // spelling first, then the one other spelling. Unknown when the folder
  // could not be resolved, or when a listing holds several other spellings.
  Lookup Find(const std::string& key, Folder& f, const std::string& name) {
    Lookup out;
    if (!Resolved(key, f)) return out;
    if (Listed(key, f)) {
      const auto it = f.exact.find(name);
      if (it != f.exact.end()) {
        out.state = Lookup::kFound;
        out.entry = it->second;
        return out;
      }
      const auto [from, to] = f.folded.equal_range(Fold(name));
      if (from == to) {
        out.state = Lookup::kMissing;
      } else if (std::next(from) == to) {
        out.state = Lookup::kFound;
        out.entry = *from->second;
      }
      return out;
    }
    // A large folder: the name itself, then the index of other spellings.
    struct stat st{};
    std::string on_disk = name;
    if (::lstat(Join(f.native, name).c_str(), &st) != 0) {
      if (errno != ENOENT) return out;
      on_disk = runtime::FindFoldedName(f.native, name);
      if (on_disk.empty()) {
        out.state = Lookup::kMissing;
        return out;
      }
      if (::lstat(Join(f.native, on_disk).c_str(), &st) != 0) return out;
    }
    out.state = Lookup::kFound;
    out.entry = Entry{on_disk, KindOf(st.st_mode)};
    return out;
  }
};

namespace {

thread_local LclPageFs::State* g_open = nullptr;

// The folder and the name of a full path whose last part is a plain name;
// false for anything else (the caller then asks the disk).
bool SplitPlain(const std::string& path, std::string& folder_OUT, std::string& name_OUT) {
  if (path.size() < 4 || path.ends_with('\\')) return false;
  try {
    if (runtime::FullWindowsPath(path) != path) return false;
  } catch (const runtime::VbError&) {
    return false;
  }
  const std::size_t slash = path.rfind('\\');
  if (slash == std::string::npos || slash < 2) return false;
  folder_OUT = path.substr(0, slash + 1);
  name_OUT = path.substr(slash + 1);
  return !name_OUT.empty() && name_OUT != "." && name_OUT != ".." &&
         name_OUT.find_first_of("*?") == std::string::npos;
}

}  // namespace

LclPageFs::LclPageFs() : state_(g_open), owner_(g_open == nullptr) {
  if (owner_) {
    state_ = new State;
    g_open = state_;
  }
}

LclPageFs::~LclPageFs() {
  if (!owner_) return;
  g_open = nullptr;
  delete state_;
}

VbBool LCL_CheckDirName(const std::string& folder, std::string& msg_OUT, VbBool& exists_OUT) {
  std::string f = folder;
  if (!g_open) return PAFN_CheckDirName(f, kFalse, msg_OUT, exists_OUT, kFalse);
  Folder& kept = g_open->Get(FolderKey(folder));
  if (!kept.ok) {
    VbBool exists = kFalse;
    std::string msg;
    kept.ok = PAFN_CheckDirName(f, kFalse, msg, exists, kFalse);
    kept.msg = msg;
    kept.exists = exists;
  }
  if (!*kept.ok) {
    msg_OUT = kept.msg;
    return kFalse;
  }
  exists_OUT = kept.exists;
  return kTrue;
}

VbBool LCL_CheckFileName(const std::string& path, std::string& msg_OUT, VbBool& exists_OUT) {
  const auto disk = [&] { return PAFN_CheckFileName(path, kFalse, msg_OUT, exists_OUT, kFalse); };
  std::string folder, name;
  if (!g_open || !SplitPlain(path, folder, name)) return disk();
  // 1. The folder's own check, once per page.
  msg_OUT.clear();
  exists_OUT = kFalse;
  VbBool folder_exists = kFalse;
  if (!LCL_CheckDirName(folder, msg_OUT, folder_exists)) return kFalse;
  // 2. A name with characters the check refuses, or in a missing folder, is
  // judged by the disk check itself.
  std::string bad;
  if (!folder_exists || !PAFN_FindBadChars(FN_BaseName(path, "\\"), bad, kTrue) ||
      !PAFN_FindBadChars(FN_Ext(path, "\\"), bad, kTrue)) {
    return disk();
  }
  // 3. The listing answers for a missing name and for a plain file.
  const std::string key = FolderKey(folder);
  const Lookup found = g_open->Find(key, g_open->Get(key), name);
  if (found.state == Lookup::kMissing) return kTrue;
  if (found.state == Lookup::kUnknown || found.entry.kind != EntryKind::kFile) return disk();
  exists_OUT = kTrue;
  return kTrue;
}

std::string LCL_ResolvedNative(const std::string& path) {
  if (!g_open) return runtime::ResolvedNative(path);
  if (path.ends_with('\\')) {
    // A folder: resolved once.
    const std::string key = FolderKey(path);
    if (key != path || path.size() <= 3) return runtime::ResolvedNative(path);
    Folder& kept = g_open->Get(key);
    if (!g_open->Resolved(key, kept)) return runtime::ResolvedNative(path);
    return kept.resolved == "/" ? kept.resolved : kept.resolved + "/";
  }
  std::string folder, name;
  if (!SplitPlain(path, folder, name)) return runtime::ResolvedNative(path);
  const std::string key = FolderKey(folder);
  Folder& kept = g_open->Get(key);
  const Lookup found = g_open->Find(key, kept, name);
  // A link, or a name that cannot be settled, is resolved on disk.
  if (found.state == Lookup::kUnknown ||
      (found.state == Lookup::kFound && found.entry.kind == EntryKind::kOther)) {
    return runtime::ResolvedNative(path);
  }
  return Join(kept.resolved, found.state == Lookup::kFound ? found.entry.name : name);
}

bool LCL_NativePath(const std::string& path, std::string& native_OUT) {
  std::string folder, name;
  if (!g_open || !SplitPlain(path, folder, name)) return false;
  const std::string key = FolderKey(folder);
  Folder& kept = g_open->Get(key);
  const Lookup found = g_open->Find(key, kept, name);
  if (found.state == Lookup::kUnknown) return false;
  native_OUT = Join(kept.native, found.state == Lookup::kFound ? found.entry.name : name);
  return true;
}

void LCL_PageFsForget(const std::string& folder) {
  if (!g_open || folder.empty()) return;
  const std::string key = FolderKey(folder);
  g_open->folders.erase(key);
  g_open->folders.erase(FolderKey(FN_Dir(key.substr(0, key.size() - 1), "\\")));
}

}  // namespace velto
