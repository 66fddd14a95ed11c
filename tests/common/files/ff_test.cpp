/*
 * Runs the folder search, the removal of empty branches and the clearing of folders on real files
 * under a temporary prefix. SetUp builds a fresh tree with hidden entries and a link that leads
 * out of it. Searches return a list whose element 0 is blank and whose results start at 1, which
 * Entries checks and strips. The deleting tests look at what must survive as well as what must go:
 * the link's target, files already in the backup folder, and the data folder.
 */
#include "common/files/ff.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/core/host_hooks.h"
#include "common/files/pafn.h"
#include "runtime/module_state.h"
#include "tests/support/temp_prefix.h"

namespace velto {
namespace {

std::vector<std::string> Entries(const L_ListS& list) {
  EXPECT_EQ(L_GetS(list, 0, "?"), "");  // element 0 stays empty
  std::vector<std::string> out;
  // The default 0 ends the loop at once for a list without storage, giving no entries.
  for (std::int32_t i = 1; i <= L_UbndS(list, 0); ++i) out.push_back(list(i));
  return out;
}

// C:\t: a.txt, b.htm, .hid, sub\c.txt, sub\.hsub\h.txt (hidden folder),
// out -> a folder outside the tree, with its own file.
class FfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime::ResetModuleStates();
    p.WriteFile("C:\\t\\a.txt", "a");
    p.WriteFile("C:\\t\\b.htm", "b");
    p.WriteFile("C:\\t\\.hid", "h");
    p.WriteFile("C:\\t\\sub\\c.txt", "c");
    p.WriteFile("C:\\t\\.hsub\\h.txt", "h");
    p.WriteFile("C:\\outside\\secret.txt", "s");
    // If a search followed this link, secret.txt would show up in a listing, be moved to the
    // backup or be deleted, so the tests use it as the witness.
    std::filesystem::create_directory_symlink(p.NativeExact("C:\\outside"), p.NativeExact("C:\\t\\link"));
  }
  void TearDown() override { runtime::ResetModuleStates(); }
  testing::TempPrefix p;
};

TEST_F(FfTest, RecursiveListPutsOwnFilesFirstAndStaysInTheTree) {
  L_ListS list;
  EXPECT_TRUE(FF_List(kFF_ToList, "*", "C:\\t", kTrue, kFalse, kFalse, -1, list));
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"C:\\t\\a.txt", "C:\\t\\b.htm", "C:\\t\\sub\\c.txt"}));

  // The trailing backslash must not be doubled in the results, and the reused list must hold this
  // search alone, without the three earlier entries.
  EXPECT_TRUE(FF_List(kFF_ToList, "*", "C:\\t\\", kTrue, kTrue, kFalse, -1, list));
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"C:\\t\\.hid", "C:\\t\\a.txt", "C:\\t\\b.htm",
                                                     "C:\\t\\.hsub\\h.txt", "C:\\t\\sub\\c.txt"}));
}

TEST_F(FfTest, ListWithDirsReportsFoldersAndTheLinkWithoutSearchingIt) {
  L_ListS list;
  EXPECT_TRUE(FF_ListWithDirs(kFF_ToList, "*", "C:\\t", kTrue, kFalse, kFalse, -1, list));
  // Folders are told from files by their closing backslash, and each comes before its own
  // contents. Nothing follows the link, because it is not entered.
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"C:\\t\\a.txt", "C:\\t\\b.htm", "C:\\t\\link\\",
                                                     "C:\\t\\sub\\", "C:\\t\\sub\\c.txt"}));
}

TEST_F(FfTest, PatternForms) {
  p.WriteFile("C:\\t\\Index.HTML", "i");
  p.WriteFile("C:\\t\\p.gif", "g");
  p.WriteFile("C:\\t\\q.JPG", "j");
  // A bar normally separates patterns; this name contains one, so the braces in "{x|y}" are needed
  // to search for it.
  p.WriteFile("C:\\t\\x|y.txt", "bar");
  struct Case {
    const char* pattern;
    std::vector<std::string> names;
  } cases[] = {
      {"htm", {"b.htm", "Index.HTML"}},
      {"*.htm", {"b.htm"}},
      {"*.gif|*.jpg", {"p.gif", "q.JPG"}},
      {"{x|y}", {"x|y.txt"}},
      {"?.txt", {}},  // without a "*" in the text, patterns only match as substrings
      {"*.zz|?.txt", {"a.txt"}},
      {"[ab].*", {"a.txt", "b.htm"}},
      {"*[!ab].txt", {"x|y.txt"}},
      {"nothing", {}},
  };
  // Without a star the text is a substring test ignoring case, so "htm" also finds "Index.HTML",
  // while "*.htm" must fit the whole name. One star switches the entire text to wildcards: "?.txt"
  // alone finds nothing, but in "*.zz|?.txt" it finds "a.txt".
  for (const auto& c : cases) {
    L_ListS list;
    EXPECT_TRUE(FF_List(kFF_ToList, c.pattern, "C:\\t", kFalse, kFalse, kFalse, -1, list));
    std::vector<std::string> want;
    for (const auto& n : c.names) want.push_back("C:\\t\\" + n);
    EXPECT_EQ(Entries(list), want) << c.pattern;
  }
}

TEST_F(FfTest, MissingFolderIsAnEmptyCompleteListing) {
  L_ListS list;
  EXPECT_TRUE(FF_List(kFF_ToList, "*", "C:\\nope", kTrue, kTrue, kTrue, -1, list));
  EXPECT_EQ(L_UbndS(list, -1), 0);
}

