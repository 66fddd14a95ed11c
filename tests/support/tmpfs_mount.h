// A tmpfs mounted over a folder, for tests of what a process sees when a
// file system appears over (or is grown under) a folder it already knows.
// Mounting needs the right to mount in this mount namespace (root); where it
// is refused, the reason says why and the test skips.
#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace velto::testing {

// Mounts an empty tmpfs of `size` ("1m") over `folder`; "" when it worked,
// else why not. Safe to call in a child made by fork (the mount is the
// parent's too: they share the mount namespace).
inline std::string MountTmpfs(const std::string& folder, const std::string& size) {
  const std::string options = "size=" + size + ",mode=0755";
  if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0) return "";
  return "mount -t tmpfs over " + folder + " was refused: " + std::strerror(errno) +
         (errno == EPERM ? " (no right to mount here)" : "");
}

// Gives the tmpfs over `folder` the new `size`, its files kept.
inline bool GrowTmpfs(const std::string& folder, const std::string& size) {
  const std::string options = "size=" + size;
  return ::mount("tmpfs", folder.c_str(), "tmpfs", MS_REMOUNT, options.c_str()) == 0;
}

// Lazily unmounts whatever is mounted over `folder` at its end (files there
// may still be open).
class TmpfsUnmount {
 public:
  explicit TmpfsUnmount(std::string folder) : folder_(std::move(folder)) {}
  ~TmpfsUnmount() {
    while (::umount2(folder_.c_str(), MNT_DETACH) == 0) {
    }
  }
  TmpfsUnmount(const TmpfsUnmount&) = delete;
  TmpfsUnmount& operator=(const TmpfsUnmount&) = delete;

 private:
  std::string folder_;
};

}  // namespace velto::testing
