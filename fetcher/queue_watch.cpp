#include "fetcher/queue_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

#include "platform/loop.h"
#include "runtime/text.h"

namespace velto {

QueueWatch::~QueueWatch() { Stop(); }

bool QueueWatch::Start(const std::string& native_path, std::function<void()> on_change) {
  Stop();
  const std::size_t slash = native_path.rfind('/');
  if (slash == std::string::npos || slash + 1 >= native_path.size()) return false;
  const std::string folder = slash == 0 ? "/" : native_path.substr(0, slash);
  const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return false;
  if (inotify_add_watch(fd, folder.c_str(), IN_MODIFY | IN_MOVED_TO | IN_CREATE | IN_ONLYDIR) < 0) {
    close(fd);
    return false;
  }
  fd_ = fd;
  name_ = native_path.substr(slash + 1);
  on_change_ = std::move(on_change);
  platform::WatchFd(fd_, platform::kIoRead, [this](int, unsigned) { Drain(); });
  return true;
}

void QueueWatch::Stop() {
  if (fd_ < 0) return;
  platform::UnwatchFd(fd_);
  close(fd_);
  fd_ = -1;
}

void QueueWatch::Drain() {
  bool changed = false;
  alignas(inotify_event) char buf[8192];
  for (;;) {
    const ssize_t got = read(fd_, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* ev = reinterpret_cast<const inotify_event*>(buf + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
      if ((ev->mask & IN_Q_OVERFLOW) != 0 || (ev->len > 0 && runtime::TextEquals(ev->name, name_))) changed = true;
    }
  }
  if (changed && on_change_) on_change_();
}

}  // namespace velto
