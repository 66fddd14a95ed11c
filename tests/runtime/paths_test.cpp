/*
 * Checks the mapping between Windows paths and the native tree in both directions, together with
 * the current folder of each drive, link resolution, the place of an open descriptor, errno
 * numbers and the lookup of program files. Each fixture test has a temporary prefix whose drive_c
 * folder stands for C:, while Z: stands for the native root. Relative paths depend on the current
 * drive and folders, so tests that use them set these first. A refused path raises an error, and
 * ErrorOf hands its number to the comparison.
 */
#include "runtime/paths.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "runtime/vb_error.h"
#include "tests/support/error_of.h"
#include "tests/support/temp_prefix.h"

namespace velto::runtime {
namespace {

using velto::testing::ErrorOf;

class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prefix_.WriteFile("C:\\Velto Data\\param\\Hoardix.ini", "[Main]\r\n");
    prefix_.MakeDir("C:\\Program Files\\Velto");
  }
  std::string C(const std::string& rest) { return prefix_.drive_c() + rest; }
  testing::TempPrefix prefix_;
};

TEST_F(PathsTest, ToNativeMapsDrivesAndMatchesCaseOnDisk) {
  // The relative rows need a known start: C: stands in Velto Data, Z: at its root, and C: is the
  // current drive. So "param\\hoardix.ini" begins in C:\Velto Data, "..\\program files" climbs
  // from there to the root, and "Z:tmp" gives /tmp.
  SetCurrentFolder("C:\\Velto Data");
  SetCurrentFolder("Z:\\");
  SetCurrentDrive('C');
  // Parts found on disk take the disk's spelling and the rest keeps the caller's: "velto
  // data\\missing\\New.ini" becomes "Velto Data/missing/New.ini". A ".." at the root has nothing
  // to remove, so "C:\\..\\..\\x" is just /x.
  struct Case {
    const char* windows;
    std::string native;
  } cases[] = {
      {"C:\\Velto Data\\param\\Hoardix.ini", C("/Velto Data/param/Hoardix.ini")},
      {"c:\\VELTO DATA\\PARAM\\hoardix.INI", C("/Velto Data/param/Hoardix.ini")},
      {"C:/Velto Data/param/", C("/Velto Data/param/")},
      {"C:\\velto data\\missing\\New.ini", C("/Velto Data/missing/New.ini")},
      {"C:\\Velto Data\\.\\param\\..\\param\\\\Hoardix.ini", C("/Velto Data/param/Hoardix.ini")},
      {"C:\\..\\..\\x", C("/x")},
      {"C:\\", C("")},
      {"Z:\\tmp", "/tmp"},
      {"z:\\", "/"},
      {"param\\hoardix.ini", C("/Velto Data/param/Hoardix.ini")},
      {"..\\program files", C("/Program Files")},
      {"\\Program Files\\Velto", C("/Program Files/Velto")},
      {"C:param", C("/Velto Data/param")},
      {"Z:tmp", "/tmp"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToNative(c.windows), c.native) << c.windows;
}

TEST_F(PathsTest, ExactSpellingWinsOverCaseInsensitiveMatch) {
  // Two names that differ only in case can stand side by side here, so a lookup that took the
  // first match in any case would open the wrong file for one of them.
  prefix_.WriteFile("C:\\d\\a.txt", "lower");
  prefix_.WriteFile("C:\\d\\A.TXT", "upper");
  EXPECT_EQ(ToNative("C:\\d\\A.TXT"), C("/d/A.TXT"));
  EXPECT_EQ(ToNative("C:\\d\\a.txt"), C("/d/a.txt"));
}

TEST_F(PathsTest, UnmappedDrivesAndForeignFormsRaise) {
  // A letter with no drive behind it gives kErrDeviceUnavailable, even bare as "q:". A digit is no
  // drive letter, so "1:\\x" counts as a bad name instead. Wildcards are refused in a folder part
  // as well as in the last one.
  struct Case {
    const char* path;
    int error;
  } cases[] = {
      {"D:\\x", kErrDeviceUnavailable},
      {"q:", kErrDeviceUnavailable},
      {"\\\\server\\share\\x", kErrBadFileNameOrNumber},
      {"\\\\?\\C:\\x", kErrBadFileNameOrNumber},
      {"//server/share", kErrBadFileNameOrNumber},
      {"", kErrBadFileNameOrNumber},
      {"1:\\x", kErrBadFileNameOrNumber},
      {"C:\\a:b", kErrBadFileNameOrNumber},
      {"C:\\a|b", kErrBadFileNameOrNumber},
      {"C:\\a<b>", kErrBadFileNameOrNumber},
      {"C:\\a\"b", kErrBadFileNameOrNumber},
      {"C:\\a\tb", kErrBadFileNameOrNumber},
      {"C:\\a*.txt", kErrBadFileNameOrNumber},
      {"C:\\d?r\\x", kErrBadFileNameOrNumber},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf([&] { ToNative(c.path); }), c.error) << c.path;
}

TEST_F(PathsTest, ToWindowsInvertsTheMapping) {
  EXPECT_EQ(ToWindows(C("/Velto Data/param/Hoardix.ini")), "C:\\Velto Data\\param\\Hoardix.ini");
  EXPECT_EQ(ToWindows(C("")), "C:\\");
  EXPECT_EQ(ToWindows("/tmp/x"), "Z:\\tmp\\x");
  EXPECT_EQ(ToWindows("/"), "Z:\\");
  // A sibling whose name merely starts like drive_c is not on drive C:.
  EXPECT_EQ(ToWindows(prefix_.root() + "/drive_cx/a"), "Z:" + [&] {
    // The prefix folder differs from run to run, so the expected text is built from it: the whole
    // native path behind "Z:", with each slash turned.
    std::string s = prefix_.root() + "/drive_cx/a";
    for (auto& ch : s) if (ch == '/') ch = '\\';
    return s;
  }());
}

TEST_F(PathsTest, LongPathNameGivesOnDiskSpellingOfExistingComponents) {
  EXPECT_EQ(LongPathName("c:\\velto data\\PARAM\\hoardix.ini"), "C:\\Velto Data\\param\\Hoardix.ini");
  EXPECT_EQ(LongPathName("c:\\velto data\\PARAM\\"), "C:\\Velto Data\\param\\");
  // Gone is not on disk, so it and what follows stay as written, while the parts before it are
  // corrected.
  EXPECT_EQ(LongPathName("c:\\velto data\\Gone\\x.ini"), "C:\\Velto Data\\Gone\\x.ini");
  EXPECT_EQ(LongPathName("c:\\program files\\velto\\..\\VELTO"), "C:\\Program Files\\Velto");
}

// ResolvedNative answers from one open where it can; every answer must be
// the one the walk over each part of the path gives (links, loops, missing
// names and folders, a file used as a folder).
TEST_F(PathsTest, ResolvedNativeAnswersAsTheWalkOverEveryPartDoes) {
  namespace fs = std::filesystem;
  prefix_.WriteFile("C:\\pages\\site\\a.htm", "a");
  prefix_.WriteFile("C:\\outside\\secret.htm", "s");
  // The links cover separate cases: "out" and "s.htm" lead out of the site folder, "dangling.htm"
  // names a missing file, and the two loops point at each other, so resolving them cannot finish.
  fs::create_directory_symlink(C("/outside"), C("/pages/site/out"));
  fs::create_symlink(C("/outside/secret.htm"), C("/pages/site/s.htm"));
  fs::create_symlink(C("/pages/site/gone.htm"), C("/pages/site/dangling.htm"));
  fs::create_symlink(C("/pages/site/loop2"), C("/pages/site/loop1"));
  fs::create_symlink(C("/pages/site/loop1"), C("/pages/site/loop2"));
  // The reference answer. weakly_canonical follows links through the parts that exist and appends
  // the others; where it fails, as on the loops, the native path itself is expected. It drops the
  // slash at the end of an existing folder, so the slash is put back.
  const auto walk = [](const std::string& native) {
    std::error_code ec;
    std::string out = fs::weakly_canonical(native, ec).string();
    if (ec) return native;
    if (native.ends_with('/') && !out.ends_with('/')) out += '/';
    return out;
  };
  for (const char* path : {"C:\\pages\\site\\a.htm", "C:\\pages\\site\\", "C:\\pages\\site\\new.htm",
                           "C:\\pages\\gone\\new.htm", "C:\\pages\\site\\out\\secret.htm",
                           "C:\\pages\\site\\out\\", "C:\\pages\\site\\out\\new.htm", "C:\\pages\\site\\s.htm",
                           "C:\\pages\\site\\dangling.htm", "C:\\pages\\site\\loop1", "C:\\pages\\site\\loop1\\x",
                           "C:\\pages\\site\\a.htm\\x", "C:\\", "Z:\\"}) {
    EXPECT_EQ(ResolvedNative(path), walk(ToNative(path))) << path;
  }
  // A fixed answer beside the comparison: the link is followed to /outside although new.htm does
  // not exist there.
  EXPECT_EQ(ResolvedNative("C:\\pages\\site\\out\\new.htm"), C("/outside/new.htm"));
}

TEST_F(PathsTest, OpenedLocationNamesNoRemovedEntry) {
  prefix_.WriteFile("C:\\d\\x.txt", "x");
  // O_PATH holds on to the file without opening its contents. The descriptor stays valid after the
  // unlink, when the file has no name left to report.
  const int fd = ::open(C("/d/x.txt").c_str(), O_PATH | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::string where;
  EXPECT_TRUE(OpenedLocation(fd, where));
  // The temporary folder may itself be reached through a link, so the expected path is made
  // canonical too.
  EXPECT_EQ(where, std::filesystem::canonical(C("/d/x.txt")).string());
  ::unlink(C("/d/x.txt").c_str());
  EXPECT_FALSE(OpenedLocation(fd, where));
  ::close(fd);
}

TEST_F(PathsTest, CurrentFoldersArePerDrive) {
  SetCurrentFolder("C:\\Program Files\\Velto\\");
  SetCurrentDrive('z');
  SetCurrentFolder("Z:\\tmp");
  EXPECT_EQ(CurrentDrive(), 'Z');
  EXPECT_EQ(CurrentFolder(), "Z:\\tmp");
  EXPECT_EQ(CurrentFolder('c'), "C:\\Program Files\\Velto");
  // A bare name goes to the current drive's folder, Z:\tmp. "C:x.ini" uses the folder remembered
  // for C:, although Z: is current.
  EXPECT_EQ(FullWindowsPath("x.ini"), "Z:\\tmp\\x.ini");
  EXPECT_EQ(FullWindowsPath("C:x.ini"), "C:\\Program Files\\Velto\\x.ini");
  EXPECT_EQ(ErrorOf([] { SetCurrentDrive('D'); }), kErrDeviceUnavailable);
  // The refused switch to D: must leave the current drive as it was.
  EXPECT_EQ(CurrentDrive(), 'Z');
}

// Full paths that are full already come back as they are (the drive in
// upper case); any empty, "." or ".." part is still applied.
TEST_F(PathsTest, FullPathsAreNormalisedOnlyWhereTheyNeedIt) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"c:\\A\\b", "C:\\A\\b"},        {"C:\\A\\b\\", "C:\\A\\b\\"},
      {"C:\\", "C:\\"},                 {"C:/a/b/", "C:\\a\\b\\"},
      {"C:\\a\\\\b", "C:\\a\\b"},       {"C:\\a\\.\\b", "C:\\a\\b"},
      {"C:\\a\\b\\..", "C:\\a"},        {"C:\\a\\..\\..\\b\\", "C:\\b\\"},
      {"C:\\a\\.hidden\\...x", "C:\\a\\.hidden\\...x"},
      {"c:/", "C:\\"},                 {"C:\\\\a", "C:\\a"},
      {"C:\\a/b\\.", "C:\\a\\b"},      {"C:\\..\\a", "C:\\a"},
      {"C:\\a\\b\\.\\", "C:\\a\\b\\"},   {"C:\\a\\..b\\c.", "C:\\a\\..b\\c."},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(FullWindowsPath(in), out) << in;
  // A character no name may hold is refused anywhere, also after a part
  // that makes the path need normalising.
  for (const char* bad : {"C:\\a|b", "C:\\a\\..\\b<c", "C:/a/\x01", "C:\\a\\\\b:"}) {
    EXPECT_EQ(ErrorOf([&] { FullWindowsPath(bad); }), kErrBadFileNameOrNumber) << bad;
  }
}

