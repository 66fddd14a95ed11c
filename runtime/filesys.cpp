#include "runtime/filesys.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <cstdlib>
#include <pwd.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

#include "runtime/change_notices.h"
#include "runtime/folder_scope.h"
#include "runtime/paths.h"
#include "runtime/test_faults.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"
#include "runtime/vbfile.h"
#include "runtime/whole_file.h"
#include "runtime/whole_read.h"

namespace velto::runtime {
namespace {

// Marks a change this thread makes to a folder, once the call ends (however
// it ends): an open folder scope's next answer looks at its folders again.
struct OwnChange {
  OwnChange() = default;
  OwnChange(const OwnChange&) = delete;
  OwnChange& operator=(const OwnChange&) = delete;
  ~OwnChange() { FolderScope::LookAgain(); }
};

// Days from 1899-12-30 to 1970-01-01.
constexpr std::int64_t kEpochOffsetDays = 25569;

// A full Windows path split into its folder (ending in "\") and last name.
struct Split {
  std::string folder;
  std::string name;
};

Split SplitFull(const std::string& full) {
  std::string f = full;
  if (f.size() > 3 && f.back() == '\\') f.pop_back();
  std::size_t slash = f.rfind('\\');
  return {f.substr(0, slash + 1), f.substr(slash + 1)};
}

bool StatPath(const std::string& native, struct stat& st) {
  if (stat(native.c_str(), &st) == 0) return true;
  return lstat(native.c_str(), &st) == 0;  // a dangling link still exists
}

bool IsDir(const std::string& native) {
  struct stat st{};
  return stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string BaseName(const std::string& native) {
  std::string p = native;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  std::size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string ParentNative(const std::string& native) {
  std::string p = native;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  std::size_t slash = p.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : p.substr(0, slash);
}

bool IsHiddenName(const std::string& name) { return !name.empty() && name[0] == '.' && name != "." && name != ".."; }

std::int16_t AttributesOf(const struct stat& st, const std::string& name) {
  std::int16_t a = 0;
  if (S_ISDIR(st.st_mode)) a |= vbDirectory;
  else a |= vbArchive;
  if (!(st.st_mode & S_IWUSR)) a |= vbReadOnly;
  if (IsHiddenName(name)) a |= vbHidden;
  return a;
}

// Lower-case fold for pattern matching.
unsigned char Fold(char c) { return LowerChar(static_cast<unsigned char>(c)); }

// "*", and "?" that matches one character or none at the end or before ".".
bool MatchCore(std::string_view p, std::string_view n) {
  // can[j]: the pattern read so far can match the first j characters of n.
  std::vector<char> can(n.size() + 1, 0), next(n.size() + 1, 0);
  can[0] = 1;
  for (char pc : p) {
    std::fill(next.begin(), next.end(), 0);
    for (std::size_t j = 0; j <= n.size(); ++j) {
      if (!can[j]) continue;
      if (pc == '*') {
        for (std::size_t k = j; k <= n.size(); ++k) next[k] = 1;
        break;
      }
      if (pc == '?') {
        if (j < n.size()) next[j + 1] = 1;
        if (j == n.size() || n[j] == '.') next[j] = 1;
      } else if (j < n.size() && Fold(n[j]) == Fold(pc)) {
        next[j + 1] = 1;
      }
    }
    can.swap(next);
  }
  return can[n.size()] != 0;
}

// The running search of Dir.
struct DirSearch {
  bool active = false;
  std::vector<std::string> names;
  std::size_t next = 0;
};

DirSearch& Search() {
  static DirSearch s;
  return s;
}

bool Qualifies(const struct stat& st, const std::string& name, std::int16_t attributes) {
  if (IsHiddenName(name) && !(attributes & vbHidden)) return false;
  if (S_ISDIR(st.st_mode) && !(attributes & vbDirectory)) return false;
  return true;
}

// Entries of a native folder matching `pattern`, qualified by `attributes`,
// in name order ignoring case. "." and ".." come first where they belong.
std::vector<std::string> ListMatches(const std::string& native_dir, const std::string& pattern,
                                     std::int16_t attributes, bool at_root) {
  std::vector<std::string> out;
  DIR* d = opendir(native_dir.c_str());
  if (!d) return out;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (!MatchesFilePattern(pattern, name)) continue;
    struct stat st{};
    if (!StatPath(JoinNative(native_dir, name), st)) continue;
    if (Qualifies(st, name, attributes)) out.push_back(name);
  }
  closedir(d);
  std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
    int c = StrComp(UCase(a), UCase(b));
    return c != 0 ? c < 0 : a < b;
  });
  if (!at_root && (attributes & vbDirectory)) {
    std::vector<std::string> dots;
    for (const char* dot : {".", ".."})
      if (MatchesFilePattern(pattern, dot)) dots.emplace_back(dot);
    out.insert(out.begin(), dots.begin(), dots.end());
  }
  return out;
}

// Native path of an existing entry, or raises `missing`.
std::string ExistingNative(std::string_view path, int missing, struct stat& st) {
  std::string native = ToNative(path);
  if (!StatPath(native, st)) Raise(missing);
  return native;
}

void DeleteFile(const std::string& native) {
  struct stat st{};
  if (!StatPath(native, st) || S_ISDIR(st.st_mode)) Raise(kErrFileNotFound);
  if (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR)) Raise(kErrPathFileAccess);
  if (IsNativeFileOpen(native, false)) Raise(kErrPermissionDenied);
  if (unlink(native.c_str()) != 0) RaiseErrno(errno, kErrFileNotFound, kErrPathFileAccess);
}

