#include "runtime/pinned_file.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <unistd.h>

#include "runtime/test_faults.h"
#include "tests/support/temp_folder.h"

namespace velto::runtime {
namespace {

namespace fs = std::filesystem;

// The two ways a folder is opened without links: the kernel's one call, or
// (where the kernel lacks it) one name at a time.
enum class Walk { kOneCall, kByName };

class PinnedFileTest : public ::testing::TestWithParam<Walk> {
 protected:
  void SetUp() override {
    dir_ = fs::canonical(temp_.path()).string();
    if (GetParam() == Walk::kByName) {
      if (!TestWriteFaultsBuiltIn()) GTEST_SKIP() << "built without the test switches";
      TestSetSwitch(TestSwitch::kRefuseOneCallWalk, true);
    }
    fs::create_directories(dir_ + "/data/h");
    fs::create_directories(dir_ + "/outside");
    fs::create_symlink(dir_ + "/outside", dir_ + "/data/away");
    fs::create_symlink(dir_ + "/outside", dir_ + "/link");
  }
  void TearDown() override {
    TestSetSwitch(TestSwitch::kRefuseOneCallWalk, false);
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  velto::testing::TempFolder temp_{"velto-pinned-file"};
  std::string dir_;
};

// A link anywhere on the way is refused: the one-call walk says ELOOP, the
// walk by name ENOTDIR (a link is no folder to it).
constexpr int kLink = -2;

TEST_P(PinnedFileTest, FoldersOpenOnlyWithoutLinksOnTheWay) {
  fs::create_directories(dir_ + "/outside/sub");
  struct Case {
    std::string folder;
    int err;
  } cases[] = {
      {dir_ + "/data/h", 0},
      {dir_ + "/data/h/", 0},
      {dir_ + "/data/away", kLink},
      {dir_ + "/link/sub", kLink},
      {dir_ + "/link/../data/h", EINVAL},
      {dir_ + "/data/./h", EINVAL},
      {dir_ + "/data/missing", ENOENT},
      {"data/h", EINVAL},
  };
  for (const Case& c : cases) {
    int err = -1;
    const int fd = OpenFolderNoLinks(c.folder, err);
    if (c.err == kLink) {
      EXPECT_TRUE(err == ELOOP || err == ENOTDIR) << c.folder << ": " << err;
    } else {
      EXPECT_EQ(err, c.err) << c.folder;
    }
    EXPECT_EQ(fd >= 0, c.err == 0) << c.folder;
    if (fd >= 0) ::close(fd);
  }
}

TEST_P(PinnedFileTest, FileIsNamedInTheHeldFolderOnlyWhenFinished) {
  const std::string host = dir_ + "/data/h";
  std::ofstream(dir_ + "/outside/victim") << "keep";
  fs::create_symlink(dir_ + "/outside/victim", host + "/page.htm");
  PinnedFile file;
  int err = 0;
  ASSERT_TRUE(file.Open(host + "/page.htm", ".~dl", err)) << err;
  EXPECT_EQ(file.Write("new "), 0);
  // The folder's name now leads elsewhere: the file still goes where the
  // open found the folder.
  fs::rename(host, dir_ + "/data/h-moved");
  fs::create_symlink(dir_ + "/outside", host);
  EXPECT_EQ(file.Write("bytes"), 0);
  ASSERT_TRUE(file.Finish(err)) << err;
  EXPECT_EQ(Read(dir_ + "/data/h-moved/page.htm"), "new bytes");
  EXPECT_FALSE(fs::is_symlink(dir_ + "/data/h-moved/page.htm"));
  EXPECT_FALSE(fs::exists(dir_ + "/data/h-moved/page.htm.~dl"));
  EXPECT_EQ(Read(dir_ + "/outside/victim"), "keep");
  EXPECT_FALSE(fs::exists(dir_ + "/outside/page.htm"));
  // An abandoned file leaves nothing, and the name as it was.
  ASSERT_TRUE(file.Open(dir_ + "/data/h-moved/page.htm", ".~dl", err)) << err;
  EXPECT_EQ(file.Write("lost"), 0);
  file.Abandon();
  EXPECT_FALSE(fs::exists(dir_ + "/data/h-moved/page.htm.~dl"));
  EXPECT_EQ(Read(dir_ + "/data/h-moved/page.htm"), "new bytes");
}

INSTANTIATE_TEST_SUITE_P(Ways, PinnedFileTest, ::testing::Values(Walk::kOneCall, Walk::kByName),
                         [](const ::testing::TestParamInfo<Walk>& i) {
                           return i.param == Walk::kOneCall ? "OneCall" : "ByName";
                         });

}  // namespace
}  // namespace velto::runtime