TEST(ErrnoMapping, GivesTheLanguageErrorNumbers) {
  // The caller passes the numbers for a missing name and for a refusal, since they differ by
  // operation: ENOENT returns not_found, 53 or 76, and EACCES and EPERM return denied. The other
  // rows ignore both; ENOTDIR gives 76 even where not_found is 53.
  struct Case {
    int err;
    int not_found;
    int denied;
    int expected;
  } cases[] = {
      {ENOENT, 53, 70, 53},  {ENOENT, 76, 70, 76}, {ENOTDIR, 53, 70, 76}, {EACCES, 53, 70, 70},
      {EACCES, 53, 75, 75},  {EPERM, 53, 75, 75},  {EEXIST, 53, 70, 58},  {ENOSPC, 53, 70, 61},
      {EDQUOT, 53, 70, 61},  {EXDEV, 53, 70, 74},  {EMFILE, 53, 70, 67},  {ENOTEMPTY, 53, 70, 75},
      {EISDIR, 53, 70, 75},  {EROFS, 53, 70, 75},  {ENAMETOOLONG, 53, 70, 52}, {EIO, 53, 70, 57},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VbErrorFromErrno(c.err, c.not_found, c.denied), c.expected) << "errno " << c.err;
}

TEST_F(PathsTest, ProgramFilesResolveExeAndDllNames) {
  std::string dir = C("/Program Files/Velto");
  prefix_.WriteFile("C:\\Program Files\\Velto\\velto-pagegrabber", "");
  prefix_.WriteFile("C:\\Program Files\\Velto\\libvelto-ietoolbar.so", "");
  prefix_.WriteFile("C:\\Program Files\\Velto\\real.exe", "");
  // A program's ".exe" is dropped in either case, and "velto-ietoolbar.dll" becomes
  // "libvelto-ietoolbar.so", as those are the files on disk. "real.exe" exists under its own name
  // and is kept, and "missing.exe", with nothing to stand in for it, comes back unchanged.
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {dir + "/velto-pagegrabber.exe", dir + "/velto-pagegrabber"},
      {dir + "/velto-pagegrabber.EXE", dir + "/velto-pagegrabber"},
      {dir + "/velto-ietoolbar.dll", dir + "/libvelto-ietoolbar.so"},
      {dir + "/real.exe", dir + "/real.exe"},
      {dir + "/missing.exe", dir + "/missing.exe"},
      {dir + "/velto-pagegrabber", dir + "/velto-pagegrabber"},
      {dir + "/notes.txt", dir + "/notes.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(ResolveProgramFile(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace velto::runtime