// Reads `in` to its end into `out` through the buffer, from where both
// descriptors stand; 0 or the errno of the failing call.
int CopyThroughBuffer(int in, int out) {
  std::vector<char> buf(64 * 1024);
  for (;;) {
    ssize_t r = read(in, buf.data(), buf.size());
    if (r < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (r == 0) return 0;
    if (const int fault = TestWriteFault()) return fault;
    const char* p = buf.data();
    while (r > 0) {
      ssize_t w = write(out, p, static_cast<std::size_t>(r));
      if (w < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      p += w;
      r -= w;
    }
  }
}

// The most bytes one kernel copy call is asked for.
constexpr std::size_t kKernelCopyChunk = std::size_t{1} << 30;

// Copies `in` to its end into `out`; 0 or the errno of the failing call.
// `size` is what the source's status said it holds: once the kernel copy has
// given that many bytes (more than none) the copy ends without asking again
// for the end. The kernel copies the bytes itself (no trip through this
// process) where the file systems allow it. Where they do not (a file on another kind of
// file system, a pipe, a kernel file such as those of /proc whose size says
// nothing and which the kernel copy takes as empty), the rest goes through
// the buffer from where the kernel copy stopped.
int CopyContents(int in, int out, off_t size) {
  off_t copied = 0;
  for (;;) {
    const ssize_t n = copy_file_range(in, nullptr, out, nullptr, kKernelCopyChunk, 0);
    if (n > 0) {
      if (const int fault = TestWriteFault()) return fault;
      copied += n;
      if (size > 0 && copied >= size) return 0;
      continue;
    }
    if (n == 0) {
      // The end of the file; nothing at all copied may also be a file the
      // kernel copy cannot see into: the buffer reads it (one more read at
      // an empty file's end).
      return copied > 0 ? 0 : CopyThroughBuffer(in, out);
    }
    if (errno == EINTR) continue;
    if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) {
      return CopyThroughBuffer(in, out);
    }
    return errno;
  }
}

// Closes a descriptor when leaving the scope.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace

bool MatchesFilePattern(std::string_view pattern, std::string_view name) {
  if (MatchCore(pattern, name)) return true;
  if (name.find('.') != std::string_view::npos) return false;
  // Names without an extension also match "x.*" and "x.".
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*")
    return MatchCore(pattern.substr(0, pattern.size() - 2), name);
  if (!pattern.empty() && pattern.back() == '.') return MatchCore(pattern.substr(0, pattern.size() - 1), name);
  return false;
}

std::string Dir(std::string_view pattern, std::int16_t attributes) {
  DirSearch& s = Search();
  s = DirSearch{};
  std::string full = FullWindowsPath(pattern.empty() ? std::string_view("*.*") : pattern);
  Split sp = SplitFull(full);
  if (full.size() > 3 && full.back() == '\\') {
    sp.folder = full;
    sp.name.clear();
  }
  if (HasWildcards(sp.folder)) Raise(kErrBadFileNameOrNumber);
  std::string native_dir = ToNative(sp.folder);
  if (attributes & vbVolume) return {};
  std::string name_pattern = sp.name.empty() ? "*" : sp.name;
  s.names = ListMatches(native_dir, name_pattern, attributes, sp.folder.size() == 3);
  s.active = true;
  return Dir();
}

std::string Dir() {
  DirSearch& s = Search();
  if (!s.active) Raise(kErrInvalidCall);
  if (s.next >= s.names.size()) {
    s = DirSearch{};
    return {};
  }
  return s.names[s.next++];
}

std::int32_t FileLen(std::string_view path) {
  struct stat st{};
  ExistingNative(path, kErrFileNotFound, st);
  if (S_ISDIR(st.st_mode)) return 0;
  return static_cast<std::int32_t>(std::min<off_t>(st.st_size, 0x7fffffff));
}

namespace {

// Unix seconds as a local date serial.
double LocalSerial(time_t t) {
  tm local{};
  localtime_r(&t, &local);
  std::int64_t secs = static_cast<std::int64_t>(t) + local.tm_gmtoff;
  std::int64_t days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
  std::int64_t rest = secs - days * 86400;
  return static_cast<double>(days + kEpochOffsetDays) + static_cast<double>(rest) / 86400.0;
}

}  // namespace

double FileDateTime(std::string_view path) {
  struct stat st{};
  ExistingNative(path, kErrFileNotFound, st);
  return LocalSerial(st.st_mtim.tv_sec);
}

bool FileStamps(std::string_view path, double& modified_OUT, double& accessed_OUT,
                double& changed_OUT) {
  struct stat st{};
  std::string native;
  try {
    native = ToNative(path);
  } catch (const VbError&) {
    return false;
  }
  if (!StatPath(native, st)) return false;
  modified_OUT = LocalSerial(st.st_mtim.tv_sec);
  accessed_OUT = LocalSerial(st.st_atim.tv_sec);
  changed_OUT = LocalSerial(st.st_ctim.tv_sec);
  return true;
}

double DiskFreeBytes(std::string_view path) {
  struct statvfs vfs{};
  try {
    if (statvfs(ToNative(path).c_str(), &vfs) != 0) return -1;
  } catch (const VbError&) {
    return -1;
  }
  return static_cast<double>(vfs.f_bavail) * static_cast<double>(vfs.f_frsize);
}

std::string MountPointOf(std::string_view windows_path) {
  std::string native;
  try {
    native = SpeltNative(windows_path);
  } catch (const VbError&) {
    return {};
  }
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  struct stat st{};
  if (native.empty() || stat(native.c_str(), &st) != 0) return {};
  const dev_t dev = st.st_dev;
  auto is_drive_root = [](const std::string& n) {
    const std::string w = ToWindows(n);
    return w.size() <= 3 && w.size() >= 2 && w[1] == ':';
  };
  while (!is_drive_root(native)) {
    const std::size_t slash = native.rfind('/');
    if (slash == std::string::npos) break;
    const std::string parent = slash == 0 ? std::string("/") : native.substr(0, slash);
    struct stat up{};
    if (parent == native || stat(parent.c_str(), &up) != 0 || up.st_dev != dev) break;
    native = parent;
  }
  std::string w = ToWindows(native);
  if (w.empty() || w.back() != '\\') w += '\\';
  return w;
}

std::string CurrentUserName() {
  std::string name;
  if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name) name = pw->pw_name;
  if (name.empty()) {
    if (const char* env = std::getenv("USER")) name = env;
  }
  return name;
}

