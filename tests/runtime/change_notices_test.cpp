#include "runtime/change_notices.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/support/temp_prefix.h"

namespace velto::runtime {
namespace {

// Runs `body` in a child made by fork and gives its exit code (-1: it did
// not exit normally).
template <typename Body>
int InChild(Body body) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(body());
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Every fork counts one generation more in the child; a set opened before a
// fork is the parent's there, and the child closing its copies leaves the
// parent's set taking its notices.
TEST(ChangeNoticeTest, AChildTellsItsParentsSetFromItsOwnAndClosingItLeavesTheParentsOpen) {
  testing::TempPrefix prefix;
  NoticeSet parent;
  if (!parent.Open()) GTEST_SKIP() << "no inotify instance or mount table here";
  const std::uint64_t generation = ForkGeneration();
  EXPECT_FALSE(parent.inherited());

  const int code = InChild([&] {
    if (ForkGeneration() != generation + 1) return 1;
    if (!parent.inherited()) return 2;
    parent.Close();
    NoticeSet own;
    if (!own.Open() || own.inherited()) return 3;
    // A grandchild counts once more, and sees its parent's set as inherited.
    const int grandchild = InChild([&] { return ForkGeneration() == generation + 2 && own.inherited() ? 0 : 1; });
    return grandchild == 0 ? 0 : 4;
  });
  EXPECT_EQ(code, 0) << "1: generation not counted, 2: the parent's set not told, 3: own set, 4: grandchild";

  EXPECT_EQ(ForkGeneration(), generation) << "a parent's count never moves";
  EXPECT_FALSE(parent.inherited());
  ASSERT_GE(inotify_add_watch(parent.notify_fd(), prefix.root().c_str(), IN_CREATE), 0);
  const int fd = ::open((prefix.root() + "/made").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_TRUE(parent.Look().events) << "the child's Close left the parent's set open";
  parent.Close();
}

}  // namespace
}  // namespace velto::runtime
