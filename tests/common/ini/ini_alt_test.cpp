#include <gtest/gtest.h>

#include "tests/common/ini/ini_test_support.h"

namespace velto::testing {
namespace {

using IniAlt = IniTest;

// Fills the file past the size limit through the layer, so that further
// writes fail and entries move into alternative files.
TEST_F(IniAlt, FailedWritesMoveIntoAlternativeFilesAndMergeBack) {
  std::string file = file_;
  std::int16_t mode = kIniWriteDefault;
  for (int s = 0; s < 4; ++s) {
    for (int k = 0; k < 10; ++k) {
      INI_PutV("Sec" + std::to_string(s), "k" + std::to_string(k), std::string(100, 'a' + s), file, mode);
    }
  }
  ASSERT_EQ(file, file_) << "no redirection before the limit";
  platform::ProfileTesting().size_limit = static_cast<std::int64_t>(Raw(file_).size()) + 200;

  // New keys no longer fit: the file argument becomes redirected.
  for (int k = 0; k < 30; ++k) {
    INI_PutV("Sec1", "new" + std::to_string(k), std::string(100, 'n'), file, mode);
  }
  ASSERT_EQ(file.rfind(">>1<", 0), 0u) << file;
  EXPECT_NE(Raw("C:\\Velto Data\\AltFiles.ini").find("t.ini"), std::string::npos);
  // Every entry reads back through the pointers, old and new.
  for (int k = 0; k < 30; ++k) {
    EXPECT_EQ(INI_GetV("Sec1", "new" + std::to_string(k), file, INI_MissingMode::kMarker), std::string(100, 'n')) << k;
  }
  for (int s = 0; s < 4; ++s) {
    EXPECT_EQ(INI_GetV("Sec" + std::to_string(s), "k9", file, INI_MissingMode::kMarker), std::string(100, 'a' + s)) << s;
  }
  // An existing entry is rewritten where it lives.
  INI_PutV("Sec1", "new3", "changed", file, mode);
  EXPECT_EQ(INI_GetV("Sec1", "new3", file, INI_MissingMode::kMarker), "changed");

  // A later registration (another run) merges everything back into one file.
  platform::ProfileTesting().size_limit = -1;
  INI_State().reset();
  std::string fresh = file_;
  INI_ApplyAltFiles(fresh, "");
  EXPECT_EQ(fresh, ">>1<" + file_);
  EXPECT_EQ(INI_GetV("Sec1", "new3", fresh, INI_MissingMode::kMarker), "changed");
  EXPECT_EQ(INI_GetV("Sec1", "new29", file_, INI_MissingMode::kMarker), std::string(100, 'n'));
  EXPECT_EQ(INI_GetV("Sec3", "k0", file_, INI_MissingMode::kMarker), std::string(100, 'd'));
  const std::string raw = Raw(file_);
  EXPECT_EQ(raw.find("[Sec1]"), raw.rfind("[Sec1]")) << "one section of one name";
  EXPECT_EQ(raw.find("AltNo."), std::string::npos);
  EXPECT_EQ(Raw("C:\\Velto Data\\AltFiles.ini").find("t.ini"), std::string::npos);
}

// A full disk: every write fails, AltFiles.ini included. Each write is
// reported as failed and tried in one alternative file at most (it used to
// recurse until the stack ran out); nothing is created, and writing works
// again once there is room.
TEST_F(IniAlt, FullDiskFailsEachWriteOnceAndRecovers) {
  INI_PutV("Main", "kept", "old", file_, kIniWriteDefault);
  platform::ProfileTesting().size_limit = 0;
  for (int i = 0; i < 20; ++i) {
    INI_PutV("Main", "k" + std::to_string(i), std::string(50, 'x'), file_, kIniWriteDefault);
    EXPECT_TRUE(INI_State().INI_LastWriteFailed) << i;
  }
  EXPECT_FALSE(prefix_.Exists("C:\\Velto Data\\param\\t~1.ini"));
  EXPECT_FALSE(prefix_.Exists("C:\\Velto Data\\AltFiles.ini"));
  EXPECT_EQ(INI_GetV("Main", "kept", file_, INI_MissingMode::kMarker), "old");
  platform::ProfileTesting().size_limit = -1;
  INI_PutV("Main", "k1", "back", file_, kIniWriteDefault);
  EXPECT_FALSE(INI_State().INI_LastWriteFailed);
  EXPECT_EQ(INI_GetV("Main", "k1", file_, INI_MissingMode::kMarker), "back");
}

// A base file that cannot be written (immutable, read-only): however many
// writes fail, each is reported, one alternative file takes them, listed in
// AltFiles.ini, and every value written is read back once the list is applied.
TEST_F(IniAlt, UnwritableFileGetsOneAlternativeFileAndKeepsEveryValue) {
  INI_PutV("Main", "kept", "old", file_, kIniWriteDefault);
  platform::ProfileTesting().unwritable_name = "t.ini";
  for (int i = 0; i < 40; ++i) {
    INI_PutV("Main", "k" + std::to_string(i), "v" + std::to_string(i), file_, kIniWriteDefault);
    // No read sees the value until the list is applied: a failed write.
    EXPECT_TRUE(INI_State().INI_LastWriteFailed) << i;
  }
  EXPECT_TRUE(prefix_.Exists("C:\\Velto Data\\param\\t~1.ini"));
  EXPECT_FALSE(prefix_.Exists("C:\\Velto Data\\param\\t~2.ini"));
  platform::ProfileTesting().unwritable_name.clear();
  INI_State().reset();
  std::string file = file_;
  INI_ApplyAltFiles(file, "");
  EXPECT_EQ(INI_GetV("Main", "kept", file, INI_MissingMode::kMarker), "old");
  for (int i = 0; i < 40; ++i) EXPECT_EQ(INI_GetV("Main", "k" + std::to_string(i), file, INI_MissingMode::kMarker), "v" + std::to_string(i)) << i;
}

TEST_F(IniAlt, UnlistedFileKeepsItsPlainPath) {
  std::string f = file_;
  INI_ApplyAltFiles(f, "");
  EXPECT_EQ(f, file_);
}

TEST_F(IniAlt, KeyPointerWinsOverSectionPointer) {
  const std::string alt1 = "C:\\Velto Data\\param\\t~1.ini";
  const std::string alt2 = "C:\\Velto Data\\param\\t~2.ini";
  prefix_.WriteFile(file_, "[AltNo.S]\r\nAltNo.=1\r\nk=2\r\n");
  prefix_.WriteFile(alt1, "[S]\r\nk=from1\r\nother=o1\r\n");
  prefix_.WriteFile(alt2, "[S]\r\nk=from2\r\n");
  // Too big to merge: pad the base file.
  prefix_.WriteFile(file_, "[AltNo.S]\r\nAltNo.=1\r\nk=2\r\n[Pad]\r\np=" + std::string(60000, 'p') + "\r\n");
  INI_PutV("Main", file_, alt1 + "|" + alt2, "C:\\Velto Data\\AltFiles.ini");
  std::string f = file_;
  INI_ApplyAltFiles(f, "");
  ASSERT_EQ(f, ">>1<" + file_);
  EXPECT_EQ(INI_GetV("S", "k", f, INI_MissingMode::kMarker), "from2");
  EXPECT_EQ(INI_GetV("S", "other", f, INI_MissingMode::kMarker), "o1");
}

TEST_F(IniAlt, DeletingARedirectedFileFollowsTheListAnotherProcessExtended) {
  const std::string alt1 = "C:\\Velto Data\\param\\t~1.ini";
  const std::string alt2 = "C:\\Velto Data\\param\\t~2.ini";
  prefix_.WriteFile(file_, "[AltNo.S]\r\nAltNo.=1\r\n[Pad]\r\np=" + std::string(60000, 'p') + "\r\n");
  prefix_.WriteFile(alt1, "[S]\r\nk=1\r\n");
  prefix_.WriteFile(alt2, "[S]\r\nk=2\r\n");
  INI_PutV("Main", file_, alt1, "C:\\Velto Data\\AltFiles.ini");
  std::string f = file_;
  INI_ApplyAltFiles(f, "");
  ASSERT_EQ(f, ">>1<" + file_);
  // Another process adds a second alternative file after this one registered.
  INI_PutV("Main", file_, alt1 + "|" + alt2, "C:\\Velto Data\\AltFiles.ini");
  EXPECT_TRUE(INI_DeleteFile(f, kIniWriteDefault));
  EXPECT_FALSE(prefix_.Exists(alt1));
  EXPECT_FALSE(prefix_.Exists(alt2));
  EXPECT_FALSE(prefix_.Exists(file_));
}

}  // namespace
}  // namespace velto::testing
