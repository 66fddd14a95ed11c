// A file filled inside a folder held by descriptor, named there at the end.
#include "runtime/pinned_file.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "runtime/filesys.h"
#include "runtime/test_faults.h"
#include "runtime/whole_file.h"

namespace velto::runtime {

namespace {

// The kernel walks the whole path in one call and refuses any link on the
// way (openat2, Linux 5.6); -1 with ENOSYS where it cannot.
int OpenFolderInOneCall(const std::string& native_folder) {
#ifdef SYS_openat2
  static std::atomic<bool> missing{false};
  if (!missing.load(std::memory_order_relaxed) && !TestSwitchOn(TestSwitch::kRefuseOneCallWalk)) {
    open_how how{};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, native_folder.c_str(), &how, sizeof how);
    if (fd >= 0 || errno != ENOSYS) return static_cast<int>(fd);
    missing.store(true, std::memory_order_relaxed);
  }
#endif
  errno = ENOSYS;
  return -1;
}

}  // namespace

int OpenFolderNoLinks(const std::string& native_folder, int& err_OUT) {
  err_OUT = 0;
  // A resolved path holds no "." or ".." part; one here is refused.
  bool dot_part = false;
  for (std::size_t pos = 0; pos != std::string::npos && !dot_part;) {
    const std::size_t end = native_folder.find('/', pos + 1);
    const std::string_view part = std::string_view(native_folder).substr(
        pos + 1, end == std::string::npos ? std::string_view::npos : end - pos - 1);
    dot_part = part == "." || part == "..";
    pos = end;
  }
  if (!native_folder.starts_with('/') || dot_part) {
    err_OUT = EINVAL;
    return -1;
  }
  if (const int fd = OpenFolderInOneCall(native_folder); fd >= 0 || errno != ENOSYS) {
    if (fd < 0) err_OUT = errno;
    return fd;
  }
  // Else one name at a time, each relative to the folder before it.
  constexpr int kStep = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  int at = ::open("/", kStep);
  std::size_t pos = 1;
  while (at >= 0 && pos < native_folder.size()) {
    std::size_t end = native_folder.find('/', pos);
    if (end == std::string::npos) end = native_folder.size();
    const std::string name = native_folder.substr(pos, end - pos);
    pos = end + 1;
    if (name.empty()) continue;
    const int next = ::openat(at, name.c_str(), kStep);
    const int saved = errno;
    ::close(at);
    errno = saved;
    at = next;
  }
  if (at < 0) err_OUT = errno;
  return at;
}

PinnedFile::~PinnedFile() { Abandon(); }

void PinnedFile::CloseFolder() {
  if (folder_ >= 0) ::close(folder_);
  folder_ = -1;
}

bool PinnedFile::Open(const std::string& native_path, std::string_view staging_ending, int& err_OUT) {
  Abandon();
  err_OUT = 0;
  // 1. The folder, walked without links and held from here on.
  const std::size_t slash = native_path.rfind('/');
  if (slash == std::string::npos || slash + 1 >= native_path.size()) {
    err_OUT = EINVAL;
    return false;
  }
  folder_ = OpenFolderNoLinks(slash == 0 ? "/" : native_path.substr(0, slash), err_OUT);
  if (folder_ < 0) return false;
  leaf_ = native_path.substr(slash + 1);
  staging_leaf_ = leaf_ + std::string(staging_ending);
  // 2. The staging file, made new; one left by a fill that never ended goes
  // first (the entry itself, never what a link there names).
  constexpr int kMake = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  fd_ = ::openat(folder_, staging_leaf_.c_str(), kMake, kMadeRights);
  if (fd_ < 0 && errno == EEXIST && ::unlinkat(folder_, staging_leaf_.c_str(), 0) == 0) {
    fd_ = ::openat(folder_, staging_leaf_.c_str(), kMake, kMadeRights);
  }
  if (fd_ < 0) {
    err_OUT = errno;
    CloseFolder();
    return false;
  }
  return true;
}

int PinnedFile::Write(std::string_view bytes) {
  if (fd_ < 0) return EBADF;
  return WriteAll(fd_, bytes.data(), bytes.size());
}

bool PinnedFile::Finish(int& err_OUT) {
  err_OUT = 0;
  if (fd_ < 0) {
    err_OUT = EBADF;
    return false;
  }
  if (::close(fd_) != 0) err_OUT = errno;
  fd_ = -1;
  // The staging file takes the final name in the held folder in one step.
  if (::renameat(folder_, staging_leaf_.c_str(), folder_, leaf_.c_str()) != 0) {
    if (err_OUT == 0) err_OUT = errno;
    ::unlinkat(folder_, staging_leaf_.c_str(), 0);
  }
  CloseFolder();
  return err_OUT == 0;
}

void PinnedFile::Abandon() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
    ::unlinkat(folder_, staging_leaf_.c_str(), 0);
  }
  CloseFolder();
}

}  // namespace velto::runtime
