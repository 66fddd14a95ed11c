#include "platform/profile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/loop.h"
#include "runtime/change_notices.h"
#include "runtime/paths.h"
#include "tests/support/child_process.h"
#include "tests/support/tmpfs_mount.h"

namespace velto::platform {
namespace {

namespace stdfs = std::filesystem;
using namespace std::string_literals;

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override { UsePrefixIn("/tmp"); }
  void TearDown() override {
    ProfileTesting() = ProfileTestSwitches{};
    ProfileClearCache();
    runtime::SetPrefix("");
    stdfs::remove_all(root_);
  }
  void UsePrefixIn(const std::string& base) {
    if (!root_.empty()) stdfs::remove_all(root_);
    std::string tmpl = base + "/velto-profile-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    runtime::SetPrefix(root_);
    stdfs::create_directories(root_ + "/drive_c/data");
    ProfileTesting() = ProfileTestSwitches{};
    ProfileClearCache();
  }

  std::string Native(const std::string& rel) const { return root_ + "/drive_c/" + rel; }
  void Put(const std::string& rel, const std::string& bytes) const {
    std::ofstream(Native(rel), std::ios::binary | std::ios::trunc) << bytes;
  }
  std::string Bytes(const std::string& rel) const {
    std::ifstream in(Native(rel), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::string root_;
};

constexpr const char* kIni = "C:\\data\\t.ini";

// One file holding every reading rule: CR LF and LF line ends, comments,
// stray lines, a repeated section and repeated keys, quotes, blanks,
// character 160 and other bytes above 127.
const std::string kReadFixture =
    "; comment=ignored\r\n"
    "top=before any section\r\n"
    "[Main]\r\n"
    "Key1 =  plain value  \r\n"
    "quoted=  \"  spaced  \"  \r\n"
    "half=\"only start\r\n"
    "single=\"\r\n"
    "empty=\r\n"
    "dup=first\r\n"
    "dup=second\r\n"
    " Spaced Key =x\r\n"
    "noequals line\r\n"
    ";c=commented\r\n"
    "[main]\r\n"
    "dup=third\r\n"
    "late=in repeated section\r\n"
    "  [ Second ] trailing\n"
    "nbsp=\xA0val\xA0\n"
    "high=\xE9\xFF\x80\n"
    "[a]b]\n"
    "k=v=w\n"
    "[\xC9T\xC9]\n"
    "x=1";

TEST_F(ProfileTest, ReadsValuesByWindowsRules) {
  Put("data/t.ini", kReadFixture);
  struct Case {
    const char* section;
    const char* key;
    std::optional<std::string> def;
    std::uint32_t size;
    std::string want;
    std::uint32_t want_count;
  };
  const Case cases[] = {
      {"main", "KEY1", "d", 200, "plain value", 11},
      {" Main ", " key1 ", "d", 200, "plain value", 11},
      {"Main", "quoted", "d", 200, "  spaced  ", 10},
      {"Main", "half", "d", 200, "\"only start", 11},
      {"Main", "single", "d", 200, "\"", 1},
      {"Main", "empty", "d", 200, "", 0},
      {"Main", "dup", "d", 200, "first", 5},
      {"Main", "spaced key", "d", 200, "x", 1},
      {"Main", "noequals line", "d", 200, "d", 1},
      {"Main", ";c", "d", 200, "d", 1},
      {"Main", "late", "d", 200, "d", 1},  // only the first [Main] counts
      {"", "top", "d", 200, "d", 1},
      {"second", "nbsp", "d", 200, "\xA0val\xA0", 5},
      {"Second", "HIGH", "d", 200, "\xE9\xFF\x80", 3},
      {"a]b", "k", "d", 200, "v=w", 3},
      {"\xE9t\xE9", "X", "d", 200, "1", 1},  // 1252 letters fold too
      {"Missing", "x", "dflt  ", 200, "dflt", 4},
      {"Main", "missing", std::nullopt, 200, "", 0},
      // The buffer size decides: a text that fills it comes back cut, size-1.
      {"Main", "Key1", "d", 12, "plain value", 11},
      {"Main", "Key1", "d", 11, "plain valu", 10},
      {"Main", "Key1", "d", 6, "plain", 5},
      {"Main", "Key1", "d", 1, "", 0},
      {"Missing", "x", "abcdef", 4, "abc", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key + " size " + std::to_string(c.size));
    std::string out = "junk";
    ProfileText def = c.def ? ProfileText(*c.def) : std::nullopt;
    EXPECT_EQ(GetPrivateProfileStringA(c.section, c.key, def, out, c.size, kIni), c.want_count);
    EXPECT_EQ(out, c.want + '\0');
  }
  std::string out = "junk";
  EXPECT_EQ(GetPrivateProfileStringA("Main", "Key1", "d", out, 0, kIni), 0u);
  EXPECT_EQ(out, "");
}

TEST_F(ProfileTest, ListsNamesWithNulLayout) {
  Put("data/t.ini", kReadFixture);
  struct Case {
    ProfileText section;
    std::uint32_t size;
    std::string want;
    std::uint32_t want_count;
  };
  const std::string sections = "Main\0Second\0a]b\0\xC9T\xC9\0"s;
  const std::string main_keys = "Key1\0quoted\0half\0single\0empty\0dup\0Spaced Key\0"s;
  const Case cases[] = {
      {std::nullopt, 1000, sections + '\0', static_cast<std::uint32_t>(sections.size())},
      {std::nullopt, static_cast<std::uint32_t>(sections.size() + 1), sections + '\0',
       static_cast<std::uint32_t>(sections.size())},
      // Too small: the last name is cut and two NULs follow; size-2.
      {std::nullopt, static_cast<std::uint32_t>(sections.size()), sections.substr(0, sections.size() - 2) + "\0\0"s,
       static_cast<std::uint32_t>(sections.size() - 2)},
      {std::nullopt, 7, "Main\0\0\0"s, 5},
      {std::nullopt, 4, "Ma\0\0"s, 2},
      {std::nullopt, 1, "\0"s, 0},
      {"MAIN", 1000, main_keys + '\0', static_cast<std::uint32_t>(main_keys.size())},
      {"main", 8, "Key1\0q\0\0"s, 6},
      {"Nowhere", 1000, "\0\0"s, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section.value_or("<sections>")) + " size " + std::to_string(c.size));
    std::string out;
    EXPECT_EQ(GetPrivateProfileStringA(c.section, std::nullopt, "dflt", out, c.size, kIni), c.want_count);
    EXPECT_EQ(out, c.want);
  }
  std::string out;
  EXPECT_EQ(GetPrivateProfileStringA(std::nullopt, "ignored", "d", out, 100, "C:\\data\\none.ini"), 0u);
  EXPECT_EQ(out, "\0\0"s);
  EXPECT_EQ(ProfileSectionNames(kIni), (std::vector<std::string>{"Main", "Second", "a]b", "\xC9T\xC9"}));
  EXPECT_EQ(ProfileKeyNames("a]b", kIni), (std::vector<std::string>{"k"}));
}

TEST_F(ProfileTest, WritesKeepLayoutAndChangeFirstMatch) {
  struct Case {
    const char* name;
    std::optional<std::string> before;  // nullopt: no file
    ProfileText section, key, value;
    std::int32_t want_rc;
    std::optional<std::string> after;  // nullopt: still no file
  };
  const Case cases[] = {
      {"missing file is created", std::nullopt, "S", "k", "v", 1, "[S]\r\nk=v\r\n"},
      {"new key before trailing blanks", "[A]\r\na=1\r\n\r\n[B]\r\nb=2\r\n", "a", "c", "3", 1,
       "[A]\r\na=1\r\nc=3\r\n\r\n[B]\r\nb=2\r\n"},
      {"new key after comments and stray lines", ";x\r\nstray\r\n[A]\r\nnoeq\r\n;c\r\n", "A", "k", "v", 1,
       ";x\r\nstray\r\n[A]\r\nnoeq\r\n;c\r\nk=v\r\n"},
      {"LF lines come back as CR LF", "[A]\na=1\nb=2", "A", "a", "9", 1, "[A]\r\na=9\r\nb=2\r\n"},
      {"new section at the end", "[A]\r\na=1", "B", "b", "2", 1, "[A]\r\na=1\r\n[B]\r\nb=2\r\n"},
      {"replace keeps the spelling found", "[Sec]\r\n  Key = old\r\n", "SEC", "key", "new", 1, "[Sec]\r\nKey=new\r\n"},
      {"first of repeated keys changes", "[A]\r\nk=1\r\nk=2\r\n", "A", "K", "3", 1, "[A]\r\nk=3\r\nk=2\r\n"},
      {"new key goes to the first of repeated sections", "[A]\r\na=1\r\n[B]\r\n[a]\r\nz=1\r\n", "A", "n", "v", 1,
       "[A]\r\na=1\r\nn=v\r\n[B]\r\n[a]\r\nz=1\r\n"},
      {"key trimmed, value written as given", "", "S", "  k  ", "  v \"q\" ", 1, "[S]\r\nk=  v \"q\" \r\n"},
      {"bytes above 127 kept", "", "\xC9t\xE9", "\xA0", "\xA0\xFF\x80", 1, "[\xC9t\xE9]\r\n\xA0=\xA0\xFF\x80\r\n"},
      {"NULL value deletes the first key", "[A]\r\nk=1\r\nk=2\r\nm=3\r\n", "a", "k", std::nullopt, 1,
       "[A]\r\nk=2\r\nm=3\r\n"},
      {"NULL key deletes the section to the next header", "[A]\r\na=1\r\n;c\r\n\r\n[B]\r\nb=2\r\n", "a", std::nullopt,
       std::nullopt, 1, "[B]\r\nb=2\r\n"},
      {"deleting what is missing leaves the file", "[A]\na=1\n", "A", "zz", std::nullopt, 1, "[A]\na=1\n"},
      {"deleting from a missing file creates nothing", std::nullopt, "A", std::nullopt, std::nullopt, 1, std::nullopt},
      {"flush request", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1, std::nullopt},
      {"empty-section flush request", "[]\r\nk=v\r\n", "", std::nullopt, std::nullopt, 1, "[]\r\nk=v\r\n"},
      {"NULL section with a key fails", std::nullopt, std::nullopt, "k", "v", 0, std::nullopt},
      {"line break in a value is refused", "[A]\r\n", "A", "k", "1\r\n[Evil]\r\nx=y", 0, "[A]\r\n"},
      {"= in a key is refused", "[A]\r\n", "A", "a=b", "v", 0, "[A]\r\n"},
      {"key that reads as a header is refused", "[A]\r\n", "A", "[x]", "v", 0, "[A]\r\n"},
      {"key that reads as a comment is refused", "[A]\r\n", "A", ";x", "v", 0, "[A]\r\n"},
      {"line break in a section is refused", "[A]\r\n", "A\nB", "k", "v", 0, "[A]\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stdfs::remove(Native("data/t.ini"));
    ProfileClearCache();
    if (c.before) Put("data/t.ini", *c.before);
    EXPECT_EQ(WritePrivateProfileStringA(c.section, c.key, c.value, kIni), c.want_rc);
    EXPECT_EQ(stdfs::exists(Native("data/t.ini")), c.after.has_value());
    if (c.after) {
      EXPECT_EQ(Bytes("data/t.ini"), *c.after);
    }
  }
}

TEST_F(ProfileTest, WrittenValuesReadBackByReadRules) {
  const std::pair<std::string, std::string> cases[] = {
      {"  leading", "leading"},   {"trailing  ", "trailing"}, {"\"\"", ""},
      {"\"", "\""},               {"\"\"\"\"", "\"\""},       {"\"a\" b \"c\"", "a\" b \"c"},
      {"\xA0\xA0x\xA0", "\xA0\xA0x\xA0"}, {std::string(70000, 'z'), std::string(70000, 'z')},
  };
  for (const auto& [written, read] : cases) {
    ASSERT_EQ(WritePrivateProfileStringA("S", "k", written, kIni), 1);
    EXPECT_EQ(ProfileGet("s", "K", kIni), read);
  }
}

TEST_F(ProfileTest, MissingFolderOrDriveFailsWithoutCreatingAnything) {
  EXPECT_EQ(WritePrivateProfileStringA("S", "k", "v", "C:\\nowhere\\x.ini"), 0);
  EXPECT_FALSE(stdfs::exists(Native("nowhere")));
  EXPECT_EQ(WritePrivateProfileStringA("S", "k", "v", "Q:\\x.ini"), 0);
  EXPECT_EQ(WritePrivateProfileStringA("S", "k", "v", "bare.ini"), 0);  // no C:\Windows yet
  std::string out;
  EXPECT_EQ(GetPrivateProfileStringA("S", "k", "dflt", out, 50, "Q:\\x.ini"), 4u);
  EXPECT_EQ(out, "dflt\0"s);
  // A folder where the file should be: reads give the default, writes fail.
  stdfs::create_directories(Native("data/dir.ini"));
  EXPECT_EQ(WritePrivateProfileStringA("S", "k", "v", "C:\\data\\dir.ini"), 0);
  EXPECT_EQ(GetPrivateProfileStringA("S", "k", "dflt", out, 50, "C:\\data\\dir.ini"), 4u);
  // A file that cannot be read is never rewritten (its entries would be lost).
  if (geteuid() != 0) {  // root reads everything
    Put("data/locked.ini", "[A]\r\nkeep=1\r\n");
    stdfs::permissions(Native("data/locked.ini"), stdfs::perms::owner_write);
    EXPECT_EQ(WritePrivateProfileStringA("A", "k", "v", "C:\\data\\locked.ini"), 0);
    stdfs::permissions(Native("data/locked.ini"), stdfs::perms::owner_read | stdfs::perms::owner_write);
    EXPECT_EQ(Bytes("data/locked.ini"), "[A]\r\nkeep=1\r\n");
  }
}

TEST_F(ProfileTest, WinIniLivesInTheWindowsFolder) {
  std::string out;
  EXPECT_EQ(WriteProfileStringA("windows", "device", "P,drv,LPT1:"), 0);  // no Windows folder yet
  stdfs::create_directories(Native("Windows"));
  Put("Windows/WIN.INI", "[Windows]\r\nload=\r\n");  // found whatever its case
  EXPECT_EQ(WriteProfileStringA("windows", "device", "P,drv,LPT1:"), 1);
  EXPECT_EQ(GetProfileStringA("WINDOWS", "Device", "*** not found ***", out, 64000), 11u);
  EXPECT_EQ(out, "P,drv,LPT1:\0"s);
  EXPECT_EQ(Bytes("Windows/WIN.INI"), "[Windows]\r\nload=\r\ndevice=P,drv,LPT1:\r\n");
  // A bare file name is a file of the Windows folder.
  EXPECT_EQ(WritePrivateProfileStringA("S", "k", "v", "bare.ini"), 1);
  EXPECT_EQ(Bytes("Windows/bare.ini"), "[S]\r\nk=v\r\n");
}

TEST_F(ProfileTest, TestSwitchesFailWrites) {
  Put("data/t.ini", "[A]\r\na=1\r\n");
  ProfileTesting().fail_next_write = true;
  EXPECT_EQ(WritePrivateProfileStringA("A", "b", "2", kIni), 0);
  EXPECT_FALSE(ProfileTesting().fail_next_write);
  EXPECT_EQ(WritePrivateProfileStringA("A", "b", "2", kIni), 1);

  const std::string before = Bytes("data/t.ini");  // "[A]" a=1 b=2: 15 bytes
  ProfileTesting().size_limit = static_cast<std::int64_t>(before.size()) + 5;
  EXPECT_EQ(WritePrivateProfileStringA("A", "c", "3", kIni), 1);           // 20 bytes: at the limit
  EXPECT_EQ(WritePrivateProfileStringA("A", "d", "4", kIni), 0);           // 25 bytes: past it
  EXPECT_EQ(WritePrivateProfileStringA("A", "a", std::nullopt, kIni), 1);  // shrinking always works
  EXPECT_EQ(WritePrivateProfileStringA("A", "c", "33", kIni), 1);
  EXPECT_EQ(Bytes("data/t.ini"), "[A]\r\nb=2\r\nc=33\r\n");
}

// A failed write keeps the system's reason for the log: the errno of the
// failing call (a missing folder), or ENOSPC for a switch that plays a full
// disk; a write that works clears it.
TEST_F(ProfileTest, FailedWriteKeepsItsSystemError) {
  Put("data/t.ini", "[A]\r\n");
  EXPECT_EQ(WritePrivateProfileStringA("S", "k", "v", "C:\\nowhere\\x.ini"), 0);
  EXPECT_EQ(ProfileLastWriteError(), ENOENT);
  ProfileTesting().fail_next_write = true;
  EXPECT_EQ(WritePrivateProfileStringA("A", "b", "2", kIni), 0);
  EXPECT_EQ(ProfileLastWriteError(), ENOSPC);
  EXPECT_EQ(WritePrivateProfileStringA("A", "b", "2", kIni), 1);
  EXPECT_EQ(ProfileLastWriteError(), 0);
  ProfileTesting().size_limit = 4;
  EXPECT_EQ(WritePrivateProfileStringA("A", "c", "3", kIni), 0);
  EXPECT_EQ(ProfileLastWriteError(), ENOSPC);
}

TEST_F(ProfileTest, CacheFollowsChangesMadeBehindIt) {
  ProfileTesting().settle_ns = 0;  // trust settled files at once
  Put("data/t.ini", "[A]\r\nk=1\r\n");
  EXPECT_EQ(ProfileGet("A", "k", kIni), "1");
  const auto parses = ProfileParseCount();
  EXPECT_EQ(ProfileGet("A", "k", kIni), "1");
  EXPECT_EQ(ProfileParseCount(), parses);  // unchanged file: not parsed again

  Put("data/t.ini", "[A]\r\nk=22\r\n");
  EXPECT_EQ(ProfileGet("A", "k", kIni), "22");

  ProfileTesting().bypass_cache = true;
  const auto before_bypass = ProfileParseCount();
  EXPECT_EQ(ProfileGet("A", "k", kIni), "22");
  EXPECT_EQ(ProfileGet("A", "k", kIni), "22");
  EXPECT_EQ(ProfileParseCount(), before_bypass + 2);
}

// Another process changes a file the way queue files change (entries added
// at the end, then key lines turned into comments of their length over
// several lines): each read gives the new file, and only the lines touched
// are read again. Any other change is parsed whole.
TEST_F(ProfileTest, QueueShapedChangesBehindTheCacheAreReadWithoutAWholeParse) {
  Put("data/t.ini", "[A]\r\n1=one\r\n2=two\r\n");
  EXPECT_EQ(ProfileGet("A", "1", kIni), "one");
  const auto parses = ProfileParseCount();
  Put("data/t.ini", "[A]\r\n1=one\r\n2=two\r\n3=three\r\n");
  EXPECT_EQ(ProfileGet("A", "3", kIni), "three");
  Put("data/t.ini", "[A]\r\n;    \r\n;    \r\n3=three\r\n");
  EXPECT_EQ(ProfileGet("A", "1", kIni), std::nullopt);
  EXPECT_EQ(ProfileGet("A", "2", kIni), std::nullopt);
  EXPECT_EQ(ProfileGet("A", "3", kIni), "three");
  EXPECT_EQ(ProfileParseCount(), parses);
  Put("data/t.ini", "[B]\r\nx=1\r\n");
  EXPECT_EQ(ProfileGet("B", "x", kIni), "1");
  EXPECT_EQ(ProfileGet("A", "3", kIni), std::nullopt);
  EXPECT_EQ(ProfileParseCount(), parses + 1);
}

// Files of two folders, read and written in turn (each write in a hold of
// its own folder's lock, the read of the other folder's file trusted outside
// one): a change another process then makes to either file is seen by the
// next read, whichever folder's hold ended last.
TEST_F(ProfileTest, ChangesAreSeenInEachFolderAfterHoldsOfTheOtherEnd) {
  ProfileTesting().settle_ns = 0;
  stdfs::create_directories(Native("other"));
  const std::string other = "C:\\other\\u.ini";
  Put("data/t.ini", "[A]\r\nk=1\r\n");
  Put("other/u.ini", "[B]\r\nk=1\r\n");
  for (int round = 2; round <= 4; ++round) {
    const std::string n = std::to_string(round);
    EXPECT_EQ(ProfileGet("B", "k", other), std::to_string(round - 1));
    ASSERT_EQ(WritePrivateProfileStringA("A", "w" + n, "x", kIni), 1);
    ASSERT_EQ(WritePrivateProfileStringA("B", "w" + n, "x", other), 1);
    ASSERT_EQ(WritePrivateProfileStringA("A", "v" + n, "x", kIni), 1);
    Put("other/u.ini", "[B]\r\nk=" + n + "\r\n");
    Put("data/t.ini", "[A]\r\nk=" + n + "\r\n");
    EXPECT_EQ(ProfileGet("A", "k", kIni), n);
    EXPECT_EQ(ProfileGet("B", "k", other), n);
  }
}

TEST_F(ProfileTest, CacheNeverTrustsAFileChangedWithinTheSameTick) {
  // In-place rewrites of equal size keep inode and size, and can land in the
  // same time-stamp tick: only the settle rule tells them apart.
  for (int i = 0; i < 50; ++i) {
    const std::string v = std::to_string(1000 + i);
    Put("data/t.ini", "[A]\r\nk=" + v + "\r\n");
    ASSERT_EQ(ProfileGet("A", "k", kIni), v);
  }
}

// A cached copy is served without looking at the disk, so every way another
// process changes the file must still reach the very next read: a rewrite
// through these calls, a plain same-size rewrite within one time-stamp tick,
// a replacing rename and an append, each made by a forked child that has
// ended before the read.
// Files first read one after another, each after the change watch has
// already matched events to the files it knew: another process's change of
// each new file still reaches the next read (the watch finds which copy an
// event concerns through an index that a new file must join).
TEST_F(ProfileTest, CachedReadSeesChangesOfFilesFirstReadLater) {
  for (int f = 1; f <= 4; ++f) {
    const std::string rel = "data/f" + std::to_string(f) + ".ini";
    const std::string ini = "C:\\data\\f" + std::to_string(f) + ".ini";
    Put(rel, "[A]\r\nk=10\r\n");
    ASSERT_EQ(ProfileGet("A", "k", ini), "10");
    for (int round = 11; round <= 12; ++round) {
      const std::string v = std::to_string(round);
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        // The same size, written in place: no status tells it apart.
        Put(rel, "[A]\r\nk=" + v + "\r\n");
        _exit(0);
      }
      ASSERT_EQ(velto::testing::WaitChild(child), 0);
      EXPECT_EQ(ProfileGet("A", "k", ini), v) << rel;
    }
  }
}

TEST_F(ProfileTest, CachedReadSeesWhatAnotherProcessJustChanged) {
  Put("data/t.ini", "[A]\r\nk=1000\r\n");
  ASSERT_EQ(ProfileGet("A", "k", kIni), "1000");
  for (int i = 1; i <= 40; ++i) {
    const std::string v = std::to_string(1000 + i);
    const int how = i % 4;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      bool ok = true;
      if (how == 0) {
        ok = WritePrivateProfileStringA("A", "k", v, kIni) == 1;
      } else if (how == 1) {
        Put("data/t.ini", "[A]\r\nk=" + v + "\r\n");
      } else if (how == 2) {
        Put("data/t.new", "[A]\r\nk=" + v + "\r\n");
        ok = std::rename(Native("data/t.new").c_str(), Native("data/t.ini").c_str()) == 0;
      } else {
        // An earlier key of the same name wins: start afresh, then append.
        Put("data/t.ini", "[B]\r\n");
        std::ofstream(Native("data/t.ini"), std::ios::binary | std::ios::app) << "[A]\r\nk=" << v << "\r\n";
      }
      _exit(ok ? 0 : 1);
    }
    ASSERT_EQ(velto::testing::WaitChild(child), 0);
    ASSERT_EQ(ProfileGet("A", "k", kIni), v) << "change " << how;
    // Read again at once: the copy now cached is the new one.
    ASSERT_EQ(ProfileGet("A", "k", kIni), v) << "change " << how;
  }
  // After this process's own write, a change behind it is seen as well.
  ASSERT_EQ(WritePrivateProfileStringA("A", "k", "own", kIni), 1);
  ASSERT_EQ(ProfileGet("A", "k", kIni), "own");
  Put("data/t.ini", "[A]\r\nk=put\r\n");
  EXPECT_EQ(ProfileGet("A", "k", kIni), "put");
}

// The path a read names is remembered, so changes of the folders on it count
// as changes of the file: a folder renamed away and another made in its
// place, and a name of the exact spelling made beside one that matched only
// ignoring case.
TEST_F(ProfileTest, CachedReadFollowsChangesOfItsPath) {
  Put("data/t.ini", "[A]\r\nk=old\r\n");
  ASSERT_EQ(ProfileGet("A", "k", kIni), "old");
  stdfs::rename(Native("data"), Native("moved"));
  EXPECT_EQ(ProfileGet("A", "k", kIni), std::nullopt);
  stdfs::create_directories(Native("data"));
  Put("data/t.ini", "[A]\r\nk=new\r\n");
  EXPECT_EQ(ProfileGet("A", "k", kIni), "new");

  Put("data/U.ini", "[A]\r\nk=upper\r\n");
  ASSERT_EQ(ProfileGet("A", "k", "C:\\data\\u.ini"), "upper");
  Put("data/u.ini", "[A]\r\nk=exact\r\n");
  EXPECT_EQ(ProfileGet("A", "k", "C:\\data\\u.ini"), "exact");
}

// A file system mounted over the file's folder, or over a folder above it,
// hides the folder the cached copies were read from without a single change
// event. Files another process then makes there, whole or by renaming a
// staged file into place (a queue's part file), reach the next read, and so
// do changes made after the file system is grown.
TEST_F(ProfileTest, CachedReadSeesFilesOfAFileSystemMountedOverItsPath) {
  struct Case {
    const char* what;
    std::string mount_over;
  } cases[] = {{"over its folder", Native("data")}, {"over a folder above", Native("")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    stdfs::create_directories(Native("data"));
    Put("data/t.ini", "[A]\r\nk=old\r\n");
    ASSERT_EQ(ProfileGet("A", "k", kIni), "old");
    ASSERT_EQ(ProfileGet("A", "k", "C:\\data\\t2.ini"), std::nullopt);
    velto::testing::TmpfsUnmount unmount(c.mount_over);
    const std::string refused = velto::testing::MountTmpfs(c.mount_over, "1m");
    if (!refused.empty()) GTEST_SKIP() << refused;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      stdfs::create_directories(Native("data"));
      bool ok = WritePrivateProfileStringA("A", "k", "new", kIni) == 1;
      Put("data/t2.new", "[A]\r\nk=part\r\n");
      ok = ok && std::rename(Native("data/t2.new").c_str(), Native("data/t2.ini").c_str()) == 0;
      _exit(ok ? 0 : 1);
    }
    ASSERT_EQ(velto::testing::WaitChild(child), 0);
    EXPECT_EQ(ProfileGet("A", "k", kIni), "new");
    EXPECT_EQ(ProfileGet("A", "k", "C:\\data\\t2.ini"), "part");
    // Grown in place: the watches put in place on the new file system anew
    // still see the next change.
    ASSERT_TRUE(velto::testing::GrowTmpfs(c.mount_over, "2m"));
    EXPECT_EQ(ProfileGet("A", "k", kIni), "new");
    Put("data/t.ini", "[A]\r\nk=grown\r\n");
    EXPECT_EQ(ProfileGet("A", "k", kIni), "grown");
  }
}

// What another process changes while the event loop waits is seen in the
// turn that the wait's end begins, though the loop looks at the change watch
// once for the whole turn: a write in place, and a file system mounted over
// the folder (whose one mark the loop's look takes for the watch).
TEST_F(ProfileTest, ALoopTurnSeesWhatChangedWhileTheLoopWaited) {
  for (const bool mount : {false, true}) {
    SCOPED_TRACE(mount ? "mounted over the folder" : "written in place");
    stdfs::create_directories(Native("data"));
    Put("data/t.ini", "[A]\r\nk=old\r\n");
    ASSERT_EQ(ProfileGet("A", "k", kIni), "old");
    velto::testing::TmpfsUnmount unmount(Native("data"));
    int done[2];
    ASSERT_EQ(pipe(done), 0);
    std::optional<std::string> seen;
    WatchFd(done[0], kIoRead, [&](int, unsigned) { seen = ProfileGet("A", "k", kIni); });
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const bool ok = (!mount || velto::testing::MountTmpfs(Native("data"), "1m").empty()) &&
                      WritePrivateProfileStringA("A", "k", "new", kIni) == 1;
      // Told only once the change is made: the loop wakes after it.
      _exit(write(done[1], "x", 1) == 1 && ok ? 0 : 1);
    }
    const bool woke = RunNestedUntil([&] { return seen.has_value(); }, 20'000);
    UnwatchFd(done[0]);
    close(done[0]);
    close(done[1]);
    if (velto::testing::WaitChild(child) != 0 && mount) GTEST_SKIP() << "no right to mount here";
    ASSERT_TRUE(woke);
    EXPECT_EQ(seen, "new");
  }
}

// A copy counts as settled (no writer halfway through a change of several
// steps) only when it was the file during a hold of the folder's lock that
// has ended: not inside this process's own writing hold, not after a read
// made without the lock, and not once another process changed the file.
// The settled copy once a hold of the folder's lock has ended. A file system
// mounted anywhere meanwhile (other tests mount their own) rightly drops
// every copy; then the file is read again inside a new hold, as often as a
// mount came between.
std::shared_ptr<const IniDocument> SettledAfterAHold(const char* file) {
  for (int round = 0; round < 20; ++round) {
    if (auto settled = ProfileSettledDocument(file)) return settled;
    ProfileLock lock(file);
    ProfileGet("A", "k", file);
  }
  return nullptr;
}

TEST_F(ProfileTest, SettledCopyOnlyAfterAHoldAndUntilAChange) {
  Put("data/t.ini", "[A]\r\nk=1\r\n");
  ASSERT_EQ(ProfileGet("A", "k", kIni), "1");
  EXPECT_EQ(ProfileSettledDocument(kIni), nullptr) << "read without a hold since";
  {
    ProfileLock lock(kIni);
    ASSERT_TRUE(lock.held());
    ASSERT_EQ(WritePrivateProfileStringA("A", "k", "2", kIni), 1);
    EXPECT_EQ(ProfileSettledDocument(kIni), nullptr) << "own write inside the hold";
    ASSERT_EQ(WritePrivateProfileStringA("A", "j", "3", kIni), 1);
  }
  auto settled = SettledAfterAHold(kIni);
  ASSERT_NE(settled, nullptr);
  EXPECT_EQ(settled->Find("A", "k"), "2");
  EXPECT_EQ(settled->Find("A", "j"), "3");

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(WritePrivateProfileStringA("A", "k", "4", kIni) == 1 ? 0 : 1);
  ASSERT_EQ(velto::testing::WaitChild(child), 0);
  EXPECT_EQ(ProfileSettledDocument(kIni), nullptr) << "changed by another process";
  ASSERT_EQ(ProfileGet("A", "k", kIni), "4");
  EXPECT_EQ(ProfileSettledDocument(kIni), nullptr);
  { ProfileLock lock(kIni); }
  settled = SettledAfterAHold(kIni);
  ASSERT_NE(settled, nullptr);
  EXPECT_EQ(settled->Find("A", "k"), "4");
}

// The watch keeps a bounded number of files: reading more of them in
// another folder during a hold forgets every file it knew, the ones this
// hold wrote among them. The hold still ends soundly: what it wrote reads
// back, and a later change by another process is seen.
TEST_F(ProfileTest, AHoldEndsSoundlyAfterTheWatchForgotTheFilesItWrote) {
  stdfs::create_directories(Native("many"));
  constexpr int kOthers = 300;
  for (int i = 0; i < kOthers; ++i) {
    Put("many/f" + std::to_string(i) + ".ini", "[A]\r\nk=" + std::to_string(i) + "\r\n");
  }
  {
    ProfileLock lock(kIni);
    ASSERT_TRUE(lock.held());
    ASSERT_EQ(WritePrivateProfileStringA("A", "k", "1", kIni), 1);
    ASSERT_EQ(WritePrivateProfileStringA("A", "k", "u1", "C:\\data\\u.ini"), 1);
    for (int i = 0; i < kOthers; ++i) {
      const std::string file = "C:\\many\\f" + std::to_string(i) + ".ini";
      ASSERT_EQ(ProfileGet("A", "k", file), std::to_string(i));
    }
    ASSERT_EQ(WritePrivateProfileStringA("A", "k", "2", kIni), 1);
  }
  EXPECT_EQ(ProfileGet("A", "k", kIni), "2");
  EXPECT_EQ(ProfileGet("A", "k", "C:\\data\\u.ini"), "u1");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Put("data/t.ini", "[A]\r\nk=3\r\n");
    Put("data/u.ini", "[A]\r\nk=u3\r\n");
    _exit(0);
  }
  ASSERT_EQ(velto::testing::WaitChild(child), 0);
  EXPECT_EQ(ProfileGet("A", "k", kIni), "3");
  EXPECT_EQ(ProfileGet("A", "k", "C:\\data\\u.ini"), "u3");
}