void ReplaceFile(std::string_view source, std::string_view destination) {
  const OwnChange change;
  const std::string from = ToNative(source);
  const std::string to = ToNative(destination);
  if (::rename(from.c_str(), to.c_str()) != 0) Raise(VbErrorFromErrno(errno, kErrFileNotFound));
}

std::optional<std::int16_t> FindAttr(std::string_view path) {
  FolderScope* scope = FolderScope::Current();
  const auto look = [&]() -> std::optional<std::int16_t> {
    if (scope != nullptr) {
      if (auto seen = scope->Stat(path)) {
        if (!seen->exists) return std::nullopt;
        return AttributesOf(seen->st, BaseName(seen->native));
      }
    }
    struct stat st{};
    const std::string native = ToNative(path);
    if (!StatPath(native, st)) return std::nullopt;
    return AttributesOf(st, BaseName(native));
  };
  // A folder scope answers a path asked about a moment ago without a look.
  return scope != nullptr ? scope->Attributes(path, look) : look();
}

std::int16_t GetAttr(std::string_view path) {
  const std::optional<std::int16_t> attrs = FindAttr(path);
  if (!attrs) Raise(kErrFileNotFound);
  return *attrs;
}

void SetAttr(std::string_view path, std::int16_t attributes) {
  const OwnChange change;
  if (attributes & (vbDirectory | vbVolume)) Raise(kErrInvalidCall);
  struct stat st{};
  std::string native = ExistingNative(path, kErrFileNotFound, st);
  if (IsNativeFileOpen(native, false)) Raise(kErrFileAlreadyOpen);
  mode_t mode = st.st_mode & 07777;
  if (attributes & vbReadOnly) mode &= static_cast<mode_t>(~(S_IWUSR | S_IWGRP | S_IWOTH));
  else mode |= S_IWUSR;
  if (mode != (st.st_mode & 07777) && chmod(native.c_str(), mode) != 0)
    RaiseErrno(errno, kErrFileNotFound, kErrPathFileAccess);
}

