#include "fetcher/queue_watch.h"

#include <limits.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/loop.h"
#include "runtime/text.h"

namespace velto {

namespace {

constexpr std::uint32_t kFolderEvents = IN_MOVED_TO | IN_CREATE | IN_ONLYDIR;
constexpr std::uint32_t kFileEvents = IN_MODIFY;
// One event of the longest name the kernel reports.
constexpr std::size_t kLongestEvent = sizeof(inotify_event) + NAME_MAX + 1;

}  // namespace

QueueWatch::~QueueWatch() { Stop(); }

bool QueueWatch::Start(const std::string& native_path, std::function<void()> on_change) {
  Stop();
  const std::size_t slash = native_path.rfind('/');
  if (slash == std::string::npos || slash + 1 >= native_path.size()) return false;
  const std::string folder = slash == 0 ? "/" : native_path.substr(0, slash);
  const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return false;
  // 1. The folder first: a file made or put in place from now on is seen,
  // so the file watch below can never miss its file.
  const int folder_wd = inotify_add_watch(fd, folder.c_str(), kFolderEvents);
  if (folder_wd < 0) {
    close(fd);
    return false;
  }
  fd_ = fd;
  folder_wd_ = folder_wd;
  folder_ = folder;
  name_ = native_path.substr(slash + 1);
  on_change_ = std::move(on_change);
  // 2. The file as it is now (none yet: watched once it is made).
  WatchFile(native_path);
  platform::WatchFd(fd_, platform::kIoRead, [this](int, unsigned) { Drain(); });
  return true;
}

void QueueWatch::Stop() {
  if (fd_ < 0) return;
  platform::UnwatchFd(fd_);
  close(fd_);
  fd_ = folder_wd_ = file_wd_ = -1;
}

void QueueWatch::WatchFile(const std::string& native_path) {
  const int wd = inotify_add_watch(fd_, native_path.c_str(), kFileEvents);
  if (file_wd_ >= 0 && wd != file_wd_) inotify_rm_watch(fd_, file_wd_);
  file_wd_ = wd;
}

void QueueWatch::Drain() {
  bool changed = false;
  std::string renamed;  // the name the file was last made or put in place under
  bool lost = false;
  alignas(inotify_event) char buf[8192];
  for (;;) {
    const ssize_t got = read(fd_, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* ev = reinterpret_cast<const inotify_event*>(buf + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
      if ((ev->mask & IN_Q_OVERFLOW) != 0) {
        changed = lost = true;
      } else if (ev->wd == folder_wd_) {
        if (ev->len > 0 && runtime::TextEquals(ev->name, name_)) {
          changed = true;
          renamed = ev->name;
        }
      } else if (ev->wd == file_wd_ && (ev->mask & IN_IGNORED) != 0) {
        file_wd_ = -1;  // the file is gone; its successor is watched when it comes
      } else if (ev->wd == file_wd_ && (ev->mask & kFileEvents) != 0) {
        changed = true;
      }
    }
    // Room was left for another event: the queue was empty. Events that
    // came since keep the descriptor ready for the loop's next look.
    if (static_cast<std::size_t>(got) + kLongestEvent <= sizeof buf) break;
  }
  // The file made anew or replaced (or events lost): its watch moves to the
  // file now in place before anyone is told, so later writes wake again.
  if (!renamed.empty()) {
    WatchFile(folder_ + (folder_ == "/" ? "" : "/") + renamed);
  } else if (lost) {
    WatchFile(folder_ + (folder_ == "/" ? "" : "/") + name_);
  }
  if (changed && on_change_) on_change_();
}

}  // namespace velto
