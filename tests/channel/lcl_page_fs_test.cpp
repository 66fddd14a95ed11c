#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "channel/lcl_block.h"
#include "channel/lcl_names.h"
#include "channel/lcl_page_fs.h"
#include "runtime/filesys.h"
#include "runtime/paths.h"
#include "runtime/vb_error.h"
#include "tests/channel/lcl_test_support.h"

namespace velto::testing {
namespace {

namespace fs = std::filesystem;

// Everything the localiser asks about one path, as one comparable value.
struct Answers {
  VbBool ok = kFalse, exists = kFalse;
  std::string msg, resolved, native;
  bool inside = false;
  // The path asked about as a folder.
  VbBool dir_ok = kFalse, dir_exists = kFalse;
  std::string dir_msg;
  bool operator==(const Answers&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Answers& a) {
  return os << "ok=" << a.ok << " exists=" << a.exists << " msg='" << a.msg << "' resolved=" << a.resolved
            << " native=" << a.native << " inside=" << a.inside << " dir_ok=" << a.dir_ok
            << " dir_exists=" << a.dir_exists << " dir_msg='" << a.dir_msg << "'";
}

class LclPageFsTest : public LclTest {
 protected:
  Answers Ask(const std::string& path) {
    Answers a;
    a.ok = LCL_CheckFileName(path, a.msg, a.exists);
    const runtime::ResolvedPath resolved = LCL_Resolve(path);
    a.resolved = resolved.Mapped() ? resolved.Native() : "unmapped";
    // Without an open page the native path comes from the disk mapping.
    try {
      if (!LCL_NativePath(path, a.native)) a.native = runtime::ToNative(path);
    } catch (const runtime::VbError& e) {
      a.native = "error " + std::to_string(e.Number());
    }
    a.inside = LCL_IsInsideFolder(path, pages_);
    a.dir_ok = LCL_CheckDirName(path, a.dir_msg, a.dir_exists);
    return a;
  }
  std::string Native(const std::string& windows) { return prefix_.NativeExact(windows); }