void Kill(std::string_view pathname) {
  const OwnChange change;
  std::string full = FullWindowsPath(pathname);
  Split sp = SplitFull(full);
  if (!HasWildcards(sp.name)) {
    DeleteFile(ToNative(full));
    return;
  }
  if (HasWildcards(sp.folder)) Raise(kErrBadFileNameOrNumber);
  std::string native_dir = ToNative(sp.folder);
  std::vector<std::string> names = ListMatches(native_dir, sp.name, vbNormal, true);
  if (names.empty()) Raise(kErrFileNotFound);
  for (const auto& name : names) DeleteFile(JoinNative(native_dir, name));
}

void Name(std::string_view old_path, std::string_view new_path) {
  const OwnChange change;
  std::string old_full = FullWindowsPath(old_path);
  std::string new_full = FullWindowsPath(new_path);
  if (DriveOf(old_full) != DriveOf(new_full)) Raise(kErrRenameAcrossDisks);
  struct stat old_st{};
  std::string old_native = ExistingNative(old_full, kErrFileNotFound, old_st);
  if (IsNativeFileOpen(old_native, false)) Raise(kErrPathFileAccess);

  Split sp = SplitFull(new_full);
  if (sp.name.empty() || HasWildcards(sp.name)) Raise(kErrBadFileNameOrNumber);
  std::string new_dir = ToNative(sp.folder);
  if (!IsDir(new_dir)) Raise(kErrPathNotFound);
  // The target as written; an entry that equals it ignoring case is the
  // target too, unless it is the old entry itself (a change of case).
  std::string new_native = JoinNative(new_dir, sp.name);
  std::string existing = OnDiskName(new_dir, sp.name);
  if (!existing.empty()) {
    struct stat st{};
    if (StatPath(JoinNative(new_dir, existing), st) &&
        !(st.st_dev == old_st.st_dev && st.st_ino == old_st.st_ino))
      Raise(kErrFileAlreadyExists);
  }
  if (old_native == new_native) return;
  bool same_entry = !existing.empty();
  int rc = same_entry ? rename(old_native.c_str(), new_native.c_str())
                      : renameat2(AT_FDCWD, old_native.c_str(), AT_FDCWD, new_native.c_str(), RENAME_NOREPLACE);
  struct stat target_st{};
  if (rc != 0 && !same_entry && (errno == ENOSYS || errno == EINVAL) && !StatPath(new_native, target_st)) {
    // File systems without the no-replace flag: the check above stands.
    rc = rename(old_native.c_str(), new_native.c_str());
  }
  if (rc != 0) {
    int err = errno;
    if (err == EEXIST || err == ENOTEMPTY) Raise(kErrFileAlreadyExists);
    if (err == EINVAL) Raise(kErrPathFileAccess);  // a folder into itself
    RaiseErrno(err, kErrFileNotFound, kErrPathFileAccess);
  }
}

