#include "runtime/filesys.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>
#include <vector>

#include "runtime/folder_scope.h"
#include "runtime/paths.h"
#include "runtime/vb_error.h"
#include "runtime/vbfile.h"
#include "runtime/whole_read.h"
#include "tests/support/error_of.h"
#include "tests/support/temp_prefix.h"
#include "tests/support/tmpfs_mount.h"

namespace velto::runtime {
namespace {

using velto::testing::ErrorOf;

std::vector<std::string> DirAll(const std::string& pattern, std::int16_t attributes = vbNormal) {
  std::vector<std::string> out;
  for (std::string n = Dir(pattern, attributes); !n.empty(); n = Dir()) out.push_back(n);
  return out;
}

using Names = std::vector<std::string>;

class FileSysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prefix_.WriteFile("C:\\d\\b.txt", "bb");
    prefix_.WriteFile("C:\\d\\A.TXT", "a");
    prefix_.WriteFile("C:\\d\\readme", "r");
    prefix_.WriteFile("C:\\d\\page.html", "h");
    prefix_.WriteFile("C:\\d\\.hidden", "");
    prefix_.MakeDir("C:\\d\\Sub");
  }
  void TearDown() override { CloseAll(); }
  testing::TempPrefix prefix_;
};

TEST(FilePattern, MatchesAsWindowsDoes) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "readme", true},    {"*.*", "a.txt", true},     {"*", ".hidden", true},
      {"*.txt", "A.TXT", true},   {"*.txt", "a.txt.bak", false}, {"*.htm", "page.html", false},
      {"*.", "readme", true},     {"*.", "a.txt", false},     {"read*.*", "readme", true},
      {"?.txt", "a.txt", true},   {"?.txt", "ab.txt", false}, {"a?.txt", "a.txt", true},
      {"a??", "a", true},         {"a?c", "abc", true},       {"a?c", "ac", false},
      {"*b*", "abc", true},       {"*z*", "abc", false},      {"\xc9*", "\xe9t\xe9", true},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchesFilePattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST_F(FileSysTest, DirListsMatchesInNameOrderAndByAttributes) {
  struct Case {
    const char* pattern;
    std::int16_t attributes;
    Names names;
  } cases[] = {
      {"C:\\d\\*.txt", vbNormal, {"A.TXT", "b.txt"}},
      {"c:\\D\\*.*", vbNormal, {"A.TXT", "b.txt", "page.html", "readme"}},
      {"C:\\d\\", vbNormal, {"A.TXT", "b.txt", "page.html", "readme"}},
      {"C:\\d\\*.", vbNormal, {"readme"}},
      {"C:\\d\\*", vbDirectory, {".", "..", "A.TXT", "b.txt", "page.html", "readme", "Sub"}},
      {"C:\\d\\*", vbHidden, {".hidden", "A.TXT", "b.txt", "page.html", "readme"}},
      {"C:\\d\\s*", vbDirectory, {"Sub"}},
      {"C:\\d\\a.txt", vbNormal, {"A.TXT"}},
      {"C:\\d\\sub", vbNormal, {}},
      {"C:\\*", vbDirectory, {"d"}},
      {"C:\\nowhere\\*.*", vbNormal, {}},
      {"C:\\d\\*", vbVolume, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(DirAll(c.pattern, c.attributes), c.names) << c.pattern;
}

TEST_F(FileSysTest, DirWithoutArgumentContinuesAndThenRaises) {
  EXPECT_EQ(ErrorOf([] { Dir(); }), kErrInvalidCall);
  EXPECT_EQ(Dir("C:\\d\\*.txt"), "A.TXT");
  EXPECT_EQ(Dir(), "b.txt");
  EXPECT_EQ(Dir(), "");
  EXPECT_EQ(ErrorOf([] { Dir(); }), kErrInvalidCall);
  // Relative patterns follow the current folder.
  ChDrive("C");
  ChDir("C:\\D");
  EXPECT_EQ(DirAll("*.txt"), (Names{"A.TXT", "b.txt"}));
  EXPECT_EQ(ErrorOf([] { Dir("E:\\*.*"); }), kErrDeviceUnavailable);
  // The name check of the file openers relies on Dir refusing bad names.
  EXPECT_EQ(ErrorOf([] { Dir("C:\\d\\a|b.txt", vbHidden | vbSystem); }), kErrBadFileNameOrNumber);
  EXPECT_EQ(ErrorOf([] { Dir("C:\\d*\\a.txt"); }), kErrBadFileNameOrNumber);
}

TEST_F(FileSysTest, AttributesFollowTheFileSystem) {
  EXPECT_EQ(GetAttr("C:\\d\\b.txt"), vbArchive);
  EXPECT_EQ(GetAttr("C:\\d\\sub"), vbDirectory);
  EXPECT_EQ(GetAttr("C:\\d\\.hidden"), vbArchive | vbHidden);
  SetAttr("C:\\d\\b.txt", vbReadOnly | vbHidden | vbArchive);
  EXPECT_EQ(GetAttr("C:\\d\\b.txt"), vbArchive | vbReadOnly);
  SetAttr("C:\\d\\b.txt", vbNormal);
  EXPECT_EQ(GetAttr("C:\\d\\b.txt"), vbArchive);
  EXPECT_EQ(ErrorOf([] { GetAttr("C:\\d\\none"); }), kErrFileNotFound);
  // FindAttr answers a missing entry without raising; a path that cannot be
  // mapped still raises.
  EXPECT_EQ(FindAttr("C:\\D\\B.TXT"), std::optional<std::int16_t>(vbArchive));
  EXPECT_EQ(FindAttr("C:\\d\\sub\\"), std::optional<std::int16_t>(vbDirectory));
  EXPECT_EQ(FindAttr("C:\\d\\none"), std::nullopt);
  EXPECT_EQ(FindAttr("C:\\nofolder\\none"), std::nullopt);
  ASSERT_EQ(::symlink("nowhere", (prefix_.drive_c() + "/d/dangling").c_str()), 0);
  EXPECT_TRUE(FindAttr("C:\\d\\dangling").has_value());  // a dangling link is there
  EXPECT_EQ(ErrorOf([] { FindAttr("Q:\\x"); }), kErrDeviceUnavailable);
  EXPECT_EQ(ErrorOf([] { SetAttr("C:\\d\\none", 0); }), kErrFileNotFound);
  EXPECT_EQ(ErrorOf([] { SetAttr("C:\\d\\b.txt", vbDirectory); }), kErrInvalidCall);
}

TEST_F(FileSysTest, FileLenAndFileDateTime) {
  EXPECT_EQ(FileLen("C:\\d\\B.TXT"), 2);
  EXPECT_EQ(ErrorOf([] { FileLen("C:\\d\\none"); }), kErrFileNotFound);
  // 2024-03-05 14:30:15 local time is date serial 45356 + 14:30:15.
  tm local{};
  local.tm_year = 124;
  local.tm_mon = 2;
  local.tm_mday = 5;
  local.tm_hour = 14;
  local.tm_min = 30;
  local.tm_sec = 15;
  local.tm_isdst = -1;
  utimbuf times{mktime(&local), mktime(&local)};
  ASSERT_EQ(utime(prefix_.NativeExact("C:\\d\\b.txt").c_str(), &times), 0);
  EXPECT_DOUBLE_EQ(FileDateTime("C:\\d\\b.txt"), 45356.0 + (14 * 3600 + 30 * 60 + 15) / 86400.0);
  EXPECT_EQ(ErrorOf([] { FileDateTime("C:\\d\\none"); }), kErrFileNotFound);
}

TEST_F(FileSysTest, KillDeletesFilesAndPatterns) {
  Kill("C:\\d\\B.TXT");
  EXPECT_FALSE(prefix_.Exists("C:\\d\\b.txt"));
  Kill("C:\\d\\*.html");
  EXPECT_FALSE(prefix_.Exists("C:\\d\\page.html"));
  EXPECT_TRUE(prefix_.Exists("C:\\d\\A.TXT"));
  EXPECT_TRUE(prefix_.Exists("C:\\d\\.hidden"));  // patterns leave hidden files

  SetAttr("C:\\d\\readme", vbReadOnly);
  Open("C:\\d\\A.TXT", OpenMode::Input, 1);
  struct Case {
    const char* path;
    int error;
  } cases[] = {
      {"C:\\d\\none.txt", kErrFileNotFound},
      {"C:\\d\\*.zip", kErrFileNotFound},
      {"C:\\d\\sub", kErrFileNotFound},
      {"C:\\d\\readme", kErrPathFileAccess},
      {"C:\\d\\a.txt", kErrPermissionDenied},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf([&] { Kill(c.path); }), c.error) << c.path;
  EXPECT_TRUE(prefix_.Exists("C:\\d\\readme"));
  EXPECT_TRUE(prefix_.Exists("C:\\d\\A.TXT"));
}

TEST_F(FileSysTest, NameRenamesButNeverReplaces) {
  Name("C:\\d\\b.txt", "C:\\d\\Sub\\moved.txt");
  EXPECT_EQ(prefix_.ReadFile("C:\\d\\Sub\\moved.txt"), "bb");
  Name("C:\\d\\sub", "C:\\d\\Folder");
  EXPECT_TRUE(prefix_.Exists("C:\\d\\Folder\\moved.txt"));
  // A change of case alone renames the one entry.
  Name("C:\\d\\readme", "C:\\d\\README");
  EXPECT_EQ(DirAll("C:\\d\\read*"), (Names{"README"}));

  struct Case {
    const char* from;
    const char* to;
    int error;
  } cases[] = {
      {"C:\\d\\A.TXT", "C:\\d\\page.html", kErrFileAlreadyExists},
      {"C:\\d\\A.TXT", "C:\\d\\PAGE.HTML", kErrFileAlreadyExists},
      {"C:\\d\\A.TXT", "C:\\d\\folder", kErrFileAlreadyExists},
      {"C:\\d\\none", "C:\\d\\x", kErrFileNotFound},
      {"C:\\d\\A.TXT", "C:\\nodir\\x", kErrPathNotFound},
      {"C:\\d\\A.TXT", "Z:\\tmp\\x", kErrRenameAcrossDisks},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf([&] { Name(c.from, c.to); }), c.error) << c.from << " " << c.to;
  EXPECT_EQ(prefix_.ReadFile("C:\\d\\page.html"), "h");
  EXPECT_EQ(prefix_.ReadFile("C:\\d\\A.TXT"), "a");
}

TEST_F(FileSysTest, ReplaceFileSwapsContentsInOneStep) {
  ReplaceFile("C:\\d\\b.txt", "C:\\d\\page.html");
  EXPECT_EQ(prefix_.ReadFile("C:\\d\\page.html"), "bb");
  EXPECT_FALSE(prefix_.Exists("C:\\d\\b.txt"));
  EXPECT_EQ(ErrorOf([] { ReplaceFile("C:\\d\\none", "C:\\d\\A.TXT"); }), kErrFileNotFound);
  EXPECT_EQ(prefix_.ReadFile("C:\\d\\A.TXT"), "a");

  double modified = 0, accessed = 0, changed = 0;
  ASSERT_TRUE(FileStamps("C:\\d\\A.TXT", modified, accessed, changed));
  EXPECT_DOUBLE_EQ(modified, FileDateTime("C:\\d\\A.TXT"));
  EXPECT_FALSE(FileStamps("C:\\d\\none", modified, accessed, changed));
  EXPECT_GT(DiskFreeBytes("C:\\"), 0);
  EXPECT_EQ(DiskFreeBytes("Q:\\"), -1);  // unmapped drive
}

TEST_F(FileSysTest, WriteWholeReplacesTheFileAndALeftoverStagingFile) {
  // A staging file an earlier process of the same number left behind.
  const std::string leftover = "C:\\d\\b.txt.~" + std::to_string(::getpid()) + ".tmp";
  prefix_.WriteFile(leftover, "stale bytes of an earlier run");
  int err = -1;
  ASSERT_TRUE(WriteWhole("C:\\d\\b.txt", "new", err));
  EXPECT_EQ(err, 0);
  EXPECT_EQ(prefix_.ReadFile("C:\\d\\b.txt"), "new");
  EXPECT_FALSE(prefix_.Exists(leftover));
  // A folder that does not exist: the errno is given back, nothing is left.
  EXPECT_FALSE(WriteWhole("C:\\none\\x.txt", "x", err));
  EXPECT_EQ(err, ENOENT);
}

// Several programs append records to one file on a disk that fills up and
// is then grown (the error log of the three programs): every record ends up
// in the file once and whole, whatever part of a failed append the disk took.
TEST_F(FileSysTest, AppendWholeLeavesWholeRecordsOnlyWhileSeveralProgramsFillTheDisk) {
  prefix_.MakeDir("C:\\small");
  const std::string folder = prefix_.NativeExact("C:\\small");
  testing::TmpfsUnmount unmount(folder);
  if (const std::string refused = testing::MountTmpfs(folder, "64k"); !refused.empty()) GTEST_SKIP() << refused;
  constexpr int kWriters = 3;
  constexpr int kRecords = 150;
  constexpr std::size_t kRecordSize = 700;  // not a divisor of a page
  auto record = [](int writer, int n) {
    std::string r = std::to_string(writer) + ":" + std::to_string(n) + ":";
    r.resize(kRecordSize - 1, 'x');
    return r + "\n";
  };
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int failures = 0;
      for (int n = 0; n < kRecords; ++n) {
        int err = 0;
        // A failed record is tried again, as the error log holds it.
        while (!AppendWhole("C:\\small\\log.txt", record(w, n), err)) {
          if (err != ENOSPC || ++failures > 200000) _exit(1);
          usleep(200);
        }
      }
      _exit(0);
    }
    writers.push_back(child);
  }
  // The disk fills under the writers, then has room for all.
  usleep(100 * 1000);
  ASSERT_TRUE(testing::GrowTmpfs(folder, "2m"));
  for (const pid_t child : writers) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::ifstream in(folder + "/log.txt", std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_EQ(text.size(), kWriters * kRecords * kRecordSize);
  std::vector<std::vector<int>> seen(kWriters, std::vector<int>(kRecords, 0));
  for (std::size_t at = 0; at < text.size(); at += kRecordSize) {
    const std::string r = text.substr(at, kRecordSize);
    const int w = std::atoi(r.c_str());
    const int n = std::atoi(r.c_str() + r.find(':') + 1);
    ASSERT_TRUE(w >= 0 && w < kWriters && n >= 0 && n < kRecords) << "at " << at;
    ASSERT_EQ(r, record(w, n)) << "a record cut or mixed with another at " << at;
    ++seen[w][n];
  }
  for (int w = 0; w < kWriters; ++w) {
    for (int n = 0; n < kRecords; ++n) EXPECT_EQ(seen[w][n], 1) << w << ":" << n;
  }
}

TEST_F(FileSysTest, MkDirAndRmDirErrors) {
  MkDir("C:\\d\\new");
  EXPECT_EQ(GetAttr("C:\\d\\NEW"), vbDirectory);
  RmDir("C:\\d\\new\\");
  EXPECT_FALSE(prefix_.Exists("C:\\d\\new"));
  struct Case {
    const char* name;
    std::function<void()> call;
    int error;
  } cases[] = {
      {"mkdir existing", [] { MkDir("C:\\d\\SUB"); }, kErrPathFileAccess},
      {"mkdir over a file", [] { MkDir("C:\\d\\b.txt"); }, kErrPathFileAccess},
      {"mkdir without parent", [] { MkDir("C:\\x\\y"); }, kErrPathNotFound},
      {"rmdir not empty", [] { RmDir("C:\\d"); }, kErrPathFileAccess},
      {"rmdir missing", [] { RmDir("C:\\d\\none"); }, kErrPathNotFound},
      {"rmdir a file", [] { RmDir("C:\\d\\b.txt"); }, kErrPathFileAccess},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.call), c.error) << c.name;
}