  const std::string host_ = pages_ + "h.example\\";
};

// Inside a page every answer is the one the disk gives: plain files, other
// spellings, folders, links in and out of the cache, missing names and
// folders.
TEST_F(LclPageFsTest, AnswersInsideAPageAreTheDisksAnswers) {
  prefix_.WriteFile(host_ + "a.htm", "a");
  prefix_.WriteFile(host_ + "Mixed.HTM", "m");
  prefix_.WriteFile(host_ + "Dup.htm", "1");
  prefix_.WriteFile(host_ + "dup.htm", "2");
  prefix_.MakeDir(host_ + "sub");
  fs::create_symlink("/tmp", Native(host_ + "out"));
  fs::create_symlink("/etc/hostname", Native(host_ + "out.htm"));
  fs::create_symlink("a.htm", Native(host_ + "in.htm"));
  fs::create_symlink(Native(pages_), Native(pages_ + "alias"));
  fs::create_symlink(Native(host_ + "gone"), Native(host_ + "dangling"));
  const std::string cases[] = {
      pages_ + "H.EXAMPLE\\a.htm", host_ + "a.htm\\x.htm", host_ + "out.htm\\x.htm", host_ + "dangling\\x.htm",
      host_ + "SUB\\", host_ + "sub\\\\", "C:\\", host_ + "a|b\\",
      host_ + "a.htm",       host_ + "A.HTM",         host_ + "mixed.htm",   host_ + "DUP.htm",
      host_ + "dup.htm",     host_ + "sub",           host_ + "out",         host_ + "out.htm",
      host_ + "in.htm",      host_ + "none.htm",      host_ + "out\\x.htm",  pages_ + "nohost\\x.htm",
      host_ + "x..htm",      host_ + "a<b.htm",       host_,                 pages_,
      pages_ + "alias\\h.example\\a.htm", pages_ + "alias\\",
  };
  // A folder too large to list for each page is asked name by name.
  const std::string big = pages_ + "big.example\\";
  prefix_.MakeDir(big);
  for (int i = 0; i < 1500; ++i) prefix_.WriteFile(big + "filler-name-" + std::to_string(i) + ".htm", "");
  prefix_.WriteFile(big + "a.htm", "a");
  prefix_.WriteFile(big + "Mixed.HTM", "m");
  fs::create_symlink("/etc/hostname", Native(big + "out.htm"));
  std::vector<std::string> all(std::begin(cases), std::end(cases));
  for (const char* name : {"a.htm", "A.HTM", "mixed.htm", "out.htm", "none.htm", "FILLER-name-7.htm"}) {
    all.push_back(big + name);
  }
  for (const std::string& path : all) {
    const Answers disk = Ask(path);
    LclPageFs page;
    EXPECT_EQ(Ask(path), disk) << path;
    // Asked again from what the page kept.
    EXPECT_EQ(Ask(path), disk) << path << " (second time)";
    // Said to be there with a name the check takes: the disk check passes
    // with it there, or refuses only a folder's kind.
    if (LCL_SurelyPresent(path)) {
      std::error_code ec;
      EXPECT_TRUE((disk.ok && disk.exists) || fs::is_directory(disk.native, ec)) << path;
    }
  }
  // The links out of the cache stay outside with every answer kept.
  LclPageFs page;
  EXPECT_TRUE(LCL_SurelyPresent(host_ + "mixed.htm"));
  EXPECT_FALSE(LCL_SurelyPresent(host_ + "none.htm"));
  EXPECT_FALSE(LCL_SurelyPresent(host_ + "DUP.htm"));
  EXPECT_TRUE(LCL_IsInsideFolder(host_ + "a.htm", pages_));
  EXPECT_FALSE(LCL_IsInsideFolder(host_ + "out.htm", pages_));
  EXPECT_FALSE(LCL_IsInsideFolder(host_ + "out\\x.htm", pages_));
}

// Nothing is kept from one page to the next: a file, a folder or a link
// another process made in between is seen.
TEST_F(LclPageFsTest, TheNextPageSeesWhatAnotherProcessChanged) {
  prefix_.MakeDir(host_);
  const std::string file = host_ + "late.htm";
  {
    LclPageFs page;
    Answers a = Ask(file);
    EXPECT_EQ(a.exists, kFalse);
    EXPECT_TRUE(a.inside);
  }
  ASSERT_EQ(std::system(("printf x > '" + Native(file) + "'").c_str()), 0);
  ASSERT_EQ(std::system(("rm -r '" + Native(pages_ + "h.example") + "' && ln -s /tmp '" +
                         Native(pages_ + "h.example") + "'")
                            .c_str()),
            0);
  {
    // The host folder is now a link out of the cache: nothing in it counts
    // as inside.
    LclPageFs page;
    EXPECT_FALSE(LCL_IsInsideFolder(file, pages_));
    EXPECT_FALSE(LCL_IsInsideFolder(host_ + "other.htm", pages_));
  }
  fs::remove(Native(pages_ + "h.example"));
  prefix_.WriteFile(file, "x");
  LclPageFs page;
  VbBool exists = kFalse;
  std::string msg;
  EXPECT_EQ(LCL_CheckFileName(file, msg, exists), kTrue);
  EXPECT_EQ(exists, kTrue);
}

// The folder check of each page looks at the folder again: a folder another
// process made, replaced by a file or removed between two pages is seen.
TEST_F(LclPageFsTest, TheFolderCheckOfTheNextPageSeesWhatAnotherProcessChanged) {
  const std::string native = Native(pages_ + "h.example");
  struct Step {
    const char* change;  // shell command run before the page, on the folder's native path
    VbBool ok, exists;
  };
  const Step steps[] = {
      {"true", kTrue, kFalse},
      {"mkdir \"$F\"", kTrue, kTrue},
      {"rmdir \"$F\" && printf x > \"$F\"", kFalse, kFalse},
      {"rm \"$F\" && mkdir \"$F\"", kTrue, kTrue},
      {"rmdir \"$F\"", kTrue, kFalse},
  };
  for (const Step& step : steps) {
    ASSERT_EQ(std::system(("F='" + native + "'; " + step.change).c_str()), 0) << step.change;
    LclPageFs page;
    for (const std::string& path : {host_, host_ + "a.htm"}) {
      // Asked twice: the second answer comes from what the page kept.
      for (int twice = 0; twice < 2; ++twice) {
        VbBool exists = kFalse;
        std::string msg;
        const VbBool ok = path == host_ ? LCL_CheckDirName(path, msg, exists) : LCL_CheckFileName(path, msg, exists);
        if (path == host_) {
          EXPECT_EQ(ok, step.ok) << step.change << " " << msg;
          if (ok) EXPECT_EQ(exists, step.exists) << step.change;
        } else {
          // A name in a folder that is missing or a file is refused.
          EXPECT_EQ(ok != kFalse, step.ok && step.exists) << step.change << " " << path << " " << msg;
        }
        if (!step.ok) EXPECT_EQ(msg, "Invalid directory name. Name is used as a file name.");
      }
    }
  }
}

// A host folder too large to be listed is answered name by name, page
// after page, as the disk answers: a name another process made or removed
// between two pages, and another spelling of a name.
TEST_F(LclPageFsTest, AFolderTooLargeToListIsAnsweredNameByName) {
  prefix_.MakeDir(host_);
  const std::string native = Native(host_);
  for (int i = 0; i < 600; ++i) {
    std::ofstream(native + "/a-rather-long-page-name-to-fill-the-folder-" + std::to_string(i) + ".htm") << "x";
  }
  const std::string late = host_ + "late.htm";
  const std::string other = host_ + "A-RATHER-LONG-PAGE-NAME-TO-FILL-THE-FOLDER-7.HTM";
  for (int page = 0; page < 3; ++page) {
    LclPageFs scope;
    for (const std::string& path : {late, other, host_ + "missing.htm"}) {
      const Answers kept = Ask(path);
      EXPECT_EQ(Ask(path), kept) << path;
      EXPECT_EQ(kept.exists, ToVbBool(path == other || (path == late && page == 1))) << path << " page " << page;
      EXPECT_TRUE(kept.inside) << path;
    }
    if (page == 0) std::ofstream(native + "/late.htm") << "x";
    if (page == 1) fs::remove(native + "/late.htm");
  }
}

// A scope spanning many pages (the links of a set's request files) sees at
// its next answer what this process changed through the runtime's file
// calls, whatever the scope had kept: a host folder made, removed, made
// again, and a page file written and removed in it.
TEST_F(LclPageFsTest, WhatThisProcessChangesIsSeenAtTheNextAnswerOfTheScope) {
  const std::string file = host_ + "a.htm";
  const std::string source = pages_ + "source.htm";
  prefix_.WriteFile(source, "x");
  struct Step {
    const char* name;
    void (*change)(const std::string& folder, const std::string& file, const std::string& source);
    VbBool folder_exists, file_exists;
  };
  const Step steps[] = {
      {"nothing yet", [](const std::string&, const std::string&, const std::string&) {}, kFalse, kFalse},
      {"folder made", [](const std::string& d, const std::string&, const std::string&) { runtime::MkDir(d); }, kTrue,
       kFalse},
      {"file written",
       [](const std::string&, const std::string& f, const std::string& s) { runtime::FileCopy(s, f); }, kTrue, kTrue},
      {"file removed", [](const std::string&, const std::string& f, const std::string&) { runtime::Kill(f); }, kTrue,
       kFalse},
      {"folder removed", [](const std::string& d, const std::string&, const std::string&) { runtime::RmDir(d); },
       kFalse, kFalse},
      {"folder made again", [](const std::string& d, const std::string&, const std::string&) { runtime::MkDir(d); },
       kTrue, kFalse},
  };
  LclPageFs scope;
  for (const Step& step : steps) {
    step.change(host_, file, source);
    // Asked twice: the second answer comes from what the scope kept.
    for (int twice = 0; twice < 2; ++twice) {
      std::string msg;
      VbBool exists = kFalse;
      ASSERT_EQ(LCL_CheckDirName(host_, msg, exists), kTrue) << step.name << " " << msg;
      EXPECT_EQ(exists, step.folder_exists) << step.name;
      const VbBool ok = LCL_CheckFileName(file, msg, exists);
      // A name in a missing folder is refused.
      EXPECT_EQ(ok, step.folder_exists) << step.name << " " << msg;
      if (ok) EXPECT_EQ(exists, step.file_exists) << step.name;
    }
  }
}

// A scope that spans many names settles the folder they must lie inside once:
// the answer follows the folder asked about from one name to the next, and a
// folder changed and announced (LCL_PageFsForget) is settled again.
TEST_F(LclPageFsTest, TheFolderANameMustLieInsideIsTheOneAskedAbout) {
  prefix_.WriteFile(host_ + "a.htm", "a");
  const std::string other = "C:\\Velto Data\\other\\";
  prefix_.WriteFile(other + "b.htm", "b");
  const std::string alias = "C:\\Velto Data\\alias\\";
  const std::string alias_native = Native("C:\\Velto Data\\alias");
  fs::create_symlink(Native(pages_), alias_native);
  LclPageFs scope;
  struct Case {
    std::string path, folder;
    bool inside;
  } cases[] = {
      {host_ + "a.htm", pages_, true}, {host_ + "a.htm", other, false}, {other + "b.htm", other, true},
      {other + "b.htm", pages_, false}, {host_ + "a.htm", pages_, true}, {host_ + "a.htm", alias, true},
  };
  for (const Case& c : cases) EXPECT_EQ(LCL_IsInsideFolder(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
  // The alias now leads elsewhere: once that is announced, the pages folder
  // no longer lies below it.
  fs::remove(alias_native);
  fs::create_symlink(Native(other), alias_native);
  LCL_PageFsForget(alias);
  EXPECT_FALSE(LCL_IsInsideFolder(host_ + "a.htm", alias));
  EXPECT_TRUE(LCL_IsInsideFolder(other + "b.htm", alias));
}

// A page file replaced whole (its staged copy exchanged with it) is still
// there for the rest of the page and for the pages after it.
TEST_F(LclPageFsTest, APageReplacedWholeIsStillThere) {
  const std::string file = host_ + "a.htm";
  prefix_.WriteFile(file, "old");
  std::string msg;
  for (int page = 0; page < 2; ++page) {
    LclPageFs scope;
    VbBool exists = kFalse;
    ASSERT_EQ(LCL_CheckFileName(file, msg, exists), kTrue) << msg;
    EXPECT_EQ(exists, kTrue) << "before the page, page " << page;
    LclOutput out(file);
    out.Text() = "<html>" + std::to_string(page) + "</html>";
    ASSERT_TRUE(out.Commit(msg)) << msg;
    exists = kFalse;
    ASSERT_EQ(LCL_CheckFileName(file, msg, exists), kTrue) << msg;
    EXPECT_EQ(exists, kTrue) << "after the replace, page " << page;
  }
  EXPECT_EQ(prefix_.ReadFile(file), "<html>1</html>");
}

// What the localiser itself makes during a page is seen later in the same
// page: a host folder made for a name, a page file written.
TEST_F(LclPageFsTest, WhatThePageMakesIsSeenInTheSamePage) {
  LclPageFs page;
  const std::string folder = pages_ + "new.example\\";
  VbBool exists = kTrue;
  std::string msg;
  ASSERT_EQ(LCL_CheckDirName(folder, msg, exists), kTrue);
  EXPECT_EQ(exists, kFalse);
  EXPECT_EQ(Local("http://new.example/a.htm"), folder + "a.htm");
  ASSERT_EQ(LCL_CheckDirName(folder, msg, exists), kTrue);
  EXPECT_EQ(exists, kTrue);
  EXPECT_EQ(LCL_CheckFileName(folder + "a.htm", msg, exists), kTrue);
  EXPECT_EQ(exists, kFalse);
  LclOutput out(folder + "a.htm");
  out.Text() = "<html></html>";
  ASSERT_TRUE(out.Commit(msg)) << msg;
  EXPECT_EQ(prefix_.ReadFile(folder + "a.htm"), "<html></html>");
  EXPECT_EQ(LCL_CheckFileName(folder + "a.htm", msg, exists), kTrue);
  EXPECT_EQ(exists, kTrue);
  // A page written into a folder not made yet makes it.
  LclOutput deep(pages_ + "deep.example\\b.htm");
  deep.Text() = "b";
  ASSERT_TRUE(deep.Commit(msg)) << msg;
  EXPECT_EQ(prefix_.ReadFile(pages_ + "deep.example\\b.htm"), "b");
}

}  // namespace
}  // namespace velto::testing