// Inside a hold of the folder's lock a copy is trusted without a new look
// only when the watch's events were taken after the hold began: a change
// another process made just before the hold is seen by the first read in
// it, and a look made for another file of the folder in the hold covers it.
TEST_F(ProfileTest, FirstReadInAHoldSeesAChangeMadeJustBefore) {
  Put("data/t.ini", "[A]\r\nk=0\r\n");
  Put("data/u.ini", "[A]\r\nk=u\r\n");
  for (int i = 1; i <= 6; ++i) {
    ASSERT_EQ(ProfileGet("A", "k", kIni), std::to_string(i - 1));
    ASSERT_EQ(ProfileGet("A", "k", "C:\\data\\u.ini"), "u");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(WritePrivateProfileStringA("A", "k", std::to_string(i), kIni) == 1 ? 0 : 1);
    ASSERT_EQ(velto::testing::WaitChild(child), 0);
    ProfileLock lock(kIni);
    ASSERT_TRUE(lock.held());
    if (i % 2 == 0) EXPECT_EQ(ProfileGet("A", "k", "C:\\data\\u.ini"), "u");
    EXPECT_EQ(ProfileGet("A", "k", kIni), std::to_string(i)) << "round " << i;
  }
}

// Files read anew inside a hold (another process changed them before it)
// are read without a look of their own once the hold's first look is taken,
// before and after this process's own write in the hold: each copy kept
// that way still follows every change another process makes after the
// hold, seen outside a hold and in the next one.
TEST_F(ProfileTest, FilesReadAgainInAHoldFollowChangesMadeAfterIt) {
  const std::string kU = "C:\\data\\u.ini";
  auto change_both = [&](const std::string& v) {
    const pid_t child = fork();
    if (child == 0) {
      const bool ok = WritePrivateProfileStringA("A", "k", v, kIni) == 1 &&
                      WritePrivateProfileStringA("A", "k", v + "u", kU) == 1;
      _exit(ok ? 0 : 1);
    }
    return velto::testing::WaitChild(child) == 0;
  };
  Put("data/t.ini", "[A]\r\nk=0\r\n");
  Put("data/u.ini", "[A]\r\nk=0u\r\n");
  ASSERT_EQ(ProfileGet("A", "k", kIni), "0");
  ASSERT_EQ(ProfileGet("A", "k", kU), "0u");
  for (int i = 1; i <= 4; ++i) {
    const std::string v = std::to_string(i);
    ASSERT_TRUE(change_both(v));
    {
      ProfileLock lock(kIni);
      ASSERT_TRUE(lock.held());
      EXPECT_EQ(ProfileGet("A", "k", kIni), v) << "round " << i;
      if (i % 2 == 0) ASSERT_EQ(WritePrivateProfileStringA("A", "own", v, kIni), 1);
      EXPECT_EQ(ProfileGet("A", "k", kU), v + "u") << "round " << i;
    }
    ASSERT_TRUE(change_both(v + "0"));
    EXPECT_EQ(ProfileGet("A", "k", kU), v + "0u") << "round " << i;
    EXPECT_EQ(ProfileGet("A", "k", kIni), v + "0") << "round " << i;
  }
}

