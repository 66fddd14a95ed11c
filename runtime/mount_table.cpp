#include "runtime/mount_table.h"

#include <fcntl.h>
#include <poll.h>

#include <cerrno>

namespace velto::runtime {

int OpenMountTable() { return open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC); }

NoticeLook LookForNotices(int notify_fd, int mount_fd) {
  // The mount table reports a change as an exceptional condition (POLLPRI,
  // with POLLERR), and taking it in a poll clears it for that descriptor.
  pollfd fds[2] = {{notify_fd, POLLIN, 0}, {mount_fd, POLLPRI, 0}};
  NoticeLook look;
  int n;
  do {
    n = poll(fds, 2, 0);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    look.events = true;
    look.mounts_changed = true;
    return look;
  }
  if (n == 0) return look;
  look.events = (fds[0].revents & (POLLIN | POLLERR | POLLHUP | POLLNVAL)) != 0;
  look.mounts_changed = (fds[1].revents & (POLLPRI | POLLERR | POLLNVAL)) != 0;
  return look;
}

}  // namespace velto::runtime
