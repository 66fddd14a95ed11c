// A file opened and read whole once, for a look into its bytes and a copy.
#include "runtime/whole_read.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "runtime/paths.h"
#include "runtime/vb_error.h"

namespace velto::runtime {
namespace {

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace

WholeRead::~WholeRead() { Close(); }

void WholeRead::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  native_.clear();
  bytes_.clear();
  st_ = {};
}

bool WholeRead::Read(std::string_view path) {
  // Dropping the earlier read first lets one object be used again without leaking its descriptor.
  // Failures below leave fd_ at -1, so Ok() then says false.
  Close();
  std::string native;
  try {
    native = ToNative(path);
  } catch (const VbError&) {
    return false;
  }
  const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // The size is tested for 0 or less before the cast, as a negative off_t would turn into a huge
  // size_t.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
      static_cast<std::size_t>(st.st_size) > kWholeReadMax) {
    ::close(fd);
    return false;
  }
  // pread leaves the descriptor's position at the start for a copy through it.
  const auto want = static_cast<std::size_t>(st.st_size);
  bytes_.resize(want);
  std::size_t got = 0;
  while (got < want) {
    const ssize_t r = ::pread(fd, bytes_.data() + got, want - got, static_cast<off_t>(got));
    if (r < 0 && errno == EINTR) continue;
    // 0 means the end came early: a file of 1000 bytes cut to 600 after fstat stops with got at
    // 600 and fails below.
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  if (got < want) {
    ::close(fd);
    bytes_.clear();
    return false;
  }
  // The descriptor becomes the object's only here; until then each failing path closes it itself.
  fd_ = fd;
  native_ = std::move(native);
  st_ = st;
  return true;
}

// The status-change time also shows a rewrite that kept the size and set the last-write time back.
bool UnchangedSince(const struct stat& then, const struct stat& now) {
  return then.st_dev == now.st_dev && then.st_ino == now.st_ino && then.st_size == now.st_size &&
         SameTime(then.st_mtim, now.st_mtim) && SameTime(then.st_ctim, now.st_ctim);
}

}  // namespace velto::runtime
