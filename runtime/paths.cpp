#include "runtime/paths.h"

#include <array>
#include <climits>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "runtime/folder_names.h"
#include "runtime/folder_scope.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"

namespace velto::runtime {
namespace {

std::string& PrefixOverride() {
  static std::string p;
  return p;
}

bool Exists(const std::string& native) {
  struct stat st{};
  return lstat(native.c_str(), &st) == 0;
}

// The on-disk entry of `dir` whose name equals `name` ignoring case, or "" when
// there is none. The exact spelling wins when it exists.
std::string FindOnDisk(const std::string& dir, const std::string& name) {
  if (name == "." || name == "..") return name;
  if (Exists(JoinNative(dir, name))) return name;
  return FindFoldedName(dir, name);
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The native folder a mapped drive stands for; raises 68 for the others.
std::string DriveRoot(char drive) {
  if (drive == 'C') {
    std::string p = Prefix();
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return JoinNative(p, "drive_c");
  }
  if (drive == 'Z') return "/";
  Raise(kErrDeviceUnavailable);
}

// Components of the part of a full Windows path after "X:\".
std::vector<std::string> Components(std::string_view full) {
  std::vector<std::string> out;
  std::size_t i = 3;
  while (i < full.size()) {
    std::size_t j = full.find('\\', i);
    if (j == std::string_view::npos) j = full.size();
    if (j > i) out.emplace_back(full.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

// Current drive and per-drive current folders (full Windows paths).
struct CurrentState {
  std::mutex mu;
  bool seeded = false;
  char drive = 'C';
  std::array<std::string, 26> folder;
};

CurrentState& State() {
  static CurrentState s;
  return s;
}

// Seeds the state from the process's working directory (caller holds mu).
void SeedLocked(CurrentState& s) {
  if (s.seeded) return;
  for (int i = 0; i < 26; ++i) s.folder[i] = std::string(1, static_cast<char>('A' + i)) + ":\\";
  s.drive = 'C';
  char buf[4096];
  if (getcwd(buf, sizeof buf)) {
    std::string win = ToWindows(buf);
    while (win.size() > 3 && win.back() == '\\') win.pop_back();
    s.drive = win[0];
    s.folder[win[0] - 'A'] = win;
  }
  s.seeded = true;
}

}  // namespace

std::string Prefix() {
  if (!PrefixOverride().empty()) return PrefixOverride();
  if (const char* env = std::getenv("VELTO_PREFIX"); env && *env) return env;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.velto";
}

bool PrefixIs(std::string_view native_folder) {
  if (!PrefixOverride().empty()) return PrefixOverride() == native_folder;
  if (const char* env = std::getenv("VELTO_PREFIX"); env && *env) return native_folder == env;
  return Prefix() == native_folder;
}

void SetPrefix(std::string_view native_folder) {
  PrefixOverride() = std::string(native_folder);
  ResetCurrentFolders();
}

char CurrentDrive() {
  auto& s = State();
  std::lock_guard lock(s.mu);
  SeedLocked(s);
  return s.drive;
}

void SetCurrentDrive(char drive) {
  drive = Upper(drive);
  if (!IsLetter(drive)) Raise(kErrDeviceUnavailable);
  DriveRoot(drive);  // raises 68 for an unmapped drive
  auto& s = State();
  std::lock_guard lock(s.mu);
  SeedLocked(s);
  s.drive = drive;
}

std::string CurrentFolder(char drive) {
  auto& s = State();
  std::lock_guard lock(s.mu);
  SeedLocked(s);
  char d = drive == 0 ? s.drive : Upper(drive);
  if (!IsLetter(d)) Raise(kErrDeviceUnavailable);
  return s.folder[d - 'A'];
}

void SetCurrentFolder(std::string_view full_windows_path) {
  std::string f(full_windows_path);
  while (f.size() > 3 && f.back() == '\\') f.pop_back();
  if (f.size() < 3 || !IsLetter(f[0]) || f[1] != ':') Raise(kErrBadFileNameOrNumber);
  f[0] = Upper(f[0]);
  auto& s = State();
  std::lock_guard lock(s.mu);
  SeedLocked(s);
  s.folder[f[0] - 'A'] = f;
}

void ResetCurrentFolders() {
  auto& s = State();
  std::lock_guard lock(s.mu);
  s.seeded = false;
}

namespace {

// A character no Windows file name may hold (the wildcards "*" and "?" pass:
// patterns are paths too until they reach the file system).
constexpr bool BadPathChar(unsigned char c) { return c < 32 || c == ':' || c == '<' || c == '>' || c == '"' || c == '|'; }

// What the walk over a full path does with each character: one table look
// per character instead of a compare for every character class.
enum class PathChar : std::uint8_t { kName, kSlash, kSeparator, kBad };
constexpr std::array<PathChar, 256> kPathChars = [] {
  std::array<PathChar, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[static_cast<std::size_t>(c)] = BadPathChar(static_cast<unsigned char>(c)) ? PathChar::kBad
                                         : c == '/'                                  ? PathChar::kSlash
                                         : c == '\\'                                 ? PathChar::kSeparator
                                                                                     : PathChar::kName;
  }
  return table;
}();

}  // namespace

std::string FullWindowsPath(std::string_view windows_path) {
  std::string p(windows_path);
  // A full path with its drive and without empty, "." or ".." parts (most
  // paths asked about) is given back as it is, its drive letter in upper
  // case, without a copy of its parts. One walk turns its separators to "\",
  // refuses a character no name may hold and tells whether it is plain.
  if (p.size() >= 3 && p[1] == ':' && (p[2] == '\\' || p[2] == '/') && IsLetter(p[0])) {
    p[2] = '\\';
    bool plain = true;
    std::size_t part = 3;  // where the part being walked begins
    for (std::size_t k = 3; k <= p.size(); ++k) {
      if (k < p.size()) {
        const PathChar kind = kPathChars[static_cast<unsigned char>(p[k])];
        if (kind == PathChar::kName) continue;
        if (kind == PathChar::kBad) Raise(kErrBadFileNameOrNumber);
        p[k] = '\\';
      } else if (k == part) {
        break;  // a path ending in "\" ends with no part after it
      }
      const std::string_view name = std::string_view(p).substr(part, k - part);
      if (name.empty() || name == "." || name == "..") plain = false;
      part = k + 1;
    }
    if (plain) {
      p[0] = Upper(p[0]);
      return p;
    }
  } else {
    for (auto& c : p) if (c == '/') c = '\\';
  }
  if (p.empty()) Raise(kErrBadFileNameOrNumber);
  // "\\server\share", "\\?\C:\x" and "\\.\device" have no drive to map.
  if (p.size() >= 2 && p[0] == '\\' && p[1] == '\\') Raise(kErrBadFileNameOrNumber);

  char drive;
  std::string base;  // full folder that a relative rest continues
  std::string rest;
  if (p.size() >= 2 && p[1] == ':') {
    if (!IsLetter(p[0])) Raise(kErrBadFileNameOrNumber);
    drive = Upper(p[0]);
    rest = p.substr(2);
    if (rest.empty() || rest[0] != '\\') base = CurrentFolder(drive);
  } else {
    drive = CurrentDrive();
    rest = p;
    if (rest[0] != '\\') base = CurrentFolder(drive);
  }
  for (unsigned char c : rest)
    if (BadPathChar(c)) Raise(kErrBadFileNameOrNumber);

  std::vector<std::string> parts;
  if (!base.empty()) parts = Components(base);
  bool trailing = !rest.empty() && rest.back() == '\\';
  std::size_t i = 0;
  while (i <= rest.size()) {
    std::size_t j = rest.find('\\', i);
    if (j == std::string::npos) j = rest.size();
    std::string comp = rest.substr(i, j - i);
    if (comp == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!comp.empty() && comp != ".") {
      parts.push_back(std::move(comp));
    }
    i = j + 1;
  }
  // A path ending in "." or ".." names a folder; it keeps no trailing "\".
  std::string out(1, drive);
  out += ":\\";
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k) out += '\\';
    out += parts[k];
  }
  if (trailing && !parts.empty()) out += '\\';
  return out;
}

std::string JoinNative(const std::string& dir, const std::string& name) {
  return dir.ends_with('/') ? dir + name : dir + "/" + name;
}

std::string OnDiskName(const std::string& native_dir, const std::string& name) {
  return FindOnDisk(native_dir, name);
}

char DriveOf(std::string_view full_windows_path) {
  if (full_windows_path.empty()) return 0;
  return Upper(full_windows_path[0]);
}

std::string SpeltNative(std::string_view windows_path) {
  std::string full = FullWindowsPath(windows_path);
  if (full.find_first_of("*?") != std::string::npos) Raise(kErrBadFileNameOrNumber);
  std::string out = DriveRoot(full[0]);
  for (const auto& comp : Components(full)) out = JoinNative(out, comp);
  if (full.size() > 3 && full.back() == '\\' && out.back() != '/') out += '/';
  return out;
}

std::string ToNative(std::string_view windows_path) {
  if (FolderScope* scope = FolderScope::Current()) {
    if (auto native = scope->Native(windows_path)) return *std::move(native);
  }
  std::string full = FullWindowsPath(windows_path);
  if (full.find_first_of("*?") != std::string::npos) Raise(kErrBadFileNameOrNumber);
  const std::string root = DriveRoot(full[0]);
  const std::vector<std::string> comps = Components(full);
  // Most paths are spelt as they stand on disk: one lstat of the whole path
  // (or of its folder) saves matching every component on its own.
  std::string exact = root;
  for (const auto& comp : comps) exact = JoinNative(exact, comp);
  std::string folder = root;
  for (std::size_t k = 0; k + 1 < comps.size(); ++k) folder = JoinNative(folder, comps[k]);
  // A folder kept indexed under change notices answers for its names
  // without asking the disk, a name that is not there included.
  std::optional<std::string> indexed;
  if (!comps.empty()) indexed = IndexedName(folder, comps.back());
  std::string out;
  if (indexed) {
    out = indexed->empty() ? exact : JoinNative(folder, *indexed);
  } else if (comps.empty() || Exists(exact)) {
    out = exact;
  } else {
    std::size_t matched = 0;
    if (comps.size() > 1 && Exists(folder)) {
      out = folder;
      matched = comps.size() - 1;
    } else {
      out = root;
    }
    for (std::size_t k = matched; k < comps.size(); ++k) {
      // The whole path was just found missing as spelt: with its folder
      // found, only the last name's other spellings are left to look at.
      const bool exact_missing = k + 1 == comps.size() && matched == k && comps[k] != "." && comps[k] != "..";
      std::string on_disk = exact_missing ? FindFoldedName(out, comps[k]) : FindOnDisk(out, comps[k]);
      out = JoinNative(out, on_disk.empty() ? comps[k] : on_disk);
    }
  }
  if (full.size() > 3 && full.back() == '\\' && out.back() != '/') out += '/';
  return out;
}

bool KnownMissing(std::string_view windows_path) {
  try {
    const std::string full = FullWindowsPath(windows_path);
    if (full.find_first_of("*?") != std::string::npos) return false;
    const std::vector<std::string> comps = Components(full);
    if (comps.empty()) return false;
    std::string folder = DriveRoot(full[0]);
    for (std::size_t k = 0; k + 1 < comps.size(); ++k) folder = JoinNative(folder, comps[k]);
    const std::optional<std::string> indexed = IndexedName(folder, comps.back(), true);
    return indexed && indexed->empty();
  } catch (const VbError&) {
    return false;  // not a path the index could answer for
  }
}

std::string ToWindows(std::string_view native_path) {
  std::string n(native_path);
  std::string c_root = DriveRoot('C');
  std::string out;
  if (n.compare(0, c_root.size(), c_root) == 0 && (n.size() == c_root.size() || n[c_root.size()] == '/')) {
    out = "C:" + n.substr(c_root.size());
  } else {
    out = "Z:" + n;
  }
  for (auto& c : out) if (c == '/') c = '\\';
  if (out.size() == 2) out += '\\';
  return out;
}

namespace {

// Opens `native` without reading it (O_PATH: no permission on the entry
// itself is needed, a device is not opened) and asks the kernel where it
// lies: 0 with native_OUT set, the open's errno, or -1 when the kernel could
// not say.
int LocateOpened(const std::string& native, std::string& native_OUT) {
  const int fd = ::open(native.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return errno;
  const bool named = OpenedLocation(fd, native_OUT);
  ::close(fd);
  return named ? 0 : -1;
}

// ResolvedNative's answer from one open (two for a missing name) in place
// of a look at every part of the path; false when the long way must answer
// (a loop of links, a missing folder, a dot segment at the end, no /proc).
bool ResolvedByKernel(const std::string& native, std::string& resolved_OUT) {
  // 1. An existing path: the kernel follows its links and applies its dot
  // segments as it walks it, the way the long way does.
  const int err = LocateOpened(native, resolved_OUT);
  if (err == 0) return true;
  if (err != ENOENT && err != ENOTDIR) return false;
  // 2. A missing plain name: its folder resolved so, and the name appended
  // as written (a dangling link's name included, as the long way keeps it).
  const std::size_t slash = native.rfind('/');
  if (slash == std::string::npos) return false;
  const std::string_view leaf = std::string_view(native).substr(slash + 1);
  if (leaf.empty() || leaf == "." || leaf == "..") return false;
  if (LocateOpened(slash == 0 ? std::string("/") : native.substr(0, slash), resolved_OUT) != 0) return false;
  if (!resolved_OUT.ends_with('/')) resolved_OUT += '/';
  resolved_OUT += leaf;
  return true;
}

}  // namespace

bool OpenedLocation(int fd, std::string& native_OUT) {
  char buf[PATH_MAX + 1];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), buf, PATH_MAX);
  // A name that fills the buffer may have been cut.
  if (n <= 0 || n >= PATH_MAX || buf[0] != '/') return false;
  native_OUT.assign(buf, static_cast<std::size_t>(n));
  // An entry removed meanwhile is named "... (deleted)": not an answer.
  return !native_OUT.ends_with(" (deleted)");
}

std::string ResolvedNative(std::string_view windows_path) {
  if (FolderScope* scope = FolderScope::Current()) {
    if (auto resolved = scope->Resolved(windows_path)) return *std::move(resolved);
  }
  const std::string native = ToNative(windows_path);
  std::string out;
  if (!ResolvedByKernel(native, out)) {
    std::error_code ec;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(native, ec);
    if (ec) return native;
    out = resolved.string();
  }
  // A folder keeps its trailing separator, so prefix tests stay exact.
  if (native.ends_with('/') && !out.ends_with('/')) out += '/';
  return out;
}

std::string LongPathName(std::string_view windows_path) {
  std::string full = FullWindowsPath(windows_path);
  std::string native = DriveRoot(full[0]);
  std::string out = full.substr(0, 3);
  bool first = true;
  for (const auto& comp : Components(full)) {
    std::string on_disk = FindOnDisk(native, comp);
    const std::string& name = on_disk.empty() ? comp : on_disk;
    native = JoinNative(native, name);
    if (!first) out += '\\';
    out += name;
    first = false;
  }
  if (full.size() > 3 && full.back() == '\\') out += '\\';
  return out;
}

int VbErrorFromErrno(int err, int not_found, int denied) {
  switch (err) {
    case ENOENT: return not_found;
    case ENOTDIR:
    case ELOOP: return kErrPathNotFound;
    case EACCES:
    case EPERM: return denied;
    case ETXTBSY:
    case EBUSY:
    case EAGAIN: return kErrPermissionDenied;
    case EROFS:
    case EISDIR:
    case ENOTEMPTY: return kErrPathFileAccess;
    case EEXIST: return kErrFileAlreadyExists;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kErrDiskFull;
    case EMFILE:
    case ENFILE: return kErrTooManyFiles;
    case EXDEV: return kErrRenameAcrossDisks;
    case ENAMETOOLONG:
    case EINVAL: return kErrBadFileNameOrNumber;
    case ENOMEM: return kErrOutOfMemory;
    case ENODEV:
    case ENXIO: return kErrDeviceUnavailable;
    default: return 57;  // Device I/O error
  }
}

void RaiseErrno(int err, int not_found, int denied) { Raise(VbErrorFromErrno(err, not_found, denied)); }

std::string ResolveProgramFile(std::string_view native) {
  std::string path(native);
  if (Exists(path)) return path;
  std::size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? std::string(".") : (slash == 0 ? "/" : path.substr(0, slash));
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string head = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  if (name.size() <= 4) return path;
  std::string ext = LCase(name.substr(name.size() - 4));
  std::string stem = name.substr(0, name.size() - 4);
  std::string candidate;
  if (ext == ".exe") candidate = stem;
  else if (ext == ".dll") candidate = "lib" + stem + ".so";
  else return path;
  std::string on_disk = FindOnDisk(dir, candidate);
  if (on_disk.empty()) return path;
  return head + on_disk;
}

}  // namespace velto::runtime