void MkDir(std::string_view path) {
  const OwnChange change;
  std::string native = ToNative(path);
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  // The call itself tells what a look first would: an entry of that name
  // (a file, a folder, a link) is EEXIST, a missing parent ENOENT and a
  // parent that is no folder ENOTDIR (both "path not found").
  if (mkdir(native.c_str(), 0777) != 0) {
    int err = errno;
    if (err == EEXIST) Raise(kErrPathFileAccess);
    RaiseErrno(err, kErrPathNotFound, kErrPathFileAccess);
  }
  FolderScope::Made(path);
}

void RmDir(std::string_view path) {
  const OwnChange change;
  std::string native = ToNative(path);
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  struct stat st{};
  if (!StatPath(native, st)) Raise(kErrPathNotFound);
  if (!S_ISDIR(st.st_mode)) Raise(kErrPathFileAccess);
  if (rmdir(native.c_str()) != 0) RaiseErrno(errno, kErrPathNotFound, kErrPathFileAccess);
}

std::string StagingName(const std::string& native) {
  return native + ".~" + std::to_string(OwnPid()) + ".tmp";
}

bool WriteStaging(const std::string& native, std::string_view bytes, int& err_OUT) {
  return WriteStaging(native, bytes, {}, err_OUT);
}

bool WriteStaging(const std::string& native, std::string_view bytes, std::string_view more, int& err_OUT) {
  return FillStaging(StagingName(native), err_OUT, [&](int fd) {
    const int err = WriteAll(fd, bytes.data(), bytes.size());
    return err != 0 ? err : WriteAll(fd, more.data(), more.size());
  });
}

int WriteAll(int fd, const char* p, std::size_t n) {
  if (n > 0) {
    if (const int fault = TestWriteFault()) return fault;
  }
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return 0;
}

bool AppendWhole(std::string_view path, std::string_view bytes, int& err_OUT) {
  const OwnChange change;
  err_OUT = 0;
  const std::string native = ToNative(path);
  Fd f{open(native.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666)};
  if (f.fd < 0) {
    err_OUT = errno;
    return false;
  }
  // 1. The lock keeps every other append out between the length taken here
  // and a cut below; it goes with the descriptor's close.
  while (flock(f.fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      err_OUT = errno;
      return false;
    }
  }
  struct stat st{};
  if (fstat(f.fd, &st) != 0) {
    err_OUT = errno;
    return false;
  }
  // 2. The bytes; whatever part of them the disk took when it could not take
  // all is cut off again.
  const int err = WriteAll(f.fd, bytes.data(), bytes.size());
  if (err == 0) return true;
  if (ftruncate(f.fd, st.st_size) != 0) {
    // The part stays; the error of the append is the one to report.
  }
  err_OUT = err;
  return false;
}