TEST_F(FileSysTest, FileCopyCopiesBytesTimeAndReadOnly) {
  SetAttr("C:\\d\\b.txt", vbReadOnly);
  FileCopy("C:\\d\\b.txt", "C:\\d\\sub\\copy.txt");
  EXPECT_EQ(prefix_.ReadFile("C:\\d\\Sub\\copy.txt"), "bb");
  EXPECT_EQ(FileDateTime("C:\\d\\sub\\copy.txt"), FileDateTime("C:\\d\\b.txt"));
  EXPECT_EQ(GetAttr("C:\\d\\sub\\copy.txt"), vbArchive | vbReadOnly);
  FileCopy("C:\\d\\A.TXT", "C:\\d\\page.html");  // an existing target is replaced
  EXPECT_EQ(prefix_.ReadFile("C:\\d\\page.html"), "a");

  Open("C:\\d\\readme", OpenMode::Append, 1);
  struct Case {
    const char* from;
    const char* to;
    int error;
  } cases[] = {
      {"C:\\d\\none", "C:\\d\\x", kErrFileNotFound},
      {"C:\\d\\readme", "C:\\d\\x", kErrPermissionDenied},
      {"C:\\d\\A.TXT", "C:\\d\\sub", kErrPathFileAccess},
      {"C:\\d\\A.TXT", "C:\\d\\a.txt", kErrPathFileAccess},
      {"C:\\d\\A.TXT", "C:\\d\\sub\\copy.txt", kErrPathFileAccess},
      {"C:\\d\\A.TXT", "C:\\nodir\\x", kErrPathNotFound},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf([&] { FileCopy(c.from, c.to); }), c.error) << c.from << " " << c.to;
  EXPECT_EQ(prefix_.ReadFile("C:\\d\\A.TXT"), "a");
}

