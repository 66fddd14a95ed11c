#include "runtime/folder_scope.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "runtime/change_notices.h"
#include "runtime/filesys.h"
#include "runtime/paths.h"
#include "runtime/vb_error.h"
#include "tests/support/temp_prefix.h"

namespace velto::runtime {
namespace {

// A host folder of pages with a file, a subfolder and links, changed with
// plain system calls as another process would change it.
class FolderScopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prefix_.MakeDir("C:\\pages\\site\\Sub");
    prefix_.MakeDir("C:\\outside");
    prefix_.WriteFile("C:\\pages\\site\\Page.htm", "x");
    prefix_.WriteFile("C:\\outside\\secret.htm", "s");
    dir_ = prefix_.drive_c() + "/pages/site";
    std::filesystem::create_symlink(prefix_.drive_c() + "/outside/secret.htm", dir_ + "/link.htm");
    std::filesystem::create_directory_symlink(prefix_.drive_c() + "/outside", dir_ + "/dirlink");
    Settle();
  }
  // Long enough for the folders to count as settled.
  static void Settle() {
    std::this_thread::sleep_for(std::chrono::nanoseconds(FolderScope::kSettleNs) + std::chrono::milliseconds(50));
  }
  void Touch(const std::string& name) {
    const int fd = ::open((dir_ + "/" + name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  // GetAttr's attributes, or minus the error it raised.
  static int Attr(const std::string& path) {
    try {
      return GetAttr(path);
    } catch (const VbError& e) {
      return -e.Number();
    }
  }
  struct Answers {
    std::string native, resolved;
    int attr = 0;
    bool operator==(const Answers&) const = default;
  };
  // FindAttr's attributes, minus 53 for a missing entry (which it tells
  // without raising), or minus the error it raised.
  static int Found(const std::string& path) {
    try {
      return FindAttr(path).value_or(static_cast<std::int16_t>(-kErrFileNotFound));
    } catch (const VbError& e) {
      return -e.Number();
    }
  }
  static Answers Ask(const std::string& path) {
    Answers a;
    EXPECT_EQ(Found(path), Attr(path)) << path;
    try {
      a.native = ToNative(path);
      a.resolved = ResolvedNative(path);
    } catch (const VbError& e) {
      a.native = "error " + std::to_string(e.Number());
    }
    a.attr = Attr(path);
    return a;
  }
  std::string dir_;
  testing::TempPrefix prefix_;
};

TEST_F(FolderScopeTest, AnswersAsTheOrdinaryMappingDoes) {
  const std::vector<std::string> paths = {
      "C:\\pages\\site\\Page.htm",        // as spelt on disk
      "c:\\PAGES\\site\\page.HTM",        // another spelling of the folder and the name
      "C:\\pages\\site\\missing.htm",     // missing
      "C:\\pages\\site\\Sub",             // a folder
      "C:\\pages\\site\\sub\\",           // a folder, another spelling, trailing "\"
      "C:\\pages\\site\\link.htm",        // a link out of the folder
      "C:\\pages\\site\\dirlink\\secret.htm",
      "C:\\pages\\site\\Sub\\..\\..\\site\\Page.htm",
      "C:\\pages\\nosuch\\a.htm",         // a folder that does not exist
      "C:\\pages\\site\\a*.htm",          // a wildcard
      "C:\\pages\\site",
  };
  std::vector<Answers> outside;
  for (const std::string& p : paths) outside.push_back(Ask(p));
  FolderScope scope;
  ASSERT_EQ(FolderScope::Current(), &scope);
  for (int round = 0; round < 3; ++round) {
    for (std::size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(Ask(paths[i]), outside[i]) << paths[i];
  }
  // The folders were listed once for all those answers.
  EXPECT_GE(scope.Listings(), 1U);
  EXPECT_LE(scope.Listings(), 4U);
  {
    FolderScope inner;
    EXPECT_EQ(FolderScope::Current(), &scope);
  }
  EXPECT_EQ(FolderScope::Current(), &scope);
}

// Names in a drive's root are answered from its listing as the ordinary
// mapping answers them, and a file another process makes there is seen at
// the next answer.
TEST_F(FolderScopeTest, NamesInADrivesRootAnswerAsTheDiskDoes) {
  const std::vector<std::string> paths = {"C:\\pages", "C:\\PAGES\\", "C:\\Outside", "C:\\none.htm"};
  std::vector<Answers> outside;
  for (const std::string& p : paths) outside.push_back(Ask(p));
  FolderScope scope;
  for (std::size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(Ask(paths[i]), outside[i]) << paths[i];
  const std::size_t listed = scope.Listings();
  EXPECT_GE(listed, 1U);
  prefix_.WriteFile("C:\\None.htm", "n");
  EXPECT_EQ(Attr("C:\\none.htm"), vbArchive);
  EXPECT_EQ(ToNative("C:\\none.htm"), prefix_.drive_c() + "/None.htm");
  ASSERT_EQ(::unlink((prefix_.drive_c() + "/None.htm").c_str()), 0);
  EXPECT_EQ(Found("C:\\none.htm"), -kErrFileNotFound);
  EXPECT_EQ(scope.Listings(), listed);
}

// A folder this program makes in a folder it holds is answered for at
// once, and an entry another process then makes in it is seen.
TEST_F(FolderScopeTest, AFolderMadeHereThenFilledElsewhereIsSeen) {
  FolderScope scope;
  EXPECT_EQ(Attr("C:\\pages\\site\\New"), -kErrFileNotFound);
  MkDir("C:\\pages\\site\\New");
  EXPECT_EQ(Attr("C:\\pages\\site\\new"), vbDirectory);
  EXPECT_EQ(Found("C:\\pages\\site\\New\\p.htm"), -kErrFileNotFound);
  EXPECT_EQ(ToNative("C:\\pages\\site\\New\\p.htm"), dir_ + "/New/p.htm");
  Touch("New/P.htm");
  EXPECT_EQ(Attr("C:\\pages\\site\\New\\p.htm"), vbArchive);
  EXPECT_EQ(ToNative("C:\\pages\\site\\new\\p.htm"), dir_ + "/New/P.htm");
  EXPECT_EQ(ResolvedNative("C:\\pages\\site\\New\\p.htm"), std::filesystem::canonical(dir_).string() + "/New/P.htm");
}

// A folder made while one look lasts is answered as empty without being
// listed, also for its own entries made by this thread afterwards (they are
// looked at again); once the look has ended, entries another process made
// in it meanwhile are seen.
TEST_F(FolderScopeTest, AFolderMadeWithinOneLookIsEmptyUntilTheLookEnds) {
  FolderScope scope;
  EXPECT_EQ(Attr("C:\\pages\\site\\Page.htm"), vbNormal | vbArchive);
  const std::size_t listed = scope.Listings();
  {
    FolderScope::OneLook look;
    MkDir("C:\\pages\\site\\Made");
    EXPECT_EQ(Attr("C:\\pages\\site\\Made"), vbDirectory);
    EXPECT_EQ(Found("C:\\pages\\site\\Made\\p.htm"), -kErrFileNotFound);
    EXPECT_EQ(ToNative("C:\\pages\\site\\Made\\p.htm"), dir_ + "/Made/p.htm");
    EXPECT_EQ(ResolvedNative("C:\\pages\\site\\Made\\p.htm"),
              std::filesystem::canonical(dir_).string() + "/Made/p.htm");
    EXPECT_EQ(scope.Listings(), listed);
    // This thread's own file in it is seen at once.
    MkDir("C:\\pages\\site\\Made\\Own");
    EXPECT_EQ(Attr("C:\\pages\\site\\Made\\own"), vbDirectory);
    Touch("Made/Q.htm");
  }
  EXPECT_EQ(Attr("C:\\pages\\site\\Made\\q.htm"), vbArchive);
  EXPECT_EQ(ToNative("C:\\pages\\site\\made\\q.htm"), dir_ + "/Made/Q.htm");
  // Made, then filled elsewhere before any answer of the same look.
  {
    FolderScope::OneLook look;
    MkDir("C:\\pages\\site\\Later");
  }
  Touch("Later/R.htm");
  EXPECT_EQ(Attr("C:\\pages\\site\\Later\\r.htm"), vbArchive);
}

// A file made, renamed or removed by another process after the folder was
// listed is seen by the next answer, taken into the folder's listing from
// its change notice without the folder being listed again.
TEST_F(FolderScopeTest, ChangesMadeOutsideAreSeenAtTheNextAnswer) {
  FolderScope scope;
  const std::string path = "C:\\pages\\site\\new.htm";
  EXPECT_EQ(Attr(path), -kErrFileNotFound);
  const std::size_t listed = scope.Listings();
  Touch("NEW.htm");
  EXPECT_GE(Attr(path), 0);
  EXPECT_EQ(ToNative(path), dir_ + "/NEW.htm");
  EXPECT_EQ(ResolvedNative(path), std::filesystem::canonical(dir_).string() + "/NEW.htm");
  Settle();
  EXPECT_GE(Attr(path), 0);
  EXPECT_EQ(scope.Listings(), listed);
  ASSERT_EQ(::rename((dir_ + "/NEW.htm").c_str(), (dir_ + "/new.htm").c_str()), 0);
  EXPECT_EQ(ToNative(path), dir_ + "/new.htm");
  ASSERT_EQ(::unlink((dir_ + "/new.htm").c_str()), 0);
  EXPECT_EQ(Attr(path), -kErrFileNotFound);
  // The folder itself replaced by a link to another one.
  Settle();
  EXPECT_EQ(Attr("C:\\pages\\site\\Page.htm"), Attr("C:\\pages\\site\\Page.htm"));
  std::filesystem::rename(dir_, dir_ + ".old");
  std::filesystem::create_directory_symlink(prefix_.drive_c() + "/outside", dir_);
  EXPECT_EQ(Attr("C:\\pages\\site\\Page.htm"), -kErrFileNotFound);
  EXPECT_EQ(ResolvedNative("C:\\pages\\site\\secret.htm"), prefix_.drive_c() + "/outside/secret.htm");
}

// A folder kept under a path is dropped when that path comes to name another
// folder: a folder above it renamed and made anew, or a link to it pointed
// elsewhere. (A watch follows the folder it was put on, so without this the
// old folder's listing would go on answering for the path.) Each change is
// made right after the answers before it, without time to settle.
// Entries that arrive by notice after the listing are answered by their
// kind, looked at when first asked for: a link made in place of a file leads
// where it points, a folder is a folder, and a name made and removed again
// between two answers is missing.
TEST_F(FolderScopeTest, EntriesTakenFromNoticesAreAnsweredByTheirKind) {
  FolderScope scope;
  EXPECT_EQ(Attr("C:\\pages\\site\\Page.htm"), vbNormal | vbArchive);
  const std::size_t listed = scope.Listings();
  std::filesystem::remove(dir_ + "/Page.htm");
  std::filesystem::create_symlink(prefix_.drive_c() + "/outside/secret.htm", dir_ + "/Page.htm");
  std::filesystem::create_directory(dir_ + "/Made");
  Touch("gone.htm");
  std::filesystem::remove(dir_ + "/gone.htm");
  EXPECT_EQ(ResolvedNative("C:\\pages\\site\\page.htm"), prefix_.drive_c() + "/outside/secret.htm");
  EXPECT_EQ(Attr("C:\\pages\\site\\made"), vbDirectory);
  EXPECT_EQ(ToNative("C:\\pages\\site\\Made\\x.htm"), dir_ + "/Made/x.htm");
  EXPECT_EQ(Attr("C:\\pages\\site\\gone.htm"), -kErrFileNotFound);
  EXPECT_EQ(Found("C:\\pages\\site\\GONE.htm"), -kErrFileNotFound);
  EXPECT_EQ(scope.Listings(), listed + 1);  // the new folder's own listing
}

// A walk through more folders than can be watched at once: the answers
// stay those of the disk, for a folder named again after its watch went and
// for a change made in it meanwhile.
TEST_F(FolderScopeTest, AWalkThroughMoreFoldersThanWatchesKeepsTheDisksAnswers) {
  constexpr std::size_t kFolders = FolderListing::kMaxWatched + 20;
  for (std::size_t i = 0; i < kFolders; ++i) {
    std::filesystem::create_directory(dir_ + "/h" + std::to_string(i));
  }
  FolderScope scope;
  for (std::size_t i = 0; i < kFolders; ++i) {
    const std::string path = "C:\\pages\\site\\h" + std::to_string(i) + "\\p.htm";
    ASSERT_EQ(Attr(path), -kErrFileNotFound) << path;
  }
  Touch("h0/P.htm");
  EXPECT_EQ(Attr("C:\\pages\\site\\h0\\p.htm"), vbArchive);
  EXPECT_EQ(ToNative("C:\\pages\\site\\h0\\p.htm"), dir_ + "/h0/P.htm");
  EXPECT_EQ(Attr("C:\\pages\\site\\h1\\p.htm"), -kErrFileNotFound);
}

// When the watches run out, the folders above the walk keep theirs: each
// folder walked through is listed once, the folder above them never again,
// and a change another process makes there is still seen.
TEST_F(FolderScopeTest, WatchesRunningOutKeepTheFoldersAboveTheWalk) {
  constexpr std::size_t kFolders = 2 * FolderListing::kMaxWatched + 20;
  for (std::size_t i = 0; i < kFolders; ++i) {
    std::filesystem::create_directory(dir_ + "/h" + std::to_string(i));
  }
  Settle();
  FolderScope scope;
  auto walk = [](std::size_t i) {
    // The folder is looked up in the one above it, then a name in it.
    const std::string folder = "C:\\pages\\site\\h" + std::to_string(i);
    ASSERT_EQ(Attr(folder), vbDirectory) << folder;
    ASSERT_EQ(Attr(folder + "\\p.htm"), -kErrFileNotFound) << folder;
  };
  walk(0);
  const std::size_t first = scope.Listings();
  for (std::size_t i = 1; i < kFolders; ++i) walk(i);
  EXPECT_EQ(scope.Listings(), first + kFolders - 1);
  Touch("Late.htm");
  EXPECT_EQ(Attr("C:\\pages\\site\\late.htm"), vbArchive);
  EXPECT_EQ(ToNative("C:\\pages\\site\\late.htm"), dir_ + "/Late.htm");
}

TEST_F(FolderScopeTest, AFolderKeptBelowAPathThatNowNamesAnotherIsNotAnsweredFromItsOldListing) {
  prefix_.WriteFile("C:\\pages\\site\\Sub\\old.htm", "o");
  prefix_.MakeDir("C:\\other");
  prefix_.WriteFile("C:\\other\\elsewhere.htm", "e");
  Settle();
  FolderScope scope;
  EXPECT_GE(Found("C:\\pages\\site\\Sub\\old.htm"), 0);
  EXPECT_GE(Found("C:\\pages\\site\\dirlink\\secret.htm"), 0);
  // The host folder moved away and made again, with another file below.
  std::filesystem::rename(dir_, dir_ + ".old");
  prefix_.MakeDir("C:\\pages\\site\\Sub");
  prefix_.WriteFile("C:\\pages\\site\\Sub\\new.htm", "n");
  EXPECT_EQ(Found("C:\\pages\\site\\Sub\\old.htm"), -kErrFileNotFound);
  EXPECT_GE(Found("C:\\pages\\site\\Sub\\new.htm"), 0);
  EXPECT_EQ(ToNative("C:\\pages\\site\\Sub\\new.htm"), dir_ + "/Sub/new.htm");
  // A link to a folder pointed at another one.
  std::filesystem::create_directory_symlink(prefix_.drive_c() + "/outside", dir_ + "/dirlink");
  EXPECT_GE(Found("C:\\pages\\site\\dirlink\\secret.htm"), 0);
  ASSERT_EQ(::unlink((dir_ + "/dirlink").c_str()), 0);
  std::filesystem::create_directory_symlink(prefix_.drive_c() + "/other", dir_ + "/dirlink");
  EXPECT_EQ(Found("C:\\pages\\site\\dirlink\\secret.htm"), -kErrFileNotFound);
  EXPECT_GE(Found("C:\\pages\\site\\dirlink\\elsewhere.htm"), 0);
  EXPECT_EQ(ResolvedNative("C:\\pages\\site\\dirlink\\elsewhere.htm"),
            std::filesystem::canonical(prefix_.drive_c() + "/other").string() + "/elsewhere.htm");
}

// A change of one entry drops the folders kept at and below that name only:
// a sibling whose name begins the same way keeps its listing.
TEST_F(FolderScopeTest, AnEntryChangedDropsTheFoldersBelowItAndNoSibling) {
  prefix_.MakeDir("C:\\pages\\site\\Sub\\Deep");
  prefix_.MakeDir("C:\\pages\\site\\Sub2");
  Settle();
  FolderScope scope;
  EXPECT_EQ(Found("C:\\pages\\site\\Sub\\Deep\\p.htm"), -kErrFileNotFound);
  EXPECT_EQ(Found("C:\\pages\\site\\Sub2\\p.htm"), -kErrFileNotFound);
  const std::size_t listed = scope.Listings();
  // Another process moves Sub away and makes it again with a page below.
  std::filesystem::rename(dir_ + "/Sub", dir_ + "/Sub.old");
  prefix_.MakeDir("C:\\pages\\site\\Sub\\Deep");
  prefix_.WriteFile("C:\\pages\\site\\Sub\\Deep\\p.htm", "p");
  EXPECT_GE(Found("C:\\pages\\site\\Sub\\Deep\\p.htm"), 0);
  const std::size_t relisted = scope.Listings();
  EXPECT_GT(relisted, listed);
  EXPECT_EQ(Found("C:\\pages\\site\\Sub2\\p.htm"), -kErrFileNotFound);
  EXPECT_EQ(scope.Listings(), relisted);
}

// Inside a OneLook the folders are looked at once: a change made elsewhere
// meanwhile is seen after it, while one this thread makes through the
// runtime's file calls, or announces, is seen at the next answer.
TEST_F(FolderScopeTest, OneLookTakesOthersChangesOnceAndItsOwnAtOnce) {
  FolderScope scope;
  auto in_site = [](const char* name) { return std::string("C:\\pages\\site\\") + name; };
  EXPECT_EQ(Found(in_site("a.htm")), -kErrFileNotFound);
  Touch("a.htm");
  {
    FolderScope::OneLook look;
    EXPECT_GE(Found(in_site("a.htm")), 0) << "a change made before the look";
    Touch("b.htm");
    EXPECT_EQ(Found(in_site("b.htm")), -kErrFileNotFound) << "the look is taken once";
    MkDir(in_site("Made"));
    EXPECT_GE(Found(in_site("Made")), 0) << "a folder this thread made";
    EXPECT_GE(Found(in_site("b.htm")), 0);
    Touch("c.htm");
    FolderScope::LookAgain();
    EXPECT_GE(Found(in_site("c.htm")), 0) << "a change this thread announced";
    Touch("d.htm");
  }
  EXPECT_GE(Found(in_site("d.htm")), 0) << "the first answer after the look";
}

// A OneLook covers one uninterrupted step: once the turn count moves (a
// nested event loop ran a turn, where handlers of ours may have changed
// files, or this process wrote a file by its own file calls), a change made
// elsewhere before that is seen at the next answer.
TEST_F(FolderScopeTest, OneLookLooksAgainOnceTheTurnCountMoves) {
  const struct {
    const char* what;
    void (*move)();
  } cases[] = {
      {"a turn of a nested event loop", [] { const NoticeTurn turn; }},
      {"a file written by this process", [] { NoticeOwnChange(); }},
  };
  FolderScope scope;
  int n = 0;
  for (const auto& c : cases) {
    const std::string name = "t" + std::to_string(++n) + ".htm";
    const std::string path = "C:\\pages\\site\\" + name;
    const FolderScope::OneLook look;
    EXPECT_GE(Found("C:\\pages\\site\\Page.htm"), 0);
    Touch(name);
    EXPECT_EQ(Found(path), -kErrFileNotFound) << c.what << ": the look is taken once";
    c.move();
    EXPECT_GE(Found(path), 0) << c.what;
  }
}

// Inside a OneLook a full path asked about again is answered as before
// without a look, a file removed elsewhere meanwhile included, until this
// thread announces a change; a path relative to the current folder follows
// that folder.
TEST_F(FolderScopeTest, OneLookAnswersARepeatedQuestionAsBefore) {
  FolderScope scope;
  const FolderScope::OneLook look;
  const std::string page = "C:\\pages\\site\\Page.htm";
  ASSERT_GE(Found(page), 0);
  ASSERT_EQ(::unlink((dir_ + "/Page.htm").c_str()), 0);
  EXPECT_GE(Found(page), 0) << "answered as before";
  FolderScope::LookAgain();
  EXPECT_EQ(Found(page), -kErrFileNotFound) << "after a change announced";
  ChDrive("C");
  ChDir("C:\\pages\\site");
  EXPECT_GE(Found("Sub"), 0);
  ChDir("C:\\pages");
  EXPECT_EQ(Found("Sub"), -kErrFileNotFound) << "another current folder";
}

}  // namespace
}  // namespace velto::runtime