void FileCopy(std::string_view source, std::string_view destination, const WholeRead* read) {
  const OwnChange change;
  struct stat src_st{};
  // 1. The source opened first and looked at through its descriptor; one
  // that does not open is looked at by its path, and the open's error
  // raised where it always was (after the target's checks).
  // The caller's read of the source gives its descriptor, and its bytes
  // while the source is unchanged since.
  const std::string src = ToNative(source);
  if (read && !(read->Ok() && read->Native() == src)) read = nullptr;
  Fd own{read ? -1 : open(src.c_str(), O_RDONLY | O_CLOEXEC)};
  const int open_err = !read && own.fd < 0 ? errno : 0;
  const int in_fd = read ? read->Fd() : own.fd;
  if (!(in_fd >= 0 && fstat(in_fd, &src_st) == 0) && !StatPath(src, src_st)) Raise(kErrFileNotFound);
  if (S_ISDIR(src_st.st_mode)) Raise(kErrFileNotFound);
  if (IsNativeFileOpen(src, true)) Raise(kErrPermissionDenied);

  std::string dst_full = FullWindowsPath(destination);
  if (dst_full.back() == '\\') Raise(kErrPathFileAccess);
  std::string dst = ToNative(dst_full);
  // A target that exists lies in a folder; a missing one whose folder is
  // missing too fails the new file's making with the same error, so the
  // folder is looked at only when the source could not be opened (whose
  // error comes after this one). A target the folder scope's listing lacks
  // is missing, in a folder that is there, without a look of its own.
  struct stat dst_st{};
  bool dst_there = false;
  FolderScope* scope = FolderScope::Current();
  const auto seen = scope ? scope->Stat(dst_full) : std::nullopt;
  if (!seen || seen->exists) {
    dst_there = stat(dst.c_str(), &dst_st) == 0;
    if (!dst_there && (in_fd < 0 || errno != ENOENT) && !IsDir(ParentNative(dst))) Raise(kErrPathNotFound);
  }
  if (dst_there) {
    if (S_ISDIR(dst_st.st_mode)) Raise(kErrPathFileAccess);
    if (dst_st.st_dev == src_st.st_dev && dst_st.st_ino == src_st.st_ino) Raise(kErrPathFileAccess);
    if (!(dst_st.st_mode & S_IWUSR)) Raise(kErrPathFileAccess);
    if (IsNativeFileOpen(dst, false)) Raise(kErrPermissionDenied);
  }

  if (in_fd < 0) RaiseErrno(open_err, kErrFileNotFound, kErrPermissionDenied);
  // 2. The copy gets the target's name only once all its bytes are written:
  // a failed or killed copy leaves the target as it was (or absent), never a
  // part of the source under the target's name. A new target is filled
  // unnamed and linked at the end; an existing one is replaced by a staging
  // file renamed over it.
  bool copy_failed = false;
  int err = 0;
  const auto fill = [&](int out) {
    const bool as_read = read && UnchangedSince(read->Status(), src_st);
    if (const int copy_err = as_read ? WriteAll(out, read->Bytes().data(), read->Bytes().size())
                                     : CopyContents(in_fd, out, src_st.st_size)) {
      copy_failed = true;
      return copy_err;
    }
    // The copy keeps the source's last-write time and read-only state; its
    // rights need setting only where the file was not made with them.
    timespec times[2] = {src_st.st_atim, src_st.st_mtim};
    futimens(out, times);
    const mode_t rights = src_st.st_mode & 07777;
    const int mask = CreationMask();
    if (mask < 0 || (kMadeRights & ~mask) != static_cast<int>(rights)) fchmod(out, rights);
    return 0;
  };
  const bool done = dst_there ? ReplaceWhole(dst, err, fill) : CreateWhole(dst, err, fill);
  if (done) return;
  if (copy_failed) RaiseErrno(err, 57, kErrPermissionDenied);
  RaiseErrno(err, kErrPathNotFound, kErrPathFileAccess);
}

