// Changes of the mount table, for the caches that inotify keeps current
// (the folder name indexes here, the INI change watch in platform/).
//
// An inotify watch follows a folder (its inode), not its path. A file system
// mounted over a watched folder, or over any folder above it, hides that
// folder without a single event: the watch goes on reporting the hidden
// folder, and whatever is made, changed or deleted on the new file system is
// never seen. The kernel does mark every open /proc/self/mountinfo when a
// file system of this process's mount namespace is mounted, unmounted, moved
// or remounted; a look at that mark tells a watcher that its watches may no
// longer follow their paths, so it drops them and starts afresh.
// - The mark is kept per open file: each watcher opens its own, and a child
//   made by fork opens its own again (the inherited one is shared with the
//   parent, whose mark it would take).
// - Where the table cannot be opened, mounts cannot be followed and the
//   watcher must not use its watches at all.
#pragma once

namespace velto::runtime {

// A descriptor of /proc/self/mountinfo to look at for changes, or -1.
int OpenMountTable();

// What one look without waiting found.
struct NoticeLook {
  // Events wait on the inotify descriptor (or the look failed: read it).
  bool events = false;
  // The mount table changed since the last look through `mount_fd`.
  bool mounts_changed = false;
};

// One look at an inotify descriptor and a mount table descriptor together
// (one system call, like the empty read it replaces). A failed look reports
// a change of the mount table, so nothing is trusted on it.
NoticeLook LookForNotices(int notify_fd, int mount_fd);

}  // namespace velto::runtime
