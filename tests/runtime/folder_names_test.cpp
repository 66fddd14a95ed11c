#include "runtime/folder_names.h"

#include <fcntl.h>
#include <poll.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "runtime/change_notices.h"
#include "runtime/paths.h"
#include "tests/support/temp_prefix.h"
#include "tests/support/tmpfs_mount.h"

namespace velto::runtime {
namespace {

// A folder large enough to be indexed, changed behind the index's back with
// plain system calls (as another process would change it).
class FolderNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearFolderIndexes();
    prefix_.MakeDir("C:\\big");
    dir_ = prefix_.drive_c() + "/big";
    for (int i = 0; i < 200; ++i) Touch("Page" + std::to_string(i) + ".htm");
  }
  void TearDown() override { ClearFolderIndexes(); }
  void Touch(const std::string& name) {
    int fd = ::open((dir_ + "/" + name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  std::string dir_;
  testing::TempPrefix prefix_;
};

TEST_F(FolderNamesTest, ChangesMadeOutsideAreSeenWithoutListingAgain) {
  EXPECT_EQ(ToNative("C:\\BIG\\page7.HTM"), dir_ + "/Page7.htm");
  const std::size_t listed = FolderListingsMade();
  struct Step {
    const char* what;
    std::function<void()> change;
    const char* lookup;
    std::string found;  // "" = stays as written
  } steps[] = {
      {"created", [&] { Touch("NewOne.TXT"); }, "newone.txt", "NewOne.TXT"},
      {"renamed", [&] { std::rename((dir_ + "/NewOne.TXT").c_str(), (dir_ + "/Moved.Txt").c_str()); },
       "MOVED.TXT", "Moved.Txt"},
      {"old name gone", [] {}, "newone.txt", ""},
      {"deleted", [&] { ::unlink((dir_ + "/Page3.htm").c_str()); }, "PAGE3.HTM", ""},
      {"one of two spellings deleted", [&] { Touch("Twin.a"); Touch("TWIN.a"); ::unlink((dir_ + "/Twin.a").c_str()); },
       "twin.A", "TWIN.a"},
  };
  for (const auto& s : steps) {
    s.change();
    const std::string expected = dir_ + "/" + (s.found.empty() ? std::string(s.lookup) : s.found);
    EXPECT_EQ(ToNative(std::string("C:\\big\\") + s.lookup), expected) << s.what;
  }
  EXPECT_EQ(FolderListingsMade(), listed) << "every change came through the notices";
}

// The event loop's look after its wait (one poll over every watcher's
// descriptors) is the index's look for the turn: what another process made
// before it is answered in that turn without a look of the index's own, and
// what it made afterwards is seen in the next turn.
TEST_F(FolderNamesTest, TheLoopsPollTakesOthersChangesForItsTurn) {
  EXPECT_EQ(ToNative("C:\\big\\page7.htm"), dir_ + "/Page7.htm");
  // As platform/loop does after its wait.
  const auto loop_poll = [] {
    const std::vector<NoticePollSource> sources = NoticePollSources();
    std::vector<pollfd> fds;
    std::vector<std::pair<std::size_t, std::size_t>> at;
    for (const NoticePollSource& source : sources) {
      const std::size_t from = fds.size();
      at.emplace_back(from, source.add(fds));
    }
    ASSERT_GE(::poll(fds.data(), fds.size(), 0), 0);
    const std::uint64_t turn = NoticeTurnCount();
    for (std::size_t i = 0; i < sources.size(); ++i) sources[i].polled(fds.data() + at[i].first, at[i].second, turn);
  };
  {
    const NoticeTurn turn;
    Touch("Before.Poll");
    loop_poll();
    EXPECT_EQ(IndexedName(dir_, "before.poll", true), "Before.Poll");
    Touch("After.Poll");
  }
  const NoticeTurn next;
  loop_poll();
  EXPECT_EQ(IndexedName(dir_, "AFTER.poll", true), "After.Poll");
}

TEST_F(FolderNamesTest, AFolderReplacedIsListedAfresh) {
  EXPECT_EQ(FindFoldedName(dir_, "page1.htm"), "Page1.htm");
  std::filesystem::remove_all(dir_);
  std::filesystem::create_directories(dir_);
  for (int i = 0; i < 100; ++i) Touch("Other" + std::to_string(i));
  EXPECT_EQ(FindFoldedName(dir_, "page1.htm"), "");
  EXPECT_EQ(FindFoldedName(dir_, "OTHER5"), "Other5");
}

// Creates `path` in a child process and waits for it, as another program
// would write a file the parent is looking for.
void CreateInChild(const std::string& path) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ::_exit(fd >= 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A folder deleted while something still holds it (a program's open file in
// it, a listing under way) gets its "deleted" notice only once that lets go:
// the kernel keeps the old folder until then. The same path made again is a
// new folder, and the index of the old one must not answer for it.
TEST(FolderNamesSmallFolder, AFolderDeletedWhileHeldAndMadeAgainIsNotAnsweredForByTheOld) {
  ClearFolderIndexes();
  testing::TempPrefix prefix;
  prefix.MakeDir("C:\\param");
  const std::string dir = prefix.drive_c() + "/param";
  prefix.WriteFile("C:\\param\\DC_ReqURL.ini", "");
  const std::string queue = "C:\\param\\DC_get2locl.ini";
  EXPECT_EQ(ToNative(queue), dir + "/DC_get2locl.ini");
  ASSERT_TRUE(KnownMissing(queue));
  for (const bool hold_file : {true, false}) {
    SCOPED_TRACE(hold_file ? "a file in it held open" : "the folder itself held open");
    const int held = hold_file ? ::open((dir + "/DC_ReqURL.ini").c_str(), O_RDONLY | O_CLOEXEC)
                               : ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    prefix.WriteFile("C:\\param\\DC_ReqURL.ini", "");
    CreateInChild(dir + "/DC_get2locl.ini");
    EXPECT_FALSE(KnownMissing(queue));
    EXPECT_EQ(ToNative(queue), dir + "/DC_get2locl.ini");
    ::close(held);
    // Still right once the old folder is gone for good, and the new one is
    // indexed in its place.
    EXPECT_FALSE(KnownMissing(queue));
    ::unlink((dir + "/DC_get2locl.ini").c_str());
    EXPECT_EQ(ToNative(queue), dir + "/DC_get2locl.ini");
    EXPECT_TRUE(KnownMissing(queue)) << "the new folder is indexed and watched";
  }
}

TEST(FolderNamesSmallFolder, AMissingFileIsAskedForWithoutListingAndFoundOnceCreated) {
  ClearFolderIndexes();
  testing::TempPrefix prefix;
  prefix.MakeDir("C:\\param");
  const std::string dir = prefix.drive_c() + "/param";
  prefix.WriteFile("C:\\param\\Hoardix.ini", "");
  const std::string queue = "C:\\param\\DC_fromIEC.ini";

  EXPECT_FALSE(KnownMissing(queue)) << "nothing is known before the folder is first looked at";
  EXPECT_EQ(ToNative(queue), dir + "/DC_fromIEC.ini");
  const std::size_t listed = FolderListingsMade();
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(ToNative(queue), dir + "/DC_fromIEC.ini");
    EXPECT_TRUE(KnownMissing(queue));
  }
  EXPECT_EQ(FolderListingsMade(), listed) << "a miss in a watched folder lists nothing";
  EXPECT_EQ(ToNative("C:\\param\\HOARDIX.INI"), dir + "/Hoardix.ini");

  // Created by another process in another spelling: seen by the next look.
  CreateInChild(dir + "/dc_fromiec.INI");
  EXPECT_FALSE(KnownMissing(queue));
  EXPECT_EQ(ToNative(queue), dir + "/dc_fromiec.INI");
  // The exact spelling wins once it is there too; gone again, it is missing.
  CreateInChild(dir + "/DC_fromIEC.ini");
  EXPECT_EQ(ToNative(queue), dir + "/DC_fromIEC.ini");
  ::unlink((dir + "/dc_fromiec.INI").c_str());
  ::unlink((dir + "/DC_fromIEC.ini").c_str());
  EXPECT_TRUE(KnownMissing(queue));
  EXPECT_EQ(FolderListingsMade(), listed);
  ClearFolderIndexes();
  EXPECT_FALSE(KnownMissing(queue)) << "without the index only the disk can tell";
}

// A list filled from a set whose pages lie in a hundred host folders looks
// up a missing name in each folder in turn: after the first round no folder
// is listed again.
TEST(FolderNamesSmallFolder, AHundredHostFoldersInTurnAreListedOnce) {
  ClearFolderIndexes();
  testing::TempPrefix prefix;
  for (int h = 0; h < 100; ++h) prefix.WriteFile("C:\\pages\\site" + std::to_string(h) + "\\Page.htm", "");
  auto round = [&] {
    for (int h = 0; h < 100; ++h) {
      const std::string host = "C:\\pages\\site" + std::to_string(h) + "\\";
      ASSERT_EQ(ToNative(host + "missing.htm"), prefix.drive_c() + "/pages/site" + std::to_string(h) + "/missing.htm");
      ASSERT_EQ(ToNative(host + "PAGE.HTM"), prefix.drive_c() + "/pages/site" + std::to_string(h) + "/Page.htm");
    }
  };
  round();
  const std::size_t listed = FolderListingsMade();
  round();
  EXPECT_EQ(FolderListingsMade(), listed);
  ClearFolderIndexes();
}

// A child made by fork that looks names up itself takes no notice meant for
// its parent: what it creates is still seen by the parent's next look.
TEST(FolderNamesSmallFolder, AChildThatLooksUpNamesTooLeavesItsParentTheNotices) {
  ClearFolderIndexes();
  testing::TempPrefix prefix;
  prefix.MakeDir("C:\\param");
  const std::string dir = prefix.drive_c() + "/param";
  const std::string queue = "C:\\param\\DC_locl2velto2.1.ini";
  EXPECT_EQ(ToNative(queue), dir + "/DC_locl2velto2.1.ini");
  ASSERT_TRUE(KnownMissing(queue));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    bool ok = ToNative(queue) == dir + "/DC_locl2velto2.1.ini";
    const int fd = ::open((dir + "/DC_locl2velto2.1.ini").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ok = ok && fd >= 0 && !KnownMissing(queue);
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(KnownMissing(queue));
  ClearFolderIndexes();
}

// A file system mounted over an indexed folder, or over a folder above it,
// hides the folder without a notice: a file another process then makes
// there (by renaming a staged file into place) is not taken for missing.
TEST(FolderNamesSmallFolder, AFileSystemMountedOverTheFolderOrAboveIsSeen) {
  for (const bool above : {false, true}) {
    SCOPED_TRACE(above ? "mounted above" : "mounted over the folder");
    ClearFolderIndexes();
    testing::TempPrefix prefix;
    prefix.MakeDir("C:\\data\\param");
    const std::string dir = prefix.drive_c() + "/data/param";
    const std::string queue = "C:\\data\\param\\DC_locl2velto2.1.ini";
    EXPECT_EQ(ToNative(queue), dir + "/DC_locl2velto2.1.ini");
    ASSERT_TRUE(KnownMissing(queue));
    const std::string over = above ? prefix.drive_c() + "/data" : dir;
    testing::TmpfsUnmount unmount(over);
    const std::string refused = testing::MountTmpfs(over, "1m");
    if (!refused.empty()) GTEST_SKIP() << refused;
    std::filesystem::create_directories(dir);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const int fd = ::open((dir + "/staged.tmp").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
      const bool ok = fd >= 0 && std::rename((dir + "/staged.tmp").c_str(), (dir + "/dc_LOCL2velto2.1.ini").c_str()) == 0;
      ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(KnownMissing(queue));
    EXPECT_EQ(ToNative(queue), dir + "/dc_LOCL2velto2.1.ini");
    ClearFolderIndexes();
  }
}

}  // namespace
}  // namespace velto::runtime
