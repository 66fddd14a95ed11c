// The file last read whole within a OneLook, held for a copy of it.
#include "runtime/held_read.h"

#include <unistd.h>

#include "runtime/change_notices.h"
#include "runtime/folder_scope.h"

namespace velto::runtime {
namespace {

struct Held {
  std::string native;
  pid_t owner = 0;  // the process that opened the descriptor
  HeldRead read;
};

thread_local Held t_held;

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace

bool HoldingReads() { return FolderScope::OneLookOpen(); }

void HoldRead(const std::string& native, int fd, const struct stat& st, std::string_view bytes) {
  DropHeldRead();
  t_held.native = native;
  t_held.owner = OwnPid();
  t_held.read.fd = fd;
  t_held.read.st = st;
  t_held.read.bytes.assign(bytes);
}

std::optional<HeldRead> TakeHeldRead(const std::string& native) {
  if (t_held.read.fd < 0 || t_held.native != native) return std::nullopt;
  // A child made by fork shares the descriptor's position with its parent:
  // it closes its copy and reads the file itself.
  if (t_held.owner != OwnPid()) {
    DropHeldRead();
    return std::nullopt;
  }
  std::optional<HeldRead> out(std::move(t_held.read));
  t_held = Held{};
  return out;
}

void DropHeldRead() {
  if (t_held.read.fd >= 0) ::close(t_held.read.fd);
  t_held = Held{};
}

bool UnchangedSince(const struct stat& then, const struct stat& now) {
  return then.st_dev == now.st_dev && then.st_ino == now.st_ino && then.st_size == now.st_size &&
         SameTime(then.st_mtim, now.st_mtim) && SameTime(then.st_ctim, now.st_ctim);
}

}  // namespace velto::runtime