TEST_F(FfTest, HookModesAndAbortStopTheSearch) {
  std::vector<std::string> seen;
  HostHookSet hooks = SilentHostHooks();
  hooks.CLN_OnFoundFile = [&](std::int32_t mode, const std::string& path, const platform::Win32FindData* d,
                              void*) {
    EXPECT_EQ(mode, 1);
    EXPECT_NE(d, nullptr);
    seen.push_back(path);
    // Returns false on the second file, which ends the search and makes FF_List return false.
    return seen.size() < 2;
  };
  ScopedHostHooks scope(hooks);
  L_ListS list;
  EXPECT_FALSE(FF_List(1, "*", "C:\\t", kTrue, kFalse, kFalse, -1, list));
  EXPECT_EQ(seen, (std::vector<std::string>{"C:\\t\\a.txt", "C:\\t\\b.htm"}));
  // In this mode files go to the hook and the list gets none.
  EXPECT_EQ(L_UbndS(list, -1), 0);

  // Changes the installed set directly; the scope above still restores the previous one at the
  // end.
  HostHooks().HOOK_FindAbort = [] { return true; };
  EXPECT_FALSE(FF_List(kFF_ToList, "txt", "C:\\t", kTrue, kFalse, kFalse, -1, list));
  // The first match is already stored when the abort takes effect, so a stopped search leaves a
  // partial list.
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"C:\\t\\a.txt"}));
}

TEST_F(FfTest, RmDirTreeRemovesEmptyBranchesAndNeverFiles) {
  p.MakeDir("C:\\e\\x\\y");
  p.MakeDir("C:\\e\\z");
  EXPECT_TRUE(FF_RmDirTree("C:\\e", ""));
  EXPECT_FALSE(p.Exists("C:\\e"));

  p.MakeDir("C:\\f\\x\\y");
  p.WriteFile("C:\\f\\z\\keep.txt", "k");
  EXPECT_FALSE(FF_RmDirTree("C:\\f", ""));
  // The file in z makes the call fail, yet the empty x branch is still removed.
  EXPECT_FALSE(p.Exists("C:\\f\\x"));
  EXPECT_TRUE(p.Exists("C:\\f\\z\\keep.txt"));

  // A folder that stays but is named in the keep list counts as done.
  p.MakeDir("C:\\g\\busy");
  // On POSIX systems deleting an entry needs write permission on its parent, so this makes "busy"
  // impossible to remove.
  std::filesystem::permissions(p.NativeExact("C:\\g"), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  // Root is not held back by permission bits, so the folder would be deleted and the checks would
  // not apply.
  const bool as_root = ::geteuid() == 0;
  if (!as_root) {
    EXPECT_FALSE(FF_RmDirTree("C:\\g\\busy", ""));
    // The keep list is split at bars and compared without regard to case.
    EXPECT_TRUE(FF_RmDirTree("C:\\g\\busy", "C:\\other|c:\\G\\BUSY"));
  }
  // Write permission is given back so that the temporary tree can be deleted afterwards.
  std::filesystem::permissions(p.NativeExact("C:\\g"), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
}

TEST_F(FfTest, ClearDirDeletesTheTreeButOnlyTheLinkNotItsTarget) {
  FF_ClearDir("C:\\t", "", -1, kFalse, kFalse);
  EXPECT_FALSE(p.Exists("C:\\t"));
  EXPECT_TRUE(p.Exists("C:\\outside\\secret.txt"));
}

TEST_F(FfTest, ClearDirMovesFilesIntoTheBackupFolder) {
  p.WriteFile("C:\\bak\\a.txt", "older");
  FF_ClearDir("C:\\t\\", "C:\\bak", -1, kFalse, kTrue);
  EXPECT_FALSE(p.Exists("C:\\t"));
  EXPECT_EQ(p.ReadFile("C:\\bak\\a.txt"), "older");
  // The name is taken in the backup folder, so the moved file gets a number before its extension
  // and the older one keeps its content. Files from subfolders land flat beside it, as "c.txt"
  // shows.
  EXPECT_EQ(p.ReadFile("C:\\bak\\a.0.txt"), "a");
  EXPECT_EQ(p.ReadFile("C:\\bak\\c.txt"), "c");
  EXPECT_EQ(p.ReadFile("C:\\bak\\.hid"), "h");
  EXPECT_TRUE(p.Exists("C:\\outside\\secret.txt"));
}

TEST_F(FfTest, TreeOperationsRefuseEmptyRootAndDataFolder) {
  PAFN_State().gPAFN_MainDataDir = "C:\\t\\sub";
  // Besides blanks and drive roots, the last entry is the data folder itself in other case and
  // with a trailing backslash, so the comparison must ignore both.
  for (const char* bad : {"", "  ", "C:\\", "C:", "Z:\\", "c:\\T\\SUB\\"}) {
    EXPECT_FALSE(FF_RmDirTree(bad, "")) << bad;
    FF_ClearDir(bad, "", -1, kFalse, kFalse);
  }
  // FF_ClearDir's outcome is not checked in the loop, so the surviving files are the proof that it
  // refused.
  EXPECT_TRUE(p.Exists("C:\\t\\sub\\c.txt"));
  EXPECT_TRUE(p.Exists("C:\\t\\a.txt"));
  // Clearing the parent leaves the data folder and its files in place.
  FF_ClearDir("C:\\t", "", -1, kFalse, kFalse);
  EXPECT_FALSE(p.Exists("C:\\t\\a.txt"));
  EXPECT_TRUE(p.Exists("C:\\t\\sub"));
}

}  // namespace
}  // namespace velto