// Inside a folder scope's one look (as a save copies its pages) a target
// the listing lacks is made without a look of its own, and an existing one
// still gets every check: the same answers as outside.
TEST_F(FileSysTest, FileCopyInsideAFolderScopeAnswersAsOutside) {
  FolderScope scope;
  FolderScope::OneLook look;
  ASSERT_FALSE(FindAttr("C:\\d\\new.html"));  // the listing is taken and lacks the name
  FileCopy("C:\\d\\b.txt", "C:\\d\\new.html");
  EXPECT_EQ(prefix_.ReadFile("C:\\d\\new.html"), "bb");
  EXPECT_EQ(FileDateTime("C:\\d\\new.html"), FileDateTime("C:\\d\\b.txt"));
  EXPECT_EQ(GetAttr("C:\\d\\new.html"), vbArchive);
  SetAttr("C:\\d\\new.html", vbReadOnly);
  EXPECT_EQ(ErrorOf([] { FileCopy("C:\\d\\A.TXT", "C:\\d\\new.html"); }), kErrPathFileAccess);
  EXPECT_EQ(ErrorOf([] { FileCopy("C:\\d\\A.TXT", "C:\\d\\sub"); }), kErrPathFileAccess);
  FileCopy("C:\\d\\A.TXT", "C:\\d\\page.html");
  EXPECT_EQ(prefix_.ReadFile("C:\\d\\page.html"), "a");
  EXPECT_EQ(DirAll("C:\\d\\*.tmp"), Names{});
}