bool ReadHead(std::string_view path, std::size_t limit, std::string& text_OUT, bool& cut_OUT) {
  text_OUT.clear();
  cut_OUT = false;
  std::string native;
  try {
    native = ToNative(path);
  } catch (const VbError&) {
    return false;
  }
  return ReadHeadNative(native, limit, text_OUT, cut_OUT);
}

bool ReadHeadNative(const std::string& native, std::size_t limit, std::string& text_OUT, bool& cut_OUT) {
  text_OUT.clear();
  cut_OUT = false;
  // Not blocking on a pipe or a device that waits for a writer: only a
  // regular file is read.
  Fd in{::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  struct stat st{};
  if (in.fd < 0 || ::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return false;
  std::size_t want = static_cast<std::size_t>(st.st_size);
  if (limit > 0 && want >= limit) {
    want = limit;
    cut_OUT = true;
  }
  text_OUT.resize(want);
  std::size_t got = 0;
  while (got < want) {
    const ssize_t r = ::pread(in.fd, text_OUT.data() + got, want - got, static_cast<off_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  // A file cut shorter meanwhile gives what it still holds.
  text_OUT.resize(got);
  if (got < want) cut_OUT = false;
  return got > 0;
}

bool CutFile(std::string_view path, std::int64_t length) {
  const OwnChange change;
  try {
    return length >= 0 && ::truncate(ToNative(path).c_str(), static_cast<off_t>(length)) == 0;
  } catch (const VbError&) {
    return false;
  }
}

bool WriteWhole(std::string_view destination, std::string_view bytes, int& err_OUT) {
  const OwnChange change;
  const std::string native = ToNative(destination);
  return ReplaceWhole(native, err_OUT, [&](int fd) { return WriteAll(fd, bytes.data(), bytes.size()); });
}

bool WriteWholeNative(const std::string& native_destination, std::string_view bytes, int& err_OUT) {
  const OwnChange change;
  return ReplaceWhole(native_destination, err_OUT,
                        [&](int fd) { return WriteAll(fd, bytes.data(), bytes.size()); });
}

bool CopyWhole(std::string_view source, std::string_view destination, int& err_OUT) {
  const OwnChange change;
  const std::string from = ToNative(source);
  const std::string native = ToNative(destination);
  Fd in{::open(from.c_str(), O_RDONLY | O_CLOEXEC)};
  if (in.fd < 0) {
    err_OUT = errno;
    return false;
  }
  return ReplaceWhole(native, err_OUT, [&](int fd) {
    std::vector<char> buf(64 * 1024);
    for (;;) {
      const ssize_t r = ::read(in.fd, buf.data(), buf.size());
      if (r < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      if (r == 0) return 0;
      if (const int err = WriteAll(fd, buf.data(), static_cast<std::size_t>(r))) return err;
    }
  });
}

void ChDir(std::string_view path) {
  std::string full = FullWindowsPath(path);
  if (!IsDir(ToNative(full))) Raise(kErrPathNotFound);
  SetCurrentFolder(LongPathName(full));
}

void ChDrive(std::string_view drive) {
  if (drive.empty()) return;
  SetCurrentDrive(drive[0]);
}

std::string CurDir(std::string_view drive) {
  return CurrentFolder(drive.empty() ? 0 : drive[0]);
}

int WriteProbe(std::string_view windows_folder) {
  const std::string probe =
      JoinNative(ToNative(windows_folder), ".velto-write-probe-" + std::to_string(::getpid()));
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return errno == EEXIST ? 0 : errno;
  ::close(fd);
  ::unlink(probe.c_str());
  return 0;
}

}  // namespace velto::runtime
