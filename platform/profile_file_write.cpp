#include "platform/profile_file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/profile.h"
#include "platform/profile_path.h"
#include "platform/profile_watch.h"
#include "runtime/folder_scope.h"
#include "runtime/change_notices.h"
#include "runtime/whole_file.h"

namespace velto::platform {
namespace {

// The system error of this thread's last failed write (0: none, or a
// refusal that no system call made), kept right after the failing call.
thread_local int g_last_write_error = 0;

// Descriptors of files this thread writes in place or at their end, kept
// open between writes (a queue's counter and its side file are written on
// every append). One serves only while the change watch says the name still
// stands for the file it was opened on; anything else is opened anew.
class WriteFds {
 public:
  ~WriteFds() {
    for (Slot& s : slots_) ::close(s.fd);
  }
  // An open descriptor of `native` (O_WRONLY, with O_APPEND when `append`),
  // or -1 with errno set.
  int Get(const std::string& native, bool append) {
    const std::uint64_t rebinds = WatchRebindCount(native);
    for (Slot& s : slots_) {
      if (s.append == append && s.native == native && rebinds != 0 && s.rebinds == rebinds) {
        s.last_use = ++uses_;
        return s.fd;
      }
    }
    // A descriptor is opened: each kept one is checked against its own
    // file's count, as the events just taken left it, and one whose name
    // moved is good for nothing any more (nor holds a removed file open).
    for (std::size_t i = slots_.size(); i-- > 0;) {
      const Slot& s = slots_[i];
      const bool same = s.append == append && s.native == native;
      if (same || (s.native != native && WatchRebindCount(s.native, false) != s.rebinds)) Drop(i);
    }
    const int fd = open(native.c_str(), O_WRONLY | O_CLOEXEC | (append ? O_APPEND : 0));
    if (fd < 0 || rebinds == 0) return fd;
    if (slots_.size() >= kSlots) {
      std::size_t oldest = 0;
      for (std::size_t i = 1; i < slots_.size(); ++i) {
        if (slots_[i].last_use < slots_[oldest].last_use) oldest = i;
      }
      Drop(oldest);
    }
    slots_.push_back(Slot{native, append, fd, rebinds, ++uses_});
    return fd;
  }
  // Done with `fd` from Get: closed unless it is kept. After a failed write
  // nothing is kept for the file.
  void Put(int fd, const std::string& native, bool ok) {
    bool kept = false;
    for (const Slot& s : slots_) kept = kept || s.fd == fd;
    if (!ok) Forget(native);
    if (!kept) ::close(fd);
  }
  // Closed and forgotten: the file is replaced or its write failed.
  void Forget(const std::string& native) {
    for (std::size_t i = slots_.size(); i-- > 0;) {
      if (slots_[i].native == native) Drop(i);
    }
  }

 private:
  static constexpr std::size_t kSlots = 8;
  struct Slot {
    std::string native;
    bool append = false;
    int fd = -1;
    std::uint64_t rebinds = 0;
    std::uint64_t last_use = 0;
  };
  void Drop(std::size_t i) {
    ::close(slots_[i].fd);
    slots_.erase(slots_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  std::vector<Slot> slots_;
  std::uint64_t uses_ = 0;
};

WriteFds& ThreadWriteFds() {
  thread_local WriteFds fds;
  return fds;
}

}  // namespace

bool KeepWriteError(int err) {
  g_last_write_error = err;
  return false;
}

void ClearWriteError() { g_last_write_error = 0; }

int ProfileLastWriteError() { return g_last_write_error; }

bool ReplaceFile(const std::string& native, const std::string& text, bool existed, mode_t mode) {
  static std::atomic<std::uint64_t> counter{0};
  ThreadWriteFds().Forget(native);
  const std::string folder = FolderOf(native);
  std::string temp;
  int fd = -1;
  // The temporary file is made with the rights the file has; they need
  // setting again only when the creation mask takes some of them away.
  const mode_t made = existed ? mode : 0666;
  const int mask = runtime::CreationMask();
  const bool rights_set = mask >= 0 && (made & static_cast<mode_t>(mask)) == 0 && (made & 07000) == 0;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = folder + (folder == "/" ? "" : "/") + ".velto-ini." + std::to_string(runtime::OwnPid()) + "." +
           std::to_string(counter++) + ".tmp";
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, made);
    if (fd < 0 && errno != EEXIST) return KeepWriteError(errno);
  }
  if (fd < 0) return KeepWriteError(EEXIST);
  bool ok = true;
  if (existed && !rights_set) fchmod(fd, mode);  // keep the file's access rights
  std::size_t done = 0;
  while (ok && done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = KeepWriteError(errno);
    } else {
      done += static_cast<std::size_t>(n);
    }
  }
  if (close(fd) != 0 && ok) ok = KeepWriteError(errno);
  if (ok && rename(temp.c_str(), native.c_str()) != 0) ok = KeepWriteError(errno);
  if (!ok) unlink(temp.c_str());
  // The folder changed: a folder scope of this thread looks at it again.
  runtime::FolderScope::LookAgain();
  return ok;
}

bool AppendToFile(const std::string& native, std::string_view tail, off_t old_size) {
  WriteFds& fds = ThreadWriteFds();
  const int fd = fds.Get(native, true);
  if (fd < 0) return KeepWriteError(errno);
  std::size_t done = 0;
  bool ok = true;
  while (ok && done < tail.size()) {
    const ssize_t n = write(fd, tail.data() + done, tail.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = KeepWriteError(errno);
    } else {
      done += static_cast<std::size_t>(n);
    }
  }
  if (!ok && done > 0 && ftruncate(fd, old_size) != 0) {
    // The part written stays; it ends without a line break, so the next
    // change rewrites the file whole and reads it as a line of its own.
  }
  fds.Put(fd, native, ok);
  return ok;
}

bool OverwriteInPlace(const std::string& native, std::string_view bytes, off_t at,
                      std::optional<std::string_view> grown_from) {
  WriteFds& fds = ThreadWriteFds();
  const int fd = fds.Get(native, false);
  if (fd < 0) return KeepWriteError(errno);
  ssize_t n;
  do {
    n = pwrite(fd, bytes.data(), bytes.size(), at);
  } while (n < 0 && errno == EINTR);
  const bool ok = n == static_cast<ssize_t>(bytes.size()) || KeepWriteError(n < 0 ? errno : ENOSPC);
  // A part written is taken back. Should that fail too, nothing more is
  // tried: the caller trusts no copy of the file, so the next read takes it
  // as it then stands.
  if (!ok && n > 0 && grown_from) {
    const bool undone =
        pwrite(fd, grown_from->data(), grown_from->size(), at) == static_cast<ssize_t>(grown_from->size()) &&
        ftruncate(fd, at + static_cast<off_t>(grown_from->size())) == 0;
    static_cast<void>(undone);
  }
  fds.Put(fd, native, ok);
  return ok;
}

}  // namespace velto::platform