// A read scope is one read: its first look takes every change finished
// before the scope began (the copy was cached before that), later reads in
// it look no more, and the first read after the outermost scope ends, or in
// a hold of the file's lock, sees what changed meanwhile. Another thread's
// reads keep their own looks.
TEST_F(ProfileTest, ReadScopeLooksOnceAndSeesEveryChangeMadeBeforeIt) {
  auto change_elsewhere = [&](const std::string& v) {
    const pid_t child = fork();
    if (child == 0) _exit(WritePrivateProfileStringA("A", "k", v, kIni) == 1 ? 0 : 1);
    return velto::testing::WaitChild(child) == 0;
  };
  Put("data/t.ini", "[A]\r\nk=0\r\n");
  ASSERT_EQ(ProfileGet("A", "k", kIni), "0");
  ASSERT_TRUE(change_elsewhere("1"));
  {
    ProfileReadScope scope;
    EXPECT_EQ(ProfileGet("A", "k", kIni), "1") << "a change made before the scope";
    ASSERT_TRUE(change_elsewhere("2"));
    {
      ProfileReadScope inner;
      EXPECT_EQ(ProfileGet("A", "k", kIni), "1") << "the scope looked once";
    }
    EXPECT_EQ(ProfileGet("A", "k", kIni), "1") << "an inner scope's end is not the outer one's";
    {
      ProfileLock lock(kIni);
      EXPECT_EQ(ProfileGet("A", "k", kIni), "2") << "a hold looks for itself";
    }
    ASSERT_TRUE(change_elsewhere("3"));
    EXPECT_EQ(ProfileGet("A", "k", kIni), "2");
    std::optional<std::string> other_thread;
    std::thread([&] { other_thread = ProfileGet("A", "k", kIni); }).join();
    EXPECT_EQ(other_thread, "3") << "another thread is in no scope";
    ASSERT_TRUE(change_elsewhere("4"));
    EXPECT_EQ(ProfileGet("A", "k", kIni), "3");
  }
  EXPECT_EQ(ProfileGet("A", "k", kIni), "4") << "the first read after the scope";
}