// A copy given a whole read of its source: it gives the file as it is at
// the copy (a rewrite after the read is seen), a read of another file is
// not used, and the read's descriptor closes with the read.
TEST_F(FileSysTest, ACopyGivenAReadGivesTheFileAsItIsThen) {
  const auto open_fds = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator{});
  };
  std::ptrdiff_t holding = 0;
  {
    WholeRead read;
    ASSERT_TRUE(read.Read("C:\\d\\b.txt"));
    EXPECT_EQ(read.Bytes(), "bb");
    FileCopy("C:\\d\\b.txt", "C:\\d\\copy1.txt", &read);
    FileCopy("C:\\d\\A.TXT", "C:\\d\\copy2.txt", &read);
    prefix_.WriteFile("C:\\d\\b.txt", "changed");
    FileCopy("C:\\d\\b.txt", "C:\\d\\copy3.txt", &read);
    holding = open_fds();
  }
  EXPECT_EQ(open_fds(), holding - 1);
  EXPECT_EQ(prefix_.ReadFile("C:\\d\\copy1.txt"), "bb");
  EXPECT_EQ(prefix_.ReadFile("C:\\d\\copy2.txt"), "a");
  EXPECT_EQ(prefix_.ReadFile("C:\\d\\copy3.txt"), "changed");
  EXPECT_EQ(FileDateTime("C:\\d\\copy3.txt"), FileDateTime("C:\\d\\b.txt"));
  // Only a regular file with bytes is read whole.
  WholeRead none;
  EXPECT_FALSE(none.Read("C:\\d\\sub"));
  EXPECT_FALSE(none.Read("C:\\d\\missing.txt"));
  prefix_.WriteFile("C:\\d\\empty.txt", "");
  EXPECT_FALSE(none.Read("C:\\d\\empty.txt"));
  EXPECT_FALSE(none.Ok());
}

