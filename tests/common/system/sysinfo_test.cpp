/*
 * Checks the system queries: Windows version and folders, the spelling of paths as stored on disk,
 * file times, free space and the user name. Tests that need files create them through the
 * fixture's prefix_ first, then ask with other letter case or with missing parts.
 */
#include <gtest/gtest.h>

#include "common/system/sysinfo.h"
#include "runtime/date.h"
#include "tests/common/files/file_layer_support.h"

namespace velto::testing {
namespace {

class SysInfoTest : public FileLayerTest {};

TEST_F(SysInfoTest, VersionIsTheNtFamilyAndCached) {
  EXPECT_EQ(WIN_Version_Windows(), 5.0);
  EXPECT_EQ(WIN_Version_Windows(), 5.0);
  // Two calls, one query: the second answer comes from the cached state.
  EXPECT_EQ(SYS_State().version_queries, 1);
  EXPECT_EQ(WIN_Path_Windows(), "C:\\Windows\\");
  EXPECT_TRUE(S_WinSysDir().ends_with("\\"));
  EXPECT_FALSE(S_WinSysDir().ends_with("\\\\"));
}

TEST_F(SysInfoTest, PathForms) {
  prefix_.WriteFile("C:\\Velto Data\\Param2\\Hoardix.ini", "");
  // No such file exists, so the path comes back unchanged.
  EXPECT_EQ(SYS_ShortPathName("c:\\velto data\\x"), "c:\\velto data\\x");
  EXPECT_EQ(SYS_LongName("c:\\VELTO DATA\\param2\\HOARDIX.INI"), "Hoardix.ini");
  EXPECT_EQ(SYS_LongName("c:\\velto data\\nothing"), "");
  // The drive letter stays as given; the other components take their stored spelling.
  EXPECT_EQ(SYS_LongDirName("c:\\velto data\\param2\\hoardix.ini"),
            "c:\\Velto Data\\Param2\\Hoardix.ini");
  EXPECT_EQ(SYS_LongDirName("c:\\velto data\\param2\\"), "c:\\Velto Data\\Param2\\");
  // A missing last component is left out; one in the middle leaves a gap.
  EXPECT_EQ(SYS_LongDirName("c:\\velto data\\nothing"), "c:\\Velto Data\\");
  // Both "gone" and "x" resolve to nothing, but the backslash between them is kept, hence two at
  // the end.
  EXPECT_EQ(SYS_LongDirName("c:\\velto data\\gone\\x"), "c:\\Velto Data\\\\");
}

TEST_F(SysInfoTest, FileTimes) {
  prefix_.WriteFile("C:\\t\\a.txt", "x");
  // Starting from 1 shows that the time not delivered is set to 0 rather than left alone.
  double created = 1, accessed = 1;
  bool found = false;
  const double written = SYS_FileTimes("C:\\t\\A.TXT", created, accessed, kTrue, kFalse, found);
  EXPECT_TRUE(found);
  EXPECT_GT(written, runtime::DateSerial(2020, 1, 1));
  EXPECT_GT(created, 0);
  EXPECT_EQ(accessed, 0);
  // A pattern is not a file name: nothing is found although a.txt would match it.
  EXPECT_EQ(SYS_FileTimes("C:\\t\\*.txt", created, accessed, kTrue, kTrue, found), 0);
  EXPECT_FALSE(found);
  const double when = runtime::DateSerial(2000, 1, 1) + runtime::TimeSerial(14, 30, 0);
  EXPECT_DOUBLE_EQ(SYS_FileTimeToDate(SYS_DateToFileTime(when)), when);
}

TEST(SysInfoText, FreeSpaceTexts) {
  EXPECT_EQ(SYS_FreeSpaceText(1048576), "1,024K");
  // The switch to the fixed text comes at 2,096,832 * 1024 bytes, a little below 2^31. One byte
  // less is rounded to the nearest K, not cut down to 2,096,831K.
  EXPECT_EQ(SYS_FreeSpaceText(2147155968.0), "more than 2GB");
  EXPECT_EQ(SYS_FreeSpaceText(2147155967.0), "2,096,832K");
  EXPECT_EQ(SYS_FreeSpaceText(0), "0K");
}

TEST_F(SysInfoTest, FreeDiskAndUser) {
  std::string text;
  EXPECT_GT(SYS_FreeDiskText("C:\\anything", text), 0);
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(SYS_FreeDiskText("Q:\\", text), 0);
  EXPECT_EQ(text, "0K");
  EXPECT_FALSE(SYS_UserName().empty());
}

}  // namespace
}  // namespace velto::testing