// Inside a turn of the event loop the change watch is looked at once, so a
// change another process makes during the turn is seen by the next turn;
// yet a hold of the lock (a queue's take) sees it at once, this process's
// own writes (through these calls, or announced like the runtime's file
// calls) are seen at once, and a nested loop ends the enclosing turn's look.
TEST_F(ProfileTest, ALoopTurnLooksOnceYetSeesHoldsOwnChangesAndNestedLoopsAtOnce) {
  auto change_elsewhere = [&](const std::string& v) {
    const pid_t child = fork();
    if (child == 0) _exit(WritePrivateProfileStringA("A", "k", v, kIni) == 1 ? 0 : 1);
    return velto::testing::WaitChild(child) == 0;
  };
  const char* kOther = "C:\\data\\other.ini";
  Put("data/t.ini", "[A]\r\nk=0\r\n");
  Put("data/other.ini", "[A]\r\nk=old\r\n");
  ASSERT_EQ(ProfileGet("A", "k", kIni), "0");
  ASSERT_EQ(ProfileGet("A", "k", kOther), "old");
  ASSERT_TRUE(change_elsewhere("1"));
  std::vector<std::optional<std::string>> seen;
  RunOnLoop([&] {
    seen.push_back(ProfileGet("A", "k", kIni));  // 0: made before the turn
    if (!change_elsewhere("2")) std::abort();
    seen.push_back(ProfileGet("A", "k", kIni));  // 1: the turn looked already
    {
      ProfileLock lock(kIni);
      seen.push_back(ProfileGet("A", "k", kIni));  // 2: a hold looks for itself
    }
    if (!change_elsewhere("3")) std::abort();
    if (WritePrivateProfileStringA("A", "own", "mine", kIni) != 1) std::abort();
    seen.push_back(ProfileGet("A", "own", kIni));  // 3: an own write
    seen.push_back(ProfileGet("A", "k", kIni));    // 4: its hold saw the change before it
    if (!change_elsewhere("4")) std::abort();
    // A file this process replaces by other means, announced as the
    // runtime's file calls announce theirs.
    std::ofstream(Native("data/other.new"), std::ios::binary) << "[A]\r\nk=new\r\n";
    std::rename(Native("data/other.new").c_str(), Native("data/other.ini").c_str());
    runtime::NoticeOwnChange();
    seen.push_back(ProfileGet("A", "k", kOther));  // 5: the own change
    seen.push_back(ProfileGet("A", "k", kIni));    // 6: looked again for it
    if (!change_elsewhere("5")) std::abort();
    DoEvents();
    seen.push_back(ProfileGet("A", "k", kIni));  // 7: after a nested loop
    if (!change_elsewhere("6")) std::abort();
  });
  DoEvents();
  const std::vector<std::optional<std::string>> want = {"1", "1", "2", "mine", "3", "new", "4", "5"};
  EXPECT_EQ(seen, want);
  std::optional<std::string> next_turn;
  RunOnLoop([&] { next_turn = ProfileGet("A", "k", kIni); });
  DoEvents();
  EXPECT_EQ(next_turn, "6") << "the next turn sees the change made during the last one";
}

// A scope set aside (a message shown while it is open, whose event loop
// reads on this thread) leaves every read meanwhile a read of its own, and
// the scope's first read after it looks again: no copy from before the
// message is taken for the file as it stands after it.
TEST_F(ProfileTest, AReadScopeSetAsideSeesChangesMadeMeanwhile) {
  auto change_elsewhere = [&](const std::string& v) {
    const pid_t child = fork();
    if (child == 0) _exit(WritePrivateProfileStringA("A", "k", v, kIni) == 1 ? 0 : 1);
    return velto::testing::WaitChild(child) == 0;
  };
  Put("data/t.ini", "[A]\r\nk=0\r\n");
  ProfileReadScope scope;
  ASSERT_EQ(ProfileGet("A", "k", kIni), "0");
  {
    ProfileReadPause pause;
    ASSERT_TRUE(change_elsewhere("1"));
    EXPECT_EQ(ProfileGet("A", "k", kIni), "1") << "a read while the scope is set aside";
    ASSERT_TRUE(change_elsewhere("2"));
    EXPECT_EQ(ProfileGet("A", "k", kIni), "2") << "each read looks";
    ASSERT_TRUE(change_elsewhere("3"));
  }
  EXPECT_EQ(ProfileGet("A", "k", kIni), "3") << "the scope's next read looks again";
  ASSERT_TRUE(change_elsewhere("4"));
  EXPECT_EQ(ProfileGet("A", "k", kIni), "3") << "and the scope goes on as one read";
}

// A hold finds a file in place through the change watch without reading or
// parsing it (a queue append makes its side file owner-only only when it is
// missing), and never takes a file another process removed just before the
// hold for one in place. A file system mounted meanwhile (other tests mount
// their own) rightly drops the watch's copies: the file is then read again
// in a later hold.
TEST_F(ProfileTest, ExistsInHoldFindsTheFileWithoutParsingAndNeverAfterItsRemoval) {
  Put("data/t.ini", "[A]\r\nk=0\r\n");
  {
    ProfileLock lock(kIni);
    ASSERT_EQ(WritePrivateProfileStringA("A", "k", "1", kIni), 1);
  }
  bool found = false;
  for (int round = 0; round < 20 && !found; ++round) {
    ProfileLock lock(kIni);
    ASSERT_TRUE(lock.held());
    const auto parses = ProfileParseCount();
    found = ProfileExistsInHold(kIni);
    EXPECT_EQ(ProfileParseCount(), parses);
    if (!found) ProfileGet("A", "k", kIni);
  }
  EXPECT_TRUE(found);

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(std::remove(Native("data/t.ini").c_str()) == 0 ? 0 : 1);
  ASSERT_EQ(velto::testing::WaitChild(child), 0);
  {
    ProfileLock lock(kIni);
    EXPECT_FALSE(ProfileExistsInHold(kIni)) << "removed by another process before the hold";
  }
  EXPECT_FALSE(ProfileExistsInHold(kIni)) << "no hold";
}

// Writes made inside a hold leave the events they cause queued until the
// hold ends, and those events change no copy. A folder above the file moved
// away meanwhile by another process (such a move takes no lock) and another
// put in its place is no write of this process: the next read after the hold
// gets the file the path names now.
TEST_F(ProfileTest, AFolderAboveReplacedDuringAHoldOfOwnWritesIsSeenAfterIt) {
  stdfs::create_directories(Native("data/q"));
  const char* const ini = "C:\\data\\q\\t.ini";
  Put("data/q/t.ini", "[A]\r\nk=0\r\n");
  ASSERT_EQ(ProfileGet("A", "k", ini), "0");
  {
    ProfileLock lock(ini);
    ASSERT_EQ(ProfileGet("A", "k", ini), "0") << "the hold's first look";
    ASSERT_EQ(WritePrivateProfileStringA("A", "k", "1", ini), 1);
    ASSERT_EQ(WritePrivateProfileStringA("A", "k", "2", ini), 1);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const bool moved = std::rename(Native("data/q").c_str(), Native("data/q-old").c_str()) == 0;
      std::error_code ec;
      stdfs::create_directories(Native("data/q"), ec);
      std::ofstream(Native("data/q/t.ini"), std::ios::binary) << "[A]\r\nk=9\r\n";
      _exit(moved && !ec ? 0 : 1);
    }
    ASSERT_EQ(velto::testing::WaitChild(child), 0);
    EXPECT_EQ(Bytes("data/q-old/t.ini"), "[A]\r\nk=2\r\n");
  }
  EXPECT_EQ(ProfileGet("A", "k", ini), "9");
  ASSERT_EQ(WritePrivateProfileStringA("A", "k", "10", ini), 1);
  EXPECT_EQ(Bytes("data/q/t.ini"), "[A]\r\nk=10\r\n");
  EXPECT_EQ(Bytes("data/q-old/t.ini"), "[A]\r\nk=2\r\n") << "no kept descriptor wrote to the moved file";
}

// A file written at its end or in place keeps its descriptor open between
// writes; once another process has put a new file in its place (rewritten
// whole through these calls, or renamed over it), the next write must go
// into that new file, not into the one replaced.
TEST_F(ProfileTest, WritesFollowAFileAnotherProcessPutInItsPlace) {
  struct Case {
    const char* name;
    const char* key;    // written by this process before and after the child
    const char* first;  // its two values before the child and its value after
    const char* second;
    const char* after;
  };
  const Case cases[] = {
      {"in place", "n", "42", "43", "44"},
      {"grown in place", "n", "98", "99", "100"},
      {"appended", nullptr, "k1", "k2", "k3"},
  };
  for (const Case& c : cases) {
    for (const bool by_rename : {false, true}) {
      for (const bool in_hold : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + (by_rename ? ", renamed over" : ", rewritten") +
                     (in_hold ? ", written in a hold" : ""));
        Put("data/t.ini", "[A]\r\nx=1\r\nn=41\r\n");
        ProfileClearCache();
        auto write = [&](const char* v) {
          return c.key ? WritePrivateProfileStringA("A", c.key, v, kIni)
                       : WritePrivateProfileStringA("A", v, "v", kIni);
        };
        ASSERT_EQ(write(c.first), 1);
        ASSERT_EQ(write(c.second), 1);
        const std::string before = Bytes("data/t.ini");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
          bool ok = true;
          if (by_rename) {
            std::string text = before;
            text.erase(text.find("x=1\r\n"), 5);
            Put("data/t.new", text);
            ok = std::rename(Native("data/t.new").c_str(), Native("data/t.ini").c_str()) == 0;
          } else {
            ok = WritePrivateProfileStringA("A", "x", std::nullopt, kIni) == 1;
          }
          _exit(ok ? 0 : 1);
        }
        ASSERT_EQ(velto::testing::WaitChild(child), 0);
        {
          // A hold taken first (as a queue's append takes one over its
          // writes): the write looks at the file inside it.
          std::optional<ProfileLock> lock;
          if (in_hold) lock.emplace(kIni);
          ASSERT_EQ(write(c.after), 1);
        }
        const std::string disk = Bytes("data/t.ini");
        EXPECT_EQ(disk.find("x=1"), std::string::npos) << disk;
        if (c.key) {
          EXPECT_EQ(disk, "[A]\r\nn=" + std::string(c.after) + "\r\n");
        } else {
          EXPECT_EQ(disk, "[A]\r\nn=41\r\nk1=v\r\nk2=v\r\nk3=v\r\n");
        }
      }
    }
  }
}

// A folder's lock descriptor is kept open between holds; once another
// process has put a new folder in its place (the old one renamed away, or
// removed and made again), the next hold must lock the folder the path
// names now, which every other process locks, and not the one it kept.
TEST_F(ProfileTest, ALockFollowsAFolderAnotherProcessPutInItsPlace) {
  const char* const ini = "C:\\data\\q\\t.ini";
  // Whether another process can take the lock of the folder at `rel` now.
  auto free_elsewhere = [&](const std::string& rel) {
    const pid_t child = fork();
    if (child == 0) {
      const int fd = ::open(Native(rel).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      _exit(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
    }
    return velto::testing::WaitChild(child) == 0;
  };
  for (const bool removed : {false, true}) {
    SCOPED_TRACE(removed ? "removed and made again" : "renamed away");
    stdfs::remove_all(Native("data/q"));
    stdfs::remove_all(Native("data/q-old"));
    stdfs::create_directories(Native("data/q"));
    for (int i = 0; i < 2; ++i) {
      ProfileLock lock(ini);  // the second hold locks through the kept descriptor
      ASSERT_TRUE(lock.held());
      ASSERT_EQ(WritePrivateProfileStringA("A", "k", std::to_string(i), ini), 1);
      ASSERT_FALSE(free_elsewhere("data/q"));
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::error_code ec;
      if (removed) {
        stdfs::remove_all(Native("data/q"), ec);
      } else {
        stdfs::rename(Native("data/q"), Native("data/q-old"), ec);
      }
      if (!ec) stdfs::create_directories(Native("data/q"), ec);
      _exit(ec ? 1 : 0);
    }
    ASSERT_EQ(velto::testing::WaitChild(child), 0);
    {
      ProfileLock lock(ini);
      ASSERT_TRUE(lock.held());
      EXPECT_FALSE(free_elsewhere("data/q")) << "the folder the path names now is locked";
      if (!removed) EXPECT_TRUE(free_elsewhere("data/q-old")) << "the folder renamed away is not";
      ASSERT_EQ(WritePrivateProfileStringA("A", "k", "new", ini), 1);
    }
    EXPECT_EQ(Bytes("data/q/t.ini"), "[A]\r\nk=new\r\n");
    EXPECT_TRUE(free_elsewhere("data/q")) << "let go after the hold";
  }
}

// A file replaced whole (a key deleted) keeps its access rights, those the
// creation mask would take from a new file included.
TEST_F(ProfileTest, AFileReplacedWholeKeepsItsRights) {
  for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0666}, mode_t{0604}}) {
    SCOPED_TRACE(mode);
    Put("data/t.ini", "[A]\r\nx=1\r\ny=2\r\n");
    ASSERT_EQ(::chmod(Native("data/t.ini").c_str(), mode), 0);
    ProfileClearCache();
    ASSERT_EQ(WritePrivateProfileStringA("A", "x", std::nullopt, kIni), 1);
    EXPECT_EQ(Bytes("data/t.ini"), "[A]\r\ny=2\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(Native("data/t.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
  }
}