// The kernel copies a regular file whole; a file it cannot copy (a kernel
// file whose size says 0) comes through the buffer; either gives the
// source's bytes.
TEST_F(FileSysTest, FileCopyGivesTheSourceBytesWhateverCopiesThem) {
  std::string big;
  for (int i = 0; big.size() < 300 * 1024; ++i) big += std::to_string(i * 7919) + (i % 13 ? " " : "\n");
  prefix_.WriteFile("C:\\d\\big.bin", big);
  FileCopy("C:\\d\\big.bin", "C:\\d\\big copy.bin");
  EXPECT_EQ(prefix_.ReadFile("C:\\d\\big copy.bin"), big);

  std::ifstream version_in("/proc/version", std::ios::binary);
  const std::string version((std::istreambuf_iterator<char>(version_in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(version.empty());
  ASSERT_EQ(::symlink("/proc/version", prefix_.NativeExact("C:\\d\\version").c_str()), 0);
  FileCopy("C:\\d\\version", "C:\\d\\version copy");
  EXPECT_EQ(prefix_.ReadFile("C:\\d\\version copy"), version);
}

// A copy that fails part way (here: past the file-size limit, as on a full
// disk) raises, leaves the target it was to replace as it was and leaves no
// staging file behind.
TEST_F(FileSysTest, FailedFileCopyLeavesTheTargetAsItWas) {
  prefix_.WriteFile("C:\\d\\big.bin", std::string(256 * 1024, 'x'));
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 64 * 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const int err = ErrorOf([&] { FileCopy("C:\\d\\big.bin", "C:\\d\\page.html"); });
  const int err_new = ErrorOf([&] { FileCopy("C:\\d\\big.bin", "C:\\d\\new.html"); });
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_NE(err, 0);
  EXPECT_NE(err_new, 0);
  EXPECT_TRUE(prefix_.ReadFile("C:\\d\\page.html") == "h");
  EXPECT_FALSE(prefix_.Exists("C:\\d\\new.html"));
  EXPECT_EQ(DirAll("C:\\d\\*.tmp"), Names{});
}

TEST_F(FileSysTest, ChDirChDriveAndCurDir) {
  ChDrive("c:\\ignored");
  ChDir("c:\\D\\sub");
  EXPECT_EQ(CurDir(), "C:\\d\\Sub");
  ChDir("..");
  EXPECT_EQ(CurDir("C"), "C:\\d");
  ChDir("Z:\\tmp");  // another drive's folder; the drive stays C:
  EXPECT_EQ(CurDir(), "C:\\d");
  EXPECT_EQ(CurDir("z"), "Z:\\tmp");
  ChDrive("");
  EXPECT_EQ(CurrentDrive(), 'C');
  EXPECT_EQ(ErrorOf([] { ChDir("C:\\d\\none"); }), kErrPathNotFound);
  EXPECT_EQ(ErrorOf([] { ChDir("C:\\d\\b.txt"); }), kErrPathNotFound);
  EXPECT_EQ(ErrorOf([] { ChDrive("D"); }), kErrDeviceUnavailable);
  EXPECT_EQ(GetAttr("b.txt"), vbArchive);
}

}  // namespace
}  // namespace velto::runtime
