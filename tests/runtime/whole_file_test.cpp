#include "runtime/whole_file.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "runtime/test_faults.h"
#include "tests/support/temp_folder.h"

namespace velto::runtime {
namespace {

using Names = std::vector<std::string>;

// The two ways a new file is made: unnamed and linked, or (where unnamed
// files are refused) a staging file renamed.
enum class Way { kUnnamed, kStaging };

class WholeFileTest : public ::testing::TestWithParam<Way> {
 protected:
  void SetUp() override {
    if (GetParam() == Way::kStaging) {
      if (!TestWriteFaultsBuiltIn()) GTEST_SKIP() << "built without the test switches";
      TestSetSwitch(TestSwitch::kRefuseUnnamedFiles, true);
    } else {
      const int probe = ::open(dir_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
      if (probe < 0) GTEST_SKIP() << "this file system makes no unnamed files";
      ::close(probe);
    }
  }
  void TearDown() override { TestSetSwitch(TestSwitch::kRefuseUnnamedFiles, false); }
  Names Entries() const {
    Names out;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static int Write(int fd, const std::string& s) {
    return ::write(fd, s.data(), s.size()) == static_cast<ssize_t>(s.size()) ? 0 : errno;
  }
  velto::testing::TempFolder folder_{"velto-whole-file"};
  const std::string dir_ = folder_.path();
};

// While the file is filled its final name shows nothing; an unnamed file
// shows under no name at all, a staging file only under its staging name.
// Afterwards the name holds the whole file and nothing else is left.
TEST_P(WholeFileTest, NameShowsOnlyTheWholeFile) {
  const std::string target = dir_ + "/page.html";
  Names during;
  int err = -1;
  ASSERT_TRUE(CreateWhole(target, err, [&](int fd) {
    const int first = Write(fd, "<html>");
    during = Entries();
    return first ? first : Write(fd, "</html>");
  })) << err;
  EXPECT_EQ(err, 0);
  if (GetParam() == Way::kUnnamed) {
    EXPECT_EQ(during, Names{});
  } else {
    ASSERT_EQ(during.size(), 1u);
    EXPECT_NE(during[0], "page.html");
  }
  EXPECT_EQ(Entries(), Names{"page.html"});
  EXPECT_EQ(Read("page.html"), "<html></html>");
}

// A fill that fails leaves no name behind, and its error is the one given.
TEST_P(WholeFileTest, FailedFillLeavesNothing) {
  int err = 0;
  EXPECT_FALSE(CreateWhole(dir_ + "/page.html", err, [&](int fd) { return Write(fd, "<ht") ? EIO : ENOSPC; }));
  EXPECT_EQ(err, ENOSPC);
  EXPECT_EQ(Entries(), Names{});
  // A missing folder fails with the system's answer.
  EXPECT_FALSE(CreateWhole(dir_ + "/none/page.html", err, [](int) { return 0; }));
  EXPECT_EQ(err, ENOENT);
}

// A program killed in the middle of the fill never leaves a part under the
// final name; an unnamed file leaves nothing at all.
TEST_P(WholeFileTest, KillDuringTheFillLeavesNoPartUnderTheName) {
  const std::string target = dir_ + "/page.html";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int err = 0;
    CreateWhole(target, err, [&](int fd) {
      Write(fd, std::string(64 * 1024, 'x'));
      ::raise(SIGKILL);
      return 0;
    });
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  const Names left = Entries();
  EXPECT_EQ(std::count(left.begin(), left.end(), "page.html"), 0);
  if (GetParam() == Way::kUnnamed) EXPECT_EQ(left, Names{});
}

// A name that appears while the file is filled is replaced in one step by
// the whole new file; no staging file stays.
TEST_P(WholeFileTest, NameTakenMeanwhileIsReplacedWhole) {
  const std::string target = dir_ + "/page.html";
  int err = -1;
  ASSERT_TRUE(CreateWhole(target, err, [&](int fd) {
    std::ofstream(target, std::ios::binary) << "old";
    return Write(fd, "new whole");
  })) << err;
  EXPECT_EQ(Entries(), Names{"page.html"});
  EXPECT_EQ(Read("page.html"), "new whole");
}

INSTANTIATE_TEST_SUITE_P(Ways, WholeFileTest, ::testing::Values(Way::kUnnamed, Way::kStaging),
                         [](const auto& info) { return info.param == Way::kUnnamed ? "Unnamed" : "Staging"; });

}  // namespace
}  // namespace velto::runtime
