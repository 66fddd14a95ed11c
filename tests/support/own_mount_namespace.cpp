// Every test process runs in a mount namespace of its own, so a file system
// one test mounts (a small tmpfs for a full disk, a read-only bind) is seen by
// no test running beside it under `ctest -j`. Without this, such a mount is a
// real change of the machine's mounts for every other test process: their
// caches rightly drop what they hold, and a test asserting a warm cache fails
// for a reason of its neighbour's.
//
// The namespace is taken before anything else runs in the process (an open
// /proc/self/mountinfo keeps reporting the namespace it was opened in), and
// the programs a test starts inherit it. Where taking one is refused (no
// right to, outside root), the process stays where it is: the mounting tests
// skip there anyway.
#include <sched.h>
#include <sys/mount.h>

namespace {

__attribute__((constructor(101))) void TakeOwnMountNamespace() {
  if (::unshare(CLONE_NEWNS) != 0) return;
  // Mounts made here must not travel back to the namespace we came from.
  ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
}

}  // namespace
