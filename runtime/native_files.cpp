/*
 * Wraps POSIX calls on native paths and turns their failures into return values, keeping no state
 * between calls; only the replacing write goes through ReplaceWhole, the rest act on the path
 * directly.
 */
#include "runtime/native_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/change_notices.h"
#include "runtime/filesys.h"
#include "runtime/whole_file.h"

namespace velto::runtime {

bool MakePrivateFile(const std::string& native) {
  // O_EXCL makes the test and the creation one step, so of two racing callers only one gets true.
  const int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  NoticeOwnChange();
  return true;
}

bool ReadWholeNative(const std::string& native, std::string& bytes_OUT) {
  bytes_OUT.clear();
  const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    // A signal that interrupts the read has moved no bytes, so the same read is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes_OUT.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}

std::vector<std::string> FolderEntryNames(const std::string& native) {
  std::vector<std::string> out;
  if (DIR* d = ::opendir(native.c_str())) {
    while (dirent* e = ::readdir(d)) out.emplace_back(e->d_name);
    ::closedir(d);
  }
  return out;
}

bool EntryThere(const std::string& native) {
  struct stat st{};
  return ::lstat(native.c_str(), &st) == 0;
}

bool RenameNative(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()) == 0; }

bool RemoveNative(const std::string& native) { return ::unlink(native.c_str()) == 0; }

bool ReplacePrivateFile(const std::string& native, std::string_view bytes) {
  int err = 0;
  return ReplaceWhole(native, err, [&](int fd) {
    // Unlike a mode given to open, fchmod is not cut by the creation mask; if it fails, no byte is
    // written.
    if (::fchmod(fd, 0600) != 0) return errno;
    return WriteAll(fd, bytes.data(), bytes.size());
  });
}

}  // namespace velto::runtime