TEST_F(ProfileTest, LockIsReentrantAndKeepsTheCacheForItsHold) {
  ProfileLock lock(kIni);
  ASSERT_TRUE(lock.held());
  {
    ProfileLock again("C:\\data\\other.ini");  // same folder, same lock
    EXPECT_TRUE(again.held());
    EXPECT_EQ(WritePrivateProfileStringA("A", "k", "1", kIni), 1);
  }
  const auto parses = ProfileParseCount();
  for (int i = 2; i < 10; ++i) {
    ASSERT_EQ(WritePrivateProfileStringA("A", "k", std::to_string(i), kIni), 1);
    ASSERT_EQ(ProfileGet("A", "k", kIni), std::to_string(i));
  }
  // Inside one hold nobody else can write: no version of the file is read
  // back from disk, each of the nine written is parsed once.
  EXPECT_LE(ProfileParseCount() - parses, 9u);
  EXPECT_FALSE(ProfileLock("C:\\nowhere\\x.ini").held());
}

// Holds nested in a hold of the same folder (each write and read inside a
// ProfileLock takes its folder again) end without letting the folder go:
// until the outer hold ends, no other holder can lock it.
TEST_F(ProfileTest, NestedHoldsKeepTheFolderLockedUntilTheOuterOneEnds) {
  auto other_holder_gets_it = [&] {
    const int fd = ::open(Native("data").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    const bool got = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return got;
  };
  {
    ProfileLock lock(kIni);
    ASSERT_TRUE(lock.held());
    for (int i = 0; i < 3; ++i) {
      ProfileLock again("C:\\data\\other.ini");
      ProfileLock and_again(kIni);
      ASSERT_EQ(WritePrivateProfileStringA("A", "k", std::to_string(i), kIni), 1);
      EXPECT_EQ(ProfileGet("A", "k", kIni), std::to_string(i));
    }
    EXPECT_FALSE(other_holder_gets_it());
  }
  EXPECT_TRUE(other_holder_gets_it());
}

// Eight processes write one file at once: distinct keys in their own and in
// shared sections, deletions of keys another writer made before a common
// barrier, and a counter that each raises under a held lock.
TEST_F(ProfileTest, ConcurrentProcessesLoseNothing) {
  constexpr int kWriters = 8;
  constexpr int kKeys = 500;
  // In memory when possible: this is about locking, and a disk file system
  // adds a flush to every replacing rename.
  if (stdfs::is_directory("/dev/shm")) UsePrefixIn("/dev/shm");
  std::vector<pid_t> pids;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = velto::testing::SpawnChild(
        "profile_writer",
        {root_, kIni, std::to_string(w), std::to_string(kWriters), std::to_string(kKeys)});
    ASSERT_GT(pid, 0) << "writer " << w;
    pids.push_back(pid);
  }
  for (pid_t pid : pids) EXPECT_EQ(velto::testing::WaitChild(pid), 0) << "writer " << pid;

  // The expected end state, rebuilt by the writers' own rule.
  auto doc = IniDocument::Parse(Bytes("data/t.ini"));
  int present = 0;
  for (int w = 0; w < kWriters; ++w) {
    for (int j = 0; j < kKeys; ++j) {
      std::string section = j % 3 == 0 ? "Shared" + std::to_string(j % 4) : "W" + std::to_string(w);
      std::string key = "w" + std::to_string(w) + "k" + std::to_string(j);
      // Keys of the first phase with j % 5 == 1 are deleted by the next writer.
      bool deleted = j < kKeys * 4 / 5 && j % 5 == 1;
      auto v = doc->Find(section, key);
      if (deleted) {
        EXPECT_FALSE(v) << section << "/" << key;
      } else {
        ++present;
        EXPECT_EQ(v.value_or("<missing>"), "v" + std::to_string(w) + "." + std::to_string(j))
            << section << "/" << key;
      }
    }
  }
  EXPECT_EQ(doc->Find("Count", "n"), std::to_string(kWriters * 10));
  EXPECT_EQ(present, kWriters * (kKeys - kKeys * 4 / 5 / 5));
  // Nothing torn: every line is whole, a header or an entry, ended by CR LF.
  const std::string text(doc->text());
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find("\r\n", pos);
    ASSERT_NE(end, std::string::npos);
    std::string line = text.substr(pos, end - pos);
    ASSERT_FALSE(line.empty());
    EXPECT_TRUE(line.front() == '[' || line.find('=') != std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    pos = end + 2;
  }
}

// Everything a read can ask of a document, in order.
std::vector<std::string> Describe(const IniDocument& doc) {
  std::vector<std::string> out;
  for (std::string_view section : doc.SectionNames()) {
    out.push_back("[" + std::string(section) + "]");
    for (std::string_view key : doc.KeyNames(section)) {
      out.push_back(std::string(key) + "=" + std::string(doc.Find(section, key).value_or("<none>")));
    }
  }
  return out;
}

// A document edited from the one before reads exactly as the whole text
// parsed anew: keys added to the last section, a section added, a header
// repeating an earlier name (it ends the section before it and cannot itself
// be reached), stray and comment lines, an empty start; one line changed in
// place, longer or shorter (a value, a key turned comment, a header
// renamed); bytes changed over several lines with every line end in place
// (keys turned into comments of their length, a header renamed beside);
// lines added, removed or replaced inside the text (a key added to a
// section that is not the last, before its keys or after them, again under
// a name the section has; a key removed; a section put between two), and
// line ends moved, added or removed. A change of the whole text is left to
// a whole parse. Keys looked up read as in the text parsed anew, missing
// ones included.
TEST(ProfileEditedDocument, ReadsAsTheWholeTextParsedAnew) {
  struct Case {
    std::string before, after;
    bool edited = true;  // made without a whole parse
  };
  const std::vector<Case> cases = {
      {"[Q]\r\n1=a\r\n", "[Q]\r\n1=a\r\n2=b\r\n3= \"c\" \r\n"},
      {"[Main]\r\nMaxNo=1\r\n[Q]\r\n1=a\r\n", "[Main]\r\nMaxNo=1\r\n[Q]\r\n1=a\r\n[R]\r\nx=y\r\n"},
      {"[A]\r\nk=1\r\n[B]\r\nk=2\r\n", "[A]\r\nk=1\r\n[B]\r\nk=2\r\n[a]\r\nk=3\r\nlate=4\r\n[C]\r\nk=5\r\n"},
      {"; head\r\n[A]\r\n\r\n", "; head\r\n[A]\r\n\r\nstray line\r\n;k=no\r\nk=yes\r\n"},
      {"", "[A]\r\nk=1\r\n"},
      {"[A]\r\nk=1", "[A]\r\nk=1\r\nk2=2\r\n"},  // the old text ended inside a line
      {"[Main]\r\nMaxNo=|41\r\n[Q]\r\n", "[Main]\r\nMaxNo=|42\r\n[Q]\r\n"},
      {"[A]\r\nk=1\r\nx=2\r\n", "[A]\r\nk=1\r\n;=2\r\n"},   // a key turned comment
      {"[A]\r\nk=1\r\n[B]\r\nk=2\r\n", "[A]\r\nk=1\r\n[A]\r\nk=2\r\n"},  // a header renamed
      {"[Main]\r\nMaxNo=|9\r\n[Q]\r\n1=a\r\n", "[Main]\r\nMaxNo=|10\r\n[Q]\r\n1=a\r\n"},
      {"[Q]\r\n1=long value\r\n2=b\r\n", "[Q]\r\n1=v\r\n2=b\r\n"},
      {"[A]\r\nk=1\r\n", "[A]\r\nk=1"},  // the last line end gone
      {"[A]\r\nk=1\r\nxx=2\r\n", "[A]\r\nk=1\r\nx\n=2\r\n"},  // a line end moved
      {"[A]\r\nk=1\r\n", "[B]\r\nk=1\r\nk=2\r\n", false},
      {"[A]\r\nk=1\r\nx=2\r\ny=3\r\n", "[A]\r\n;  \r\nx=2\r\n;  \r\n"},
      {"[A]\r\nk=1\r\n[B]\r\nk=2\r\n", "[A]\r\n;  \r\n[C]\r\nk=2\r\n"},
      {"[A]\r\nk=1\r\nx=0\r\nk=2\r\n", "[A]\r\n;  \r\n;  \r\nk=2\r\n"},  // the later k now read
      {"[A]\r\nab\r\ncd\r\n", "[A]\r\na\r\nbcd\r\n"},  // same size, a line end moved
      {"[A]\r\nk=1\r\nx=2\r\n", "[A]\r\nk=1\n\nx=2\r\n"},  // a CR turned LF
      {"[A]\r\nk=1\r\n[B]\r\nk=2\r\n", "[A]\r\nk=1\r\nx=3\r\n[B]\r\nk=2\r\n"},
      {"[A]\r\nk=1\r\n\r\n[B]\r\nk=2\r\n", "[A]\r\nk=1\r\nK=dup\r\nx=3\r\n\r\n[B]\r\nk=2\r\n"},
      {"[A]\r\nk=1\r\n[B]\r\nk=2\r\n", "[A]\r\nx=0\r\nk=1\r\n[B]\r\nk=2\r\n"},
      {"[A]\r\nk=1\r\nx=3\r\n[B]\r\nk=2\r\n", "[A]\r\nx=3\r\n[B]\r\nk=2\r\n"},
      {"[A]\r\nk=1\r\n[B]\r\nk=2\r\n", "[A]\r\nk=1\r\n[C]\r\nc=1\r\n[B]\r\nk=2\r\n"},
  };
  for (const Case& c : cases) {
    const auto base = IniDocument::Parse(c.before);
    base->Find("A", "k");  // lookups made on the base build its key index
    base->Find("A", "k");
    const auto edited = IniDocument::Edited(*base, c.after);
    const auto parsed = IniDocument::Parse(c.after);
    ASSERT_EQ(edited != nullptr, c.edited) << c.before << " -> " << c.after;
    if (!edited) continue;
    EXPECT_EQ(edited->text(), parsed->text());
    EXPECT_EQ(Describe(*edited), Describe(*parsed)) << c.before << " -> " << c.after;
    EXPECT_EQ(edited->HasSection("C"), parsed->HasSection("C"));
    for (const char* section : {"A", "B", "C", "Q"}) {
      for (const char* key : {"k", "x", "c", "1", "2", "late"}) {
        EXPECT_EQ(edited->Find(section, key), parsed->Find(section, key)) << c.after << " " << section << " " << key;
        EXPECT_EQ(edited->Find(section, key), parsed->Find(section, key)) << c.after << " " << section << " " << key;
      }
    }
  }
}

