// New files named only once whole: an unnamed file linked under its name,
// or a staging file renamed over it.
#include "runtime/whole_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <fcntl.h>
#include <unistd.h>

#include "runtime/filesys.h"
#include "runtime/test_faults.h"

namespace velto::runtime {
namespace {

// Whether /proc/self/fd is there to link an unnamed file through (it is on
// every usual system; a chroot or container may lack /proc). Mounts do not
// come and go under a running program, so it is looked at once.
bool ProcFdThere() {
  static const bool there = ::access("/proc/self/fd", X_OK) == 0;
  return there;
}

// The errors with which a file system refuses to make an unnamed file: no
// support in the file system (EOPNOTSUPP), or a kernel that does not know
// the flag and takes the folder for the file (EISDIR), or refuses the flags
// (EINVAL).
bool RefusesUnnamed(int err) { return err == EOPNOTSUPP || err == EISDIR || err == EINVAL; }

// The folder of a native path ("." for a bare name, "/" for one at the
// root).
std::string FolderOf(const std::string& native) {
  const std::size_t slash = native.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : native.substr(0, slash);
}

// Links the unnamed file open at `fd` under `name`; 0 or the errno. The
// descriptor itself is linked where the kernel allows it to this program
// (newer kernels do for a file it made; older ones only with a privilege,
// and refuse with ENOENT otherwise); else its /proc entry. A refusal is
// remembered, so each link after it takes one call.
int LinkUnnamed(int fd, const std::string& name) {
  static std::atomic<bool> by_descriptor{true};
  if (by_descriptor.load(std::memory_order_relaxed)) {
    if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    if (errno != ENOENT) return errno;
  }
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) return errno;
  by_descriptor.store(false, std::memory_order_relaxed);
  return 0;
}

}  // namespace

int CreationMask() {
  static const int mask = [] {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("Umask:", 0) == 0) return static_cast<int>(std::strtol(line.c_str() + 6, nullptr, 8));
    }
    return -1;
  }();
  return mask;
}

bool FillStaging(const std::string& staged, int& err_OUT, const std::function<int(int)>& fill) {
  err_OUT = 0;
  int fd = ::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kMadeRights);
  // A staging file left by an earlier process of the same number goes first.
  if (fd < 0 && errno == EEXIST && ::unlink(staged.c_str()) == 0) {
    fd = ::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kMadeRights);
  }
  if (fd < 0) {
    err_OUT = errno;
    return false;
  }
  int err = fill(fd);
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) {
    ::unlink(staged.c_str());
    err_OUT = err;
    return false;
  }
  return true;
}

bool ReplaceWhole(const std::string& native, int& err_OUT, const std::function<int(int)>& fill) {
  const std::string staged = StagingName(native);
  if (!FillStaging(staged, err_OUT, fill)) return false;
  if (::rename(staged.c_str(), native.c_str()) != 0) {
    err_OUT = errno;
    ::unlink(staged.c_str());
    return false;
  }
  return true;
}

bool CreateWhole(const std::string& native, int& err_OUT, const std::function<int(int)>& fill) {
  err_OUT = 0;
  // 1. An unnamed file in the target's folder; a file system that makes
  // none (or no /proc to link it through) takes the staging file instead.
  if (!ProcFdThere() || TestSwitchOn(TestSwitch::kRefuseUnnamedFiles)) return ReplaceWhole(native, err_OUT, fill);
  const int fd = ::open(FolderOf(native).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kMadeRights);
  if (fd < 0) {
    if (RefusesUnnamed(errno)) return ReplaceWhole(native, err_OUT, fill);
    err_OUT = errno;
    return false;
  }
  // 2. The contents, times and rights; a failure drops the file with its
  // descriptor, and no name ever showed it.
  int err = fill(fd);
  // 3. The name, once the file is whole. A name taken meanwhile is replaced
  // in one step: the file is linked as the staging file and renamed over it.
  bool named_new = false;
  if (err == 0) {
    err = LinkUnnamed(fd, native);
    named_new = err == 0;
    if (err == EEXIST) {
      const std::string staged = StagingName(native);
      err = LinkUnnamed(fd, staged);
      // A staging file left by an earlier process of the same number goes first.
      if (err == EEXIST && ::unlink(staged.c_str()) == 0) err = LinkUnnamed(fd, staged);
      if (err == 0 && ::rename(staged.c_str(), native.c_str()) != 0) {
        err = errno;
        ::unlink(staged.c_str());
      }
    }
  }
  // 4. A close that reports a lost write (a network file system) takes the
  // new name away again: the file under it may not be whole.
  if (::close(fd) != 0 && err == 0) {
    err = errno;
    if (named_new) ::unlink(native.c_str());
  }
  err_OUT = err;
  return err == 0;
}

}  // namespace velto::runtime
