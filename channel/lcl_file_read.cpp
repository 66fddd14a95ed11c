#include "channel/lcl_file_read.h"

#include <cerrno>
#include <cstdint>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "channel/lcl_page_fs.h"
#include "runtime/paths.h"
#include "runtime/vb_error.h"

namespace velto {

namespace {

// The largest file read whole: the checked opener counts lengths in 32 bits.
constexpr std::size_t kMaxWhole = std::numeric_limits<std::int32_t>::max() / 2;

// Closes the descriptor whichever way the read ends.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

bool LCL_ReadChecked(const std::string& path, std::size_t limit, std::string& bytes_OUT, bool& cut_OUT) {
  bytes_OUT.clear();
  cut_OUT = false;
  // 1. The name check the opener makes, from the open scope's listing.
  std::string msg;
  VbBool exists = kFalse;
  if (!LCL_CheckFileName(path, msg, exists) || !exists) return false;
  // 2. One open for reading; a pipe or a device never blocks it, and only a
  // regular file with bytes in it is read.
  std::string native;
  try {
    if (!LCL_NativePath(path, native)) native = runtime::ToNative(path);
  } catch (const runtime::VbError&) {
    return false;
  }
  const Descriptor in{::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  struct stat st{};
  if (in.fd < 0 || ::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return false;
  auto want = static_cast<std::size_t>(st.st_size);
  if (limit > 0 && want >= limit) {
    want = limit;
    cut_OUT = true;
  } else if (want > kMaxWhole) {
    return false;
  }
  // 3. The bytes; a file cut shorter meanwhile is left to the opener.
  bytes_OUT.resize(want);
  std::size_t got = 0;
  while (got < want) {
    const ssize_t r = ::pread(in.fd, bytes_OUT.data() + got, want - got, static_cast<off_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  if (got < want) {
    bytes_OUT.clear();
    cut_OUT = false;
    return false;
  }
  return true;
}

}  // namespace velto