// Documents made by adding lines read as their whole text parsed anew, each
// keeping its own text: a chain of additions, where all but the first share
// their storage, and a second addition to a document that already had one
// made from it, which must not touch the text the first one sees.
TEST(ProfileEditedDocument, LinesAppendedLeaveEveryEarlierDocumentAsItWas) {
  const auto base = IniDocument::Parse("[Main]\r\nMaxNo=|3\r\n[2]\r\n1=a\r\n");
  std::vector<std::shared_ptr<const IniDocument>> chain = {base};
  std::vector<std::string> texts = {std::string(base->text())};
  for (int i = 2; i <= 40; ++i) {
    const std::string line = std::to_string(i) + "=value " + std::to_string(i) + "\r\n";
    chain.push_back(IniDocument::WithLinesAppended(*chain.back(), line));
    texts.push_back(texts.back() + line);
  }
  // A document whose storage the next one took over, so that a second
  // addition to it cannot go into that storage.
  std::size_t k = 1;
  while (k + 1 < chain.size() && chain[k]->text().data() != chain[k + 1]->text().data()) ++k;
  ASSERT_LT(k + 1, chain.size()) << "no two documents share their storage";
  const std::string key = std::to_string(k + 2);  // the key chain[k + 1] added
  const auto branch = IniDocument::WithLinesAppended(*chain[k], "x=branch\r\n[3]\r\ny=z\r\n");
  const auto extended = IniDocument::WithLinesAppended(*chain.back(), "last=1\r\n");
  for (std::size_t i = 0; i < chain.size(); ++i) {
    ASSERT_EQ(chain[i]->text(), texts[i]) << i;
    EXPECT_EQ(Describe(*chain[i]), Describe(*IniDocument::Parse(texts[i]))) << i;
  }
  EXPECT_EQ(branch->text(), texts[k] + "x=branch\r\n[3]\r\ny=z\r\n");
  EXPECT_EQ(Describe(*branch), Describe(*IniDocument::Parse(std::string(branch->text()))));
  EXPECT_EQ(branch->Find("3", "y"), "z");
  EXPECT_EQ(branch->Find("2", key), std::nullopt);
  EXPECT_EQ(chain[k + 1]->Find("2", key), "value " + key);
  EXPECT_EQ(extended->text(), texts.back() + "last=1\r\n");
  EXPECT_EQ(extended->Find("2", "last"), "1");
  EXPECT_EQ(chain.back()->Find("2", "last"), std::nullopt);

  // Headers added in shared storage: a section's name again (it ends the
  // section before it and cannot be reached), then a new one.
  // (A long first line gives the storage room for all of them.)
  auto doc = IniDocument::WithLinesAppended(*IniDocument::Parse("[A]\r\nk=1\r\n[B]\r\n"),
                                            "b=1\r\n;" + std::string(200, '-') + "\r\n");
  for (const char* lines : {"[A]\r\nk=2\r\nlate=3\r\n", "[C]\r\nc=1\r\n", "c2=2\r\n", "[B]\r\n", "x=1\r\n"}) {
    const auto next = IniDocument::WithLinesAppended(*doc, lines);
    EXPECT_EQ(next->text().data(), doc->text().data()) << lines;
    EXPECT_EQ(Describe(*next), Describe(*IniDocument::Parse(std::string(next->text())))) << lines;
    doc = next;
  }
  EXPECT_EQ(doc->Find("A", "k"), "1");
  EXPECT_EQ(doc->Find("A", "late"), std::nullopt);
  EXPECT_EQ(doc->Find("C", "c2"), "2");
}

// A new key goes at the very end exactly when setting it there is what the
// edit makes of the text: the section is the last, ends in a line that is
// not blank, lacks the key (names ignoring case and blanks), and every line
// ends in CR LF. The text parsed whole and the one edited from it agree.
TEST(ProfileEditedDocument, NewKeyGoesAtEndOnlyWhenTheEditAddsItsLineThere) {
  struct Case {
    std::string text, section, key;
    bool at_end;
  };
  const std::vector<Case> cases = {
      {"[Main]\r\nMaxNo=|3\r\n[2]\r\n1=a\r\n;  \r\n", "2", "4", true},
      {"[2]\r\n", "2", "1", true},
      {"[A]\r\nk=1\r\n", " a ", "K2", true},
      {"[A]\r\nk=1\r\n", "A", " K ", false},           // already there
      {"[A]\r\nk=1\r\n[B]\r\n", "A", "x", false},     // not the last section
      {"[A]\r\nk=1\r\n[a]\r\nx=2\r\n", "A", "y", false},  // a repeated header ends it
      {"[A]\r\nk=1\r\n\r\n", "A", "x", false},        // ends in a blank line
      {"[A]\r\nk=1\n", "A", "x", false},                // a bare LF
      {"[A]\r\nk=1", "A", "x", false},                   // no line end at all
      {"[B]\r\nk=1\r\n", "A", "x", false},              // no such section
  };
  for (const Case& c : cases) {
    const auto parsed = IniDocument::Parse(c.text);
    EXPECT_EQ(parsed->NewKeyGoesAtEnd(c.section, c.key), c.at_end) << c.text << " " << c.key;
    const std::string base = c.text.substr(0, c.text.rfind('\n') == std::string::npos ? 0 : c.text.rfind('\n') + 1);
    if (const auto edited = IniDocument::Edited(*IniDocument::Parse(base), c.text)) {
      EXPECT_EQ(edited->NewKeyGoesAtEnd(c.section, c.key), c.at_end) << c.text << " " << c.key;
    }
    if (!c.at_end) continue;
    std::string out;
    ASSERT_EQ(EditIniText(c.text, c.section, c.key, "v", out), IniEdit::kChanged);
    EXPECT_EQ(out, c.text + c.key + "=v\r\n");
  }
}

