/*
 * Checks wildcard searches and symbolic links on Windows-style paths against real files in a
 * temporary prefix. Search runs a whole find sequence, from the first match to closing the handle,
 * and returns the entries by name; the test builds a folder with one entry of each sort and
 * compares attributes, sizes and match counts. The link functions run last because they remove an
 * entry the earlier checks count.
 */
#include "platform/find.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/support/temp_prefix.h"

namespace velto::platform {
namespace {

std::map<std::string, Win32FindData> Search(const std::string& pattern) {
  std::map<std::string, Win32FindData> out;
  Win32FindData d;
  FindHandle h = FindFirstFileA(pattern, d);
  if (h == INVALID_HANDLE_VALUE) return out;
  // The first call has already filled d with a match, so it is stored before the next one is asked
  // for.
  do out[d.cFileName] = d;
  while (FindNextFileA(h, d));
  EXPECT_TRUE(FindClose(h));
  // A second close of the same handle must report failure.
  EXPECT_FALSE(FindClose(h));
  return out;
}

TEST(FindFiles, AttributesOfFilesFoldersHiddenReadOnlyAndLinks) {
  testing::TempPrefix p;
  p.WriteFile("C:\\d\\plain.txt", "12345");
  p.WriteFile("C:\\d\\.dot", "");
  p.WriteFile("C:\\d\\ro.txt", "");
  p.MakeDir("C:\\d\\sub");
  std::filesystem::permissions(p.NativeExact("C:\\d\\ro.txt"), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  std::filesystem::create_directory_symlink(p.NativeExact("C:\\d\\sub"), p.NativeExact("C:\\d\\dirlink"));
  std::filesystem::create_symlink(p.NativeExact("C:\\d\\gone"), p.NativeExact("C:\\d\\dangling"));

  auto all = Search("C:\\D\\*");
  // Six entries made above plus "." and "..". The capital D in the pattern also shows that folder
  // names match in any case.
  ASSERT_EQ(all.size(), 8u);
  EXPECT_EQ(all["."].dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(all["plain.txt"].dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(all["plain.txt"].nFileSize, 5u);
  EXPECT_GT(all["plain.txt"].ftLastWriteTime, 45000);
  EXPECT_EQ(all[".dot"].dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN);
  // Root may write regardless of the mode bits, so the read-only check is skipped for it.
  if (::geteuid() != 0) {
    EXPECT_EQ(all["ro.txt"].dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
  }
  EXPECT_EQ(all["sub"].dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(all["dirlink"].dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(all["dangling"].dwFileAttributes & ~FILE_ATTRIBUTE_READONLY,
            FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT);

  EXPECT_EQ(Search("C:\\d\\*.TXT").size(), 2u);
  EXPECT_TRUE(Search("C:\\d\\*.none").empty());
  EXPECT_TRUE(Search("C:\\missing\\*").empty());
  EXPECT_EQ(Search("C:\\*").count("."), 0u);  // a drive root has no "." entry

  EXPECT_TRUE(IsSymbolicLink("C:\\d\\dirlink\\"));
  EXPECT_FALSE(IsSymbolicLink("C:\\d\\sub"));
  // A real folder is refused; removing the link leaves its target in place.
  EXPECT_FALSE(RemoveSymbolicLink("C:\\d\\sub"));
  EXPECT_TRUE(RemoveSymbolicLink("C:\\d\\dirlink"));
  EXPECT_TRUE(p.Exists("C:\\d\\sub"));
  EXPECT_FALSE(p.Exists("C:\\d\\dirlink"));
}

}  // namespace
}  // namespace velto::platform