// A change that leaves the file as long or longer (a counter gaining a
// digit, a line added) is written in place from its first changed byte when
// all of that lies within one page: the file keeps its inode, the lines
// after it move along, and another process reads the new value. A change
// whose rest reaches past the page (a process killed inside such a write
// could leave part of it) and one that shortens the file replace it.
TEST_F(ProfileTest, AFileThatGrowsIsWrittenInPlaceAndOneThatShrinksIsReplaced) {
  const std::string pad(5000, 'p');
  struct Case {
    const char* what;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
    bool in_place;
  };
  const Case cases[] = {
      {"a counter gaining a digit", "[Main]\r\nMaxNo=|99\r\nNextNoToStart=|5\r\n", "Main", "MaxNo", "|100",
       "[Main]\r\nMaxNo=|100\r\nNextNoToStart=|5\r\n", true},
      {"the last line longer", "[A]\r\nk=1\r\n", "A", "k", "1234567", "[A]\r\nk=1234567\r\n", true},
      {"a line added", "[A]\r\nk=1\r\n[B]\r\n", "A", "x", "2", "[A]\r\nk=1\r\nx=2\r\n[B]\r\n", true},
      {"the rest reaching past the page", "[A]\r\nk=9\r\nz=" + pad + "\r\n", "A", "k", "10",
       "[A]\r\nk=10\r\nz=" + pad + "\r\n", false},
      {"a value shortened", "[A]\r\nk=10\r\nz=1\r\n", "A", "k", "9", "[A]\r\nk=9\r\nz=1\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("data/t.ini", c.before);
    ProfileClearCache();
    ASSERT_TRUE(ProfileGet(c.section, "none", kIni) == std::nullopt);
    struct stat before {};
    ASSERT_EQ(::stat(Native("data/t.ini").c_str(), &before), 0);
    ASSERT_EQ(WritePrivateProfileStringA(c.section, c.key, c.value, kIni), 1);
    EXPECT_EQ(Bytes("data/t.ini"), c.after);
    struct stat after {};
    ASSERT_EQ(::stat(Native("data/t.ini").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino == before.st_ino, c.in_place);
    EXPECT_EQ(ProfileGet(c.section, c.key, kIni), c.value);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(ProfileGet(c.section, c.key, kIni) == c.value ? 0 : 1);
    EXPECT_EQ(velto::testing::WaitChild(child), 0);
  }
}

// Single values set one after another in a queue-shaped file, each read
// and written under a hold of its folder as an append makes them: each
// write leaves the bytes the whole edit of the text gives, a counter whose
// digits keep their size or gain one is written in place (the file keeps
// its inode), the copy kept is read here and by another process alike, and
// no write parses the file whole.
TEST_F(ProfileTest, ValuesSetOneByOneLeaveTheBytesAWholeEditGives) {
  std::string expected = "[Main]\r\nMaxNo=|8\r\nNextNoToStart=|1\r\nCDSSecs=\r\n\r\n[1]\r\n7=seven\r\n8=eight\r\n";
  Put("data/t.ini", expected);
  ProfileClearCache();
  ASSERT_EQ(ProfileGet("Main", "MaxNo", kIni), "|8");
  const auto parses = ProfileParseCount();
  struct Step {
    const char* what;
    const char* section;
    const char* key;
    const char* value;
    bool in_place;
  };
  const Step steps[] = {
      {"a counter keeping its size", "Main", "MaxNo", "|9", true},
      {"a counter gaining a digit", "Main", "MaxNo", "|10", true},
      {"an entry at the end", "1", "9", "nine", true},
      {"a second chunk, names spelt otherwise", " main ", "MAXNO", "|10|1", true},
      {"a key added inside the first section", "Main", "Q_MaxFileNoKilled", "3", true},
      {"a value with quotes and blanks kept as given", "1", "7", "\" seven \"", true},
      {"the same value again", "Main", "MaxNo", "|10|1", true},
      {"a counter shortened", "Main", "MaxNo", "|9|1", false},
      {"a new section", "2", "1", "one", true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    std::string edited;
    if (EditIniText(expected, step.section, step.key, step.value, edited) == IniEdit::kChanged) expected = edited;
    struct stat before {};
    ASSERT_EQ(::stat(Native("data/t.ini").c_str(), &before), 0);
    {
      // A read, then the write, under one hold, as an append makes them.
      ProfileLock lock(kIni);
      ProfileGet("Main", "MaxNo", kIni);
      ASSERT_EQ(WritePrivateProfileStringA(step.section, step.key, step.value, kIni), 1);
    }
    EXPECT_EQ(Bytes("data/t.ini"), expected);
    struct stat after {};
    ASSERT_EQ(::stat(Native("data/t.ini").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino == before.st_ino, step.in_place);
    const auto parsed = IniDocument::Parse(expected);
    for (const auto& [section, key] : {std::pair{"Main", "MaxNo"}, std::pair{"1", "7"}, std::pair{"1", "9"},
                                       std::pair{"Main", "Q_MaxFileNoKilled"}, std::pair{"2", "1"}}) {
      EXPECT_EQ(ProfileGet(section, key, kIni), parsed->Find(section, key)) << section << " " << key;
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ProfileClearCache();
      _exit(ProfileGet(step.section, step.key, kIni) == parsed->Find(step.section, step.key) ? 0 : 1);
    }
    EXPECT_EQ(velto::testing::WaitChild(child), 0);
  }
  EXPECT_EQ(ProfileParseCount(), parses);
}

// A file of a short first section and a long last one (a key added to
// each per page, as the page information file once held them, so
// the bytes after a change span several pages and the file is replaced
// whole, while a change near its end is written in place), changed as the INI layer
// changes it (a read, then a batch, under the folder's lock): after every
// write the bytes on disk are exactly those the whole edit of the text
// gives, this process and another read the new values, and the file is
// parsed once for all these writes. Then a change another process makes
// behind the cached copy is edited as it stands, and writes that fail (no
// room before the write, or the disk filling up halfway through it) leave
// the old bytes.
TEST_F(ProfileTest, EditsLeaveTheBytesAWholeRewriteGives) {
  std::string expected = "[ContentType]\r\na.html=text/html\r\n\r\n[LocalisedFrom]\r\n";
  for (int i = 0; i < 300; ++i)
    expected += "p" + std::to_string(i) + ".html=" + std::to_string(i) + "|http://example.com/p" + std::to_string(i) + "\r\n";
  Put("data/t.ini", expected);
  auto set = [](const char* section, const char* key, const char* value) {
    return ProfileChange{section, std::string(key), std::string(value)};
  };
  auto inode = [&] {
    struct stat st {};
    EXPECT_EQ(::stat(Native("data/t.ini").c_str(), &st), 0);
    return st.st_ino;
  };
  // One write as the INI layer makes it; checks the bytes against the whole
  // edit of the text, and the values read here and by another process.
  auto write = [&](const std::vector<ProfileChange>& changes) {
    std::string edited;
    if (EditIniTextBatch(expected, changes, edited) == IniEdit::kChanged) expected = edited;
    {
      ProfileLock lock(kIni);
      ProfileDocument(kIni);
      ASSERT_EQ(WritePrivateProfileChanges(changes, kIni), 1);
    }
    EXPECT_EQ(Bytes("data/t.ini"), expected);
    const auto parsed = IniDocument::Parse(expected);
    for (const ProfileChange& c : changes) {
      EXPECT_EQ(ProfileGet(c.section, *c.key, kIni), parsed->Find(c.section, *c.key)) << *c.key;
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) _exit(ProfileGet(c.section, *c.key, kIni) == parsed->Find(c.section, *c.key) ? 0 : 1);
      EXPECT_EQ(velto::testing::WaitChild(child), 0) << *c.key;
    }
  };
  ASSERT_EQ(ProfileGet("ContentType", "a.html", kIni), "text/html");
  const auto parses = ProfileParseCount();
  struct Step {
    const char* what;
    std::vector<ProfileChange> changes;
    bool in_place;
  };
  const Step steps[] = {
      {"a key inside the first section and one at the end",
       {set("ContentType", "b.html", "text/css"), set("LocalisedFrom", "b.html", "7|http://example.com/b")}, false},
      {"a value grown, names spelt otherwise", {set(" contenttype ", "A.HTML", "text/html; charset=utf-8")}, false},
      {"a key added to the last section", {set("LocalisedFrom", "q.html", "8|http://example.com/q")}, true},
      {"two keys added to the last section in one batch",
       {set("LocalisedFrom", "r.html", "9|http://example.com/r"), set("LocalisedFrom", "s.html", "10|http://example.com/s")},
       true},
      {"a new key of the last section set twice in one batch",
       {set("LocalisedFrom", "t.html", "1"), set("localisedfrom", " T.HTML ", "2")}, true},
      {"a value near the end grown", {set("LocalisedFrom", "p298.html", "298|http://example.com/p298?x")}, true},
      {"two keys added to one section, one set", {set("ContentType", "c.html", "x/y"), set("ContentType", "d.html", "x/z"),
                                                  set("LocalisedFrom", "p5.html", "5|http://example.com/p5?")}, false},
      {"a value of the last section shortened", {set("LocalisedFrom", "p3.html", "3")}, false},
      {"a key deleted", {ProfileChange{"ContentType", std::string("b.html"), std::nullopt}}, false},
      {"a key again and a new section", {set("ContentType", "b.html", "text/plain"), set("Other", "k", "v")}, false},
      {"nothing changed", {set("ContentType", "b.html", "text/plain")}, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const auto before = inode();
    write(step.changes);
    EXPECT_EQ(inode() == before, step.in_place);
  }
  EXPECT_EQ(ProfileParseCount(), parses);

  // Changed behind the cached copy by another process, in place.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string changed = expected;
    changed.insert(changed.find("[LocalisedFrom]"), "e.html=behind\r\n");
    std::ofstream(Native("data/t.ini"), std::ios::binary | std::ios::trunc) << changed;
    _exit(0);
  }
  ASSERT_EQ(velto::testing::WaitChild(child), 0);
  expected = Bytes("data/t.ini");
  write({set("ContentType", "f.html", "after"), set("LocalisedFrom", "f.html", "8|http://example.com/f")});
  EXPECT_NE(expected.find("e.html=behind\r\nf.html=after\r\n"), std::string::npos);

  // No room for the grown file: refused before anything is written.
  const std::string kept = expected;
  ProfileTesting().size_limit = static_cast<std::int64_t>(kept.size());
  EXPECT_EQ(WritePrivateProfileChanges({set("ContentType", "g.html", "no room")}, kIni), 0);
  ProfileTesting().size_limit = -1;
  EXPECT_EQ(Bytes("data/t.ini"), kept);
  // The disk filling up halfway through the write (the file size limit of
  // the process stands in for it): the part written is taken back.
  struct rlimit old_limit {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit low = old_limit;
  low.rlim_cur = kept.size() + 8;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
  const std::int32_t rc = WritePrivateProfileChanges({set("ContentType", "g.html", "no room")}, kIni);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old_limit), 0);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(Bytes("data/t.ini"), kept);
  EXPECT_EQ(ProfileGet("ContentType", "g.html", kIni), std::nullopt);
  write({set("ContentType", "g.html", "room again")});
}

// Erased keys turned into comments in place: the file keeps its size and
// its inode (no new file), reads miss the keys as after a delete, a key
// added to the section afterwards still goes at its end (an append), and a
// batch whose keys are all gone changes nothing.
TEST_F(ProfileTest, BlankedKeysAreErasedInPlaceAndTheSectionStillGrowsAtItsEnd) {
  Put("data/t.ini", "[A]\r\n1=one\r\n2=two\r\n3=three\r\n[B]\r\n1=kept\r\n");
  struct stat before {};
  ASSERT_EQ(::stat(Native("data/t.ini").c_str(), &before), 0);
  bool found = false;
  ASSERT_EQ(ProfileBlankKeys({{"A", "1", std::nullopt}, {"a", "3", std::nullopt}, {"A", "9", std::nullopt}}, kIni,
                             found),
            1);
  EXPECT_TRUE(found);
  EXPECT_EQ(Bytes("data/t.ini"), "[A]\r\n;    \r\n2=two\r\n;      \r\n[B]\r\n1=kept\r\n");
  struct stat after {};
  ASSERT_EQ(::stat(Native("data/t.ini").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(ProfileGet("A", "1", kIni), std::nullopt);
  EXPECT_EQ(ProfileGet("A", "2", kIni), "two");
  EXPECT_EQ(ProfileGet("B", "1", kIni), "kept");

  ASSERT_EQ(WritePrivateProfileStringA("A", "4", "four", kIni), 1);
  EXPECT_EQ(Bytes("data/t.ini"), "[A]\r\n;    \r\n2=two\r\n;      \r\n4=four\r\n[B]\r\n1=kept\r\n");

  const std::string now = Bytes("data/t.ini");
  ASSERT_EQ(ProfileBlankKeys({{"A", "1", std::nullopt}}, kIni, found), 1);
  EXPECT_FALSE(found);
  EXPECT_EQ(Bytes("data/t.ini"), now);
  // Anything but a key deletion is refused, the file left alone.
  EXPECT_EQ(ProfileBlankKeys({{"A", "2", std::string("x")}}, kIni, found), 0);
  EXPECT_EQ(ProfileBlankKeys({{"A", std::nullopt, std::nullopt}}, kIni, found), 0);
  EXPECT_EQ(Bytes("data/t.ini"), now);
}

}  // namespace
}  // namespace velto::platform

// A batch of changes gives exactly the text that one edit after another
// gives, over texts with repeated sections, blank runs, comments, keys
// spelt in other cases, LF-only and unterminated lines, and changes that
// add, replace, delete keys and whole sections or are refused; the last
// rounds only delete keys (the way a queue reader erases what it took),
// which a batch makes in one pass of its own.
TEST(ProfileBatchEdit, EqualsOneEditAfterAnother) {
  const std::vector<std::string> pieces = {
      "[A]",   "[a]",  " [ B ] ", "[C]",  "k=1",  "K = 2", "k2=x", "  ",  "",    "; note",
      "other", "=v",   "k3=\"q\"", "[b]", "k=1\r"};
  const std::vector<std::string> sections = {"A", "a", "B", "C", "D", " b "};
  const std::vector<std::string> keys = {"k", "K", "k2", "k3", "new", " k ", "", "a=b", "[x"};
  const std::vector<std::string> values = {"1", "2", "", "x", "long value", "line\nbreak"};
  std::uint32_t seed = 12345;
  auto next = [&](std::size_t n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<std::size_t>((seed >> 8) % n);
  };
  constexpr int kMixedRounds = 3000;
  for (int round = 0; round < kMixedRounds + 2000; ++round) {
    const bool deletions_only = round >= kMixedRounds;
    std::string text;
    const std::size_t lines = next(14);
    for (std::size_t i = 0; i < lines; ++i) {
      text += pieces[next(pieces.size())];
      if (i + 1 < lines || next(3) != 0) text += next(4) == 0 ? "\n" : "\r\n";
    }
    std::vector<velto::platform::ProfileChange> changes;
    const std::size_t n = 1 + next(8);
    for (std::size_t i = 0; i < n; ++i) {
      velto::platform::ProfileChange c;
      c.section = sections[next(sections.size())];
      const std::size_t kind = deletions_only ? 1 + next(3) : next(10);
      if (kind > 0) c.key = keys[next(keys.size())];
      if (kind > 3) c.value = values[next(values.size())];
      changes.push_back(c);
    }
    // One after another, refused as a whole when any is refused.
    std::string expected = text, step;
    velto::platform::IniEdit want = velto::platform::IniEdit::kUnchanged;
    for (const auto& c : changes) {
      const velto::platform::ProfileText key = c.key ? velto::platform::ProfileText(*c.key) : std::nullopt;
      const velto::platform::ProfileText value = c.value ? velto::platform::ProfileText(*c.value) : std::nullopt;
      const velto::platform::IniEdit r = velto::platform::EditIniText(expected, c.section, key, value, step);
      if (r == velto::platform::IniEdit::kRefused) {
        want = r;
        break;
      }
      if (r == velto::platform::IniEdit::kChanged) {
        expected.swap(step);
        want = r;
      }
    }
    std::string got;
    const velto::platform::IniEdit r = velto::platform::EditIniTextBatch(text, changes, got);
    ASSERT_EQ(r, want) << "round " << round << " text [" << text << "]";
    if (r == velto::platform::IniEdit::kChanged) ASSERT_EQ(got, expected) << "round " << round << " text [" << text << "]";
  }
}

// Chains of documents, each made from an earlier one by a batch of changes
// (mostly from the latest, at times from an older one, so that chains
// branch), made through the index where the batch allows it (its text then
// equals the pass over the lines) and otherwise from the edited text. Every
// document of every chain, looked up again after documents were made from
// it, reads as its text parsed anew: keys an index gained from a later
// document or from another branch are never found where they are missing,
// and found where they moved.
TEST(ProfileEditedDocument, ChainsOfEditsReadAsTheirTextsParsedAnew) {
  using namespace velto::platform;
  const std::vector<std::string> sections = {"A", "B", "C", " a ", "D"};
  const std::vector<std::string> keys = {"k0", "k1", "k2", "K3", "k4", "k5", "k6", "k7", "f3", "g13"};
  struct Version {
    std::shared_ptr<const IniDocument> doc, parsed;
  };
  // [A] is long enough for a key index from the start, [B] comes to need
  // one as keys are added, the others stay short and are searched by a pass.
  std::string fill_a, fill_b;
  for (int i = 0; i < 20; ++i) fill_a += "f" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
  for (int i = 0; i < 14; ++i) fill_b += "g" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
  const std::string start = "; head\r\n[A]\r\n" + fill_a + "k0=a\r\nk1=b\r\n\r\n[B]\r\n" + fill_b +
                            "k0=c\r\n[C]\r\n\r\n[a]\r\nk2=dead\r\n";
  std::vector<Version> versions = {{IniDocument::Parse(start), IniDocument::Parse(start)}};
  std::uint32_t seed = 777;
  auto next = [&](std::size_t n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<std::size_t>((seed >> 8) % n);
  };
  auto check = [&](const Version& v, std::size_t i) {
    for (const std::string& section : sections) {
      for (const std::string& key : keys) {
        ASSERT_EQ(v.doc->Find(section, key), v.parsed->Find(section, key))
            << "version " << i << " [" << section << "] " << key << "\n" << v.doc->text();
      }
    }
  };
  int through_index = 0;
  for (int round = 0; round < 600; ++round) {
    const std::size_t from = next(5) == 0 ? next(versions.size()) : versions.size() - 1;
    const Version& base = versions[from];
    std::vector<ProfileChange> changes;
    for (std::size_t n = 1 + next(3); n > 0; --n) {
      ProfileChange c{sections[next(sections.size())], keys[next(keys.size())], std::nullopt};
      if (next(8) != 0) c.value = "v" + std::to_string(round) + std::string(next(3), 'x');
      changes.push_back(c);
    }
    std::string text;
    if (EditIniTextBatch(base.doc->text(), changes, text) != IniEdit::kChanged) continue;
    std::string out;
    std::vector<IniDocument::LineSplice> splices;
    std::shared_ptr<const IniDocument> doc;
    if (EditIniDocumentBatch(*base.doc, changes, out, splices) == IniEdit::kChanged) {
      ASSERT_EQ(out, text) << "round " << round;
      doc = IniDocument::Spliced(*base.doc, std::move(out), splices);
      ++through_index;
    } else {
      doc = IniDocument::Edited(*base.doc, text);
    }
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->text(), text);
    versions.push_back({doc, IniDocument::Parse(text)});
    check(versions.back(), versions.size() - 1);
    for (int k = 0; k < 4; ++k) {
      const std::size_t i = next(versions.size());
      check(versions[i], i);
    }
  }
  EXPECT_GT(through_index, 100);
  for (std::size_t i = 0; i < versions.size(); ++i) check(versions[i], i);
}

// One value set through the parsed text's index gives the bytes the pass
// over the text gives, and the document made from it (its line alone added
// after the text, or its one line spliced in) reads as that text parsed
// anew: a key new to the last section (at the very end, or before blank
// lines that end it), new to a section that is not the last, or there
// already; a value kept in size (a counter's digits, where the lines stay
// as they were, or a change that moves where the value reads from: quotes,
// a leading blank), grown or shortened; a key spelt otherwise; a section
// long enough for a key index; a file of more sections than are looked
// through by a pass. A text not CR LF throughout is left to the pass.
TEST(ProfileEditedDocument, OneValueSetThroughTheIndexReadsAsTheTextParsedAnew) {
  using namespace velto::platform;
  std::string keyed = "[Main]\r\nMaxNo=|41\r\n[2]\r\n";
  for (int i = 1; i <= 20; ++i) keyed += std::to_string(i) + "=entry " + std::to_string(i) + "\r\n";
  std::string many;
  for (int i = 0; i < 11; ++i) many += "[S" + std::to_string(i) + "]\r\nk=" + std::to_string(i) + "\r\n";
  many += "[s3]\r\nk=late\r\n[S11]\r\nk=11\r\n";
  struct Case {
    std::string text;
    const char* section;
    const char* key;
    const char* value;
    bool lines_added = false;  // the line alone, after the text
  };
  const std::vector<Case> cases = {
      {"[Main]\r\nMaxNo=|41\r\n", "Main", "MaxNo", "|42"},
      {"[Main]\r\nMaxNo=|41\r\nNextNoToStart=|1\r\n", " main ", "MAXNO", "|42"},
      {"[Main]\r\nMaxNo=|41\r\n", "Main", "MaxNo", "\"4\""},
      {"[Main]\r\nMaxNo=|41\r\n", "Main", "MaxNo", " 41"},
      {"[Main]\r\nMaxNo=|41\r\n", "Main", "MaxNo", "41 "},
      {"[Main]\r\nMaxNo=|41\r\n", "Main", "MaxNo", "|100"},
      {"[Main]\r\nMaxNo=|41\r\n", "Main", "MaxNo", "|9"},
      {"[Main]\r\nMaxNo=|41\r\n", "Main", "MaxNo", "|41"},
      {"[Main]\r\nMaxNo=|41\r\n[2]\r\n1=a\r\n", "2", "2", "b", true},
      {"[Main]\r\nMaxNo=|41\r\n[2]\r\n", "2", "1", "a", true},
      {"[Main]\r\nMaxNo=|41\r\n[2]\r\n1=a\r\n\r\n", "2", "2", "b"},
      {"[Main]\r\nMaxNo=|41\r\n[2]\r\n1=a\r\n", "Main", "CDSSecs", "5"},
      {"[Main]\r\nMaxNo=|41\r\n[2]\r\n1=a\r\n", "2", "1", "b"},
      {keyed, "2", "7", "ENTRY 7"},
      {keyed, "2", "7", "x"},
      {keyed, "2", "21", "entry 21", true},
      {keyed, "Main", "MaxNo", "|42"},
      {many, "S3", "k", "X"},
      {many, "s3", "new", "y"},
      {many, "S11", "k", "12"},
      {many, "S11", "n", "new", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " [" + c.section + "] " + c.key + "=" + c.value);
    std::string want;
    const IniEdit whole = EditIniText(c.text, c.section, c.key, c.value, want);
    const auto base = IniDocument::Parse(c.text);
    base->Find(c.section, c.key);  // a second lookup builds a long section's key index
    base->Find(c.section, c.key);
    std::string out;
    IniDocument::LineSplice splice;
    bool lines_added = true;
    const std::optional<IniEdit> r = EditIniDocumentKey(*base, c.section, c.key, c.value, out, splice, lines_added);
    ASSERT_TRUE(r.has_value());
    ASSERT_EQ(*r, whole);
    if (whole != IniEdit::kChanged) continue;
    EXPECT_EQ(lines_added, c.lines_added);
    std::shared_ptr<const IniDocument> doc;
    if (lines_added) {
      ASSERT_EQ(c.text + out, want);
      doc = IniDocument::WithLinesAppended(*base, out);
    } else {
      ASSERT_EQ(out, want);
      doc = IniDocument::Spliced(*base, std::move(out), {splice});
    }
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->text(), want);
    const auto parsed = IniDocument::Parse(want);
    EXPECT_EQ(Describe(*doc), Describe(*parsed));
    for (const char* section : {"Main", "2", "S3", "s3", "S11", "S0"}) {
      for (const char* key : {"MaxNo", "NextNoToStart", "CDSSecs", "1", "2", "7", "21", "k", "new", "n"}) {
        EXPECT_EQ(doc->Find(section, key), parsed->Find(section, key)) << section << " " << key;
      }
    }
    // The document it was made from reads as before.
    EXPECT_EQ(Describe(*base), Describe(*IniDocument::Parse(c.text)));
  }
  std::string out;
  IniDocument::LineSplice splice;
  bool lines_added = false;
  EXPECT_EQ(EditIniDocumentKey(*IniDocument::Parse("[Main]\nMaxNo=1\n"), "Main", "MaxNo", "2", out, splice, lines_added),
            std::nullopt);
}

// Sections are found by their first header of a name, in any letter case,
// whether the text has few of them or more than a pass looks through, and
// when a text grows from the one to the other by sections added at its end.
TEST(ProfileEditedDocument, TheFirstSectionOfANameWinsInFilesOfAnySize) {
  using namespace velto::platform;
  for (int count : {1, 7, 8, 9, 12}) {
    SCOPED_TRACE(count);
    std::string text;
    for (int i = 0; i < count; ++i) text += "[S" + std::to_string(i) + "]\r\nk=" + std::to_string(i) + "\r\n";
    const std::string grown = "[s0]\r\nk=again\r\n[ S0 ]\r\nk=again\r\n[Late]\r\nk=late\r\n";
    for (const auto& doc : {IniDocument::Parse(text + grown),
                            IniDocument::WithLinesAppended(*IniDocument::Parse(text), grown)}) {
      for (int i = 0; i < count; ++i) {
        EXPECT_EQ(doc->Find("s" + std::to_string(i), "k"), std::to_string(i)) << i;
        EXPECT_EQ(doc->Find(" S" + std::to_string(i) + " ", "K"), std::to_string(i)) << i;
      }
      EXPECT_EQ(doc->Find("late", "k"), "late");
      EXPECT_FALSE(doc->HasSection("S" + std::to_string(count)));
      EXPECT_EQ(doc->SectionNames().size(), static_cast<std::size_t>(count) + 1);
    }
  }
}

// A large batch of distinct keys, as a request file's copy gets (a key per
// saved link, some present, some new, names in other letter cases and with
// blanks), is made through the index with the text the pass over the lines
// gives; the same batch with one key set twice (ignoring case and blanks)
// is left to that pass.
TEST(ProfileEditedDocument, LargeBatchesOfDistinctKeysGoThroughTheIndex) {
  using namespace velto::platform;
  std::string start = "[Main]\r\nAbsURLs=1|2\r\nMaxNo=9\r\n\r\n";
  for (int n = 0; n < 150; ++n) start += "[" + std::to_string(n) + "]\r\nAbsURLs=x\r\nOverrdPAFN=a||\r\n";
  const auto doc = IniDocument::Parse(start);
  std::vector<ProfileChange> changes = {{"Main", "absurls", "3|4"}};
  for (int n = 0; n < 150; ++n) {
    changes.push_back({std::to_string(n), n % 2 ? " overrdpafn " : "OverrdPAFN", "c" + std::to_string(n) + "||"});
    if (n % 3 == 0) changes.push_back({std::to_string(n), "New" + std::to_string(n), "v"});
  }
  changes.push_back({" MAIN ", "UseCacheDir", "C:\\x\\"});
  std::string want, got;
  ASSERT_EQ(EditIniTextBatch(start, changes, want), IniEdit::kChanged);
  std::vector<IniDocument::LineSplice> splices;
  ASSERT_EQ(EditIniDocumentBatch(*doc, changes, got, splices), IniEdit::kChanged);
  EXPECT_EQ(got, want);
  const auto spliced = IniDocument::Spliced(*doc, std::move(got), splices);
  ASSERT_NE(spliced, nullptr);
  EXPECT_EQ(spliced->text(), want);
  EXPECT_EQ(spliced->Find("149", "OverrdPAFN"), IniDocument::Parse(want)->Find("149", "OverrdPAFN"));

  changes.push_back({"main", " USECACHEDIR", "C:\\y\\"});
  EXPECT_EQ(EditIniDocumentBatch(*doc, changes, got, splices), std::nullopt);
}

// A batch that only adds lines after the text (a queue's side file getting
// a hundred entries, the first ones with its section's header) gives just
// the lines the pass over the text adds at its end, and the document grown
// by them reads as their text parsed anew; a batch that would put a line
// anywhere else, or write one key twice, is left to the pass.
TEST(ProfileEditedDocument, KeysAddedAtTheEndAreTheirLinesAlone) {
  using namespace velto::platform;
  auto entries = [](std::string_view section, int from, int count) {
    std::vector<ProfileChange> out;
    for (int n = from; n < from + count; ++n) out.push_back({std::string(section), std::to_string(n), "v" + std::to_string(n)});
    return out;
  };
  struct Case {
    const char* name;
    std::string start;
    std::vector<ProfileChange> changes;
    bool appended;
  };
  std::vector<Case> cases = {
      {"new section, empty text", "", entries("1", 100, 100), true},
      {"new section after blank lines", "[Main]\r\nMaxNo=5\r\n\r\n", entries(" 1 ", 0, 3), true},
      {"new section after a prelude", "; note\r\n", entries("1", 0, 2), true},
      {"last section grows by many", "[1]\r\n0=a\r\n", entries("1", 1, 99), true},
      {"last section, other case", "[Ch]\r\n0=a\r\n", entries("CH", 1, 2), true},
      {"section not last", "[1]\r\n0=a\r\n[2]\r\n", entries("1", 1, 2), false},
      {"key already there", "[1]\r\n5=a\r\n", entries("1", 4, 2), false},
      {"new section named two ways", "", {{"1", "a", "x"}, {" 1", "b", "y"}}, false},
      {"one key twice", "", {{"1", "Key", "x"}, {"1", " KEY ", "y"}}, false},
      {"line ends not CR LF", "[0]\nk=v\n", entries("1", 0, 2), false},
      {"a deletion", "", {{"1", "a", std::nullopt}}, false},
  };
  for (const Case& c : cases) {
    const auto doc = IniDocument::Parse(c.start);
    std::string want, lines;
    ASSERT_EQ(EditIniTextBatch(c.start, c.changes, want) == IniEdit::kChanged, c.name != std::string("a deletion"))
        << c.name;
    ASSERT_EQ(NewKeyLinesAtEnd(*doc, c.changes, lines), c.appended) << c.name;
    if (!c.appended) continue;
    EXPECT_EQ(c.start + lines, want) << c.name;
    const auto grown = IniDocument::WithLinesAppended(*doc, lines);
    const auto parsed = IniDocument::Parse(want);
    for (const ProfileChange& e : c.changes) EXPECT_EQ(grown->Find(e.section, *e.key), parsed->Find(e.section, *e.key)) << c.name;
    EXPECT_EQ(grown->Find("Main", "MaxNo"), parsed->Find("Main", "MaxNo")) << c.name;
  }
}

// Blanking erases the very key lines a batch of deletions removes, and a
// write of it cut short anywhere (a prefix of the changed bytes laid over
// the old text) leaves every line as it was or a comment: no key reads with
// a value it never had, none appears, and the kept keys read unchanged. The
// fixture's values hold texts that read as entries when a line is cut
// ("7=forged"), and one line ends in LF alone.
TEST(ProfileBlankKeysText, AnyCutOfTheWriteLeavesEachLineWholeOrAComment) {
  using velto::platform::IniDocument;
  using velto::platform::IniEdit;
  const std::string pad(200, 'p');
  const std::string text = "[Main]\r\nMaxNo=9\r\n[2]\r\n1=a|7=forged|" + pad + "\r\n2=keep\r\n3=b " + pad +
                           " 8=forged\n4=keep too\r\n5=c\r\n[3]\r\n1=other section\r\n";
  const std::vector<velto::platform::ProfileChange> erase = {
      {"2", "1", std::nullopt}, {"2", "3", std::nullopt}, {"2", "5", std::nullopt}, {"2", "6", std::nullopt}};
  std::string blanked, deleted;
  ASSERT_EQ(velto::platform::BlankIniKeysText(text, erase, blanked), IniEdit::kChanged);
  ASSERT_EQ(velto::platform::EditIniTextBatch(text, erase, deleted), IniEdit::kChanged);
  ASSERT_EQ(blanked.size(), text.size());
  const auto want = IniDocument::Parse(deleted);
  const auto got = IniDocument::Parse(blanked);
  for (const auto section : {"Main", "2", "3"}) {
    EXPECT_EQ(got->KeyNames(section), want->KeyNames(section)) << section;
  }

  const auto old_doc = IniDocument::Parse(text);
  std::size_t first = 0;
  while (text[first] == blanked[first]) ++first;
  std::size_t last = text.size() - 1;
  while (text[last] == blanked[last]) --last;
  EXPECT_EQ(blanked[first], ';');
  for (std::size_t cut = first; cut <= last + 1; ++cut) {
    const std::string torn = blanked.substr(0, cut) + text.substr(cut);
    const auto doc = IniDocument::Parse(torn);
    for (const auto section : {"Main", "2", "3"}) {
      for (const auto key : doc->KeyNames(section)) {
        ASSERT_EQ(doc->Find(section, key), old_doc->Find(section, key)) << "cut " << cut << " key " << key;
      }
      for (const auto key : want->KeyNames(section)) {
        ASSERT_EQ(doc->Find(section, key), want->Find(section, key)) << "cut " << cut << " key " << key;
      }
    }
  }
  // Nothing to erase: unchanged; anything but a deletion: refused.
  EXPECT_EQ(velto::platform::BlankIniKeysText(text, {{"2", "9", std::nullopt}}, blanked), IniEdit::kUnchanged);
  EXPECT_EQ(velto::platform::BlankIniKeysText(text, {{"2", "1", std::string("v")}}, blanked), IniEdit::kRefused);
}
