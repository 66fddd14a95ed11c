/*
 * Checks how sets and pages are taken over from a second installation. The fixture builds one
 * under C:\Other whose own settings still name E:\Other\pages, so the tests pass a
 * "recorded|actual" folder pair that turns recorded paths into ones that can be read. The copying
 * tests follow a set from the other HoardSets.ini to local request files, a new section and, where
 * the current window is empty, that window. The last test covers single page files fetched when
 * the local one is missing. The other-drive state is global, so each fixture test starts and ends
 * with a reset.
 */
#include "sets/saved/set_otherdrive.h"

#include <gtest/gtest.h>

#include "channel/lcl_names.h"
#include "pages/pg_check.h"
#include "tests/pages/fake_set_win.h"
#include "tests/pages/pages_test_support.h"
#include "tests/pages/stand_in_checks.h"

namespace velto::testing {
namespace {

// A request file below the given folder keeps its path from there on, matched without regard to
// case; one from elsewhere keeps only its file name, under import\. The folder must match at the
// start and as a whole name, so pagesX and D:\E:\Other\pages both go to import\. Steps of ".." are
// dropped rather than followed, characters such as | and : become -, and a path with no file name
// left becomes request.INI.
TEST(OtherDrivePathTest, OnlyALeadingPagesFolderIsMappedAndCopiesStayInside) {
  const std::string local = "C:\\Velto Data\\pages\\";
  struct Case {
    const char* req;
    const char* want;
  } cases[] = {
      {"E:\\Other\\pages\\a.com\\r.INI", "a.com\\r.INI"},
      {"e:\\other\\PAGES\\~saved\\r.ini", "~saved\\r.ini"},
      {"E:\\Other\\pagesX\\r.INI", "import\\r.INI"},
      {"D:\\Saves\\~data\\r.INI", "import\\r.INI"},
      {"D:\\E:\\Other\\pages\\r.INI", "import\\r.INI"},
      {"E:\\Other\\pages\\..\\..\\Windows\\r.INI", "Windows\\r.INI"},
      {"E:\\Other\\pages\\a|b\\c:d.INI", "a-b\\c-d.INI"},
      {"..\\..\\r.INI", "import\\r.INI"},
      {"E:\\Other\\pages\\..", "import\\request.INI"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SET_MapOtherReqFile(c.req, "E:\\Other\\pages", local), local + c.want) << c.req;
  }
}

class OtherDriveTest : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    SET_OtherDriveState().reset();
    // DirPages names drive E: while the files written below are on C:, so a recorded path is of
    // use only after mapping.
    prefix_.WriteFile(other_ + "param\\Hoardix.ini", "[Main]\r\nDirPages=E:\\Other\\pages\\\r\n");
    // The three request files stand for three cases: r1 lies inside the recorded pages folder, r2
    // outside it, and gone.INI is listed but not written.
    prefix_.WriteFile(other_ + "param\\HoardSets.ini",
                      "[Main]\r\nSetsLdd=3\r\n[3]\r\nSrcPAFNs4Hoardix=E:\\Other\\pages\\~saved\\r1.INI|"
                      "C:\\Other\\elsewhere\\r2.INI|E:\\Other\\pages\\gone.INI\r\n"
                      "MaxReqNo=9\r\nDisplayInx=1|2|3|4|5\r\nCDSSelInx=2\r\nDirNm=C:\\Mine\\\r\n");
    prefix_.WriteFile(other_ + "pages\\~saved\\r1.INI",
                      "[Main]\r\nlocationurl=http://a.com/p.htm\r\nUseCacheDir=E:\\Other\\pages\\x\\\r\n"
                      "AbsURLs=2\r\n[2]\r\nAbsURLs=http://a.com/q.htm\r\nLnkTxts=Q\r\n");
    prefix_.WriteFile(other_ + "elsewhere\\r2.INI", "[Main]\r\nAbsURLs=\r\n");
    // The page as the other installation keeps it.
    const std::string page = Local("http://a.com/p.htm");
    // Cutting off the local pages folder leaves the relative path, so the page has the same place
    // below both pages folders.
    prefix_.WriteFile(other_ + "pages\\" + page.substr(pages_.size()), "the page");
    prefix_.WriteFile(settings_, "[Options]\r\nSvPgCtls=c1\r\nc1=Dir|DirNm\r\n");
    SET_OtherDriveState().ScreensIni = settings_;
    platform::ProfileClearCache();
  }
  void TearDown() override {
    // A test may leave a callback here that refers to its local variables, so the state must not
    // outlive the test.
    SET_OtherDriveState().reset();
    PagesTest::TearDown();
  }
  const std::string other_ = "C:\\Other\\";
  const std::string settings_ = "C:\\Velto Data\\param\\screens.ini";
};

TEST_F(OtherDriveTest, FolderWithoutInstallationDataIsRefused) {
  std::string sets, pages, mapping, msg;
  prefix_.MakeDir("C:\\Empty");
  EXPECT_FALSE(SET_OtherInstallPaths("C:\\Empty", "", sets, pages, mapping, msg));
  EXPECT_EQ(msg, "The folder entered does not have Velto installation data.");
  EXPECT_FALSE(SET_OtherInstallPaths("C:\\Missing\\", "", sets, pages, mapping, msg));
  EXPECT_FALSE(msg.empty());
  // Parm1 unset: the folder the other installation recorded; set: Parm2.
  ASSERT_TRUE(SET_OtherInstallPaths("C:\\Other", "", sets, pages, mapping, msg));
  EXPECT_EQ(sets, other_ + "param\\HoardSets.ini");
  EXPECT_EQ(pages, "E:\\Other\\pages\\");
  // A folder passed as the second argument replaces the recorded one as the place to read pages
  // from, and the mapping then joins the two as "recorded|replacement".
  ASSERT_TRUE(SET_OtherInstallPaths("C:\\Other", SET_OtherDriveVcache(other_), sets, pages, mapping, msg));
  EXPECT_EQ(pages, "C:\\Vcache\\");
  EXPECT_EQ(mapping, "E:\\Other\\pages\\|C:\\Vcache\\");
  EXPECT_EQ(SET_OtherDriveVcache("C:\\Missing\\"), "");
}

TEST_F(OtherDriveTest, CopiedSetGetsLocalRequestFilesAndItsSettings) {
  // With MaxSetNo at 4 the copied set must get section 5, although it was section 3 in the other
  // file.
  prefix_.WriteFile(sets_, "[Main]\r\nMaxSetNo=4\r\n");
  platform::ProfileClearCache();
  std::string section;
  SET_CopyOtherSet(other_ + "pages\\", "E:\\Other\\pages\\|" + other_ + "pages\\", other_ + "param\\HoardSets.ini",
                   "3", section);
  EXPECT_EQ(section, "5");
  const std::string r1 = pages_ + "~saved\\r1.INI";
  const std::string r2 = pages_ + "import\\r2.INI";
  // Each copy put first; the missing file left out.
  EXPECT_EQ(Get("5", "SrcPAFNs4Hoardix", sets_), r2 + "|" + r1);
  EXPECT_EQ(Get("5", "MaxReqNo", sets_), "9");
  EXPECT_EQ(Get("5", "DisplayInx", sets_), "1|2|3|4|5");
  EXPECT_EQ(Get("5", "CDSSelInx", sets_), "2");
  EXPECT_EQ(Get("5", "DirNm", sets_), "C:\\Mine\\");
  const std::string page = Local("http://a.com/p.htm");
  // The page is copied along with its request file, and Pafn names the local copy. UseCacheDir
  // pointed into the other installation, so the copy must not keep it.
  EXPECT_EQ(Get("Main", "Pafn", r1), page);
  EXPECT_EQ(Raw(page), "the page");
  EXPECT_EQ(Get("Main", "UseCacheDir", r1), "");
  EXPECT_EQ(Get("2", "LnkTxts", r1), "Q");
  EXPECT_TRUE(errors_.empty()) << errors_.front();
}

// An empty current window takes the first copied set, and its section
// keeps the pages for the next start.
TEST_F(OtherDriveTest, EmptyCurrentWindowKeepsTheCopiedPages) {
  prefix_.WriteFile(sets_, "[Main]\r\nMaxSetNo=1\r\nSetsLdd=1\r\n[1]\r\nSrcPAFNs4Hoardix=C:\\own.INI\r\nMaxReqNo=2\r\n");
  platform::ProfileClearCache();
  FakeSetWin win("1");
  SET_State().CurrentSetWin = &win;
  StandInChecks checks;
  // Enters the URL in the page table as missing from the cache. The key has to be appended first,
  // because UAU_AddPage needs the page number and the added flag that this gives.
  checks.check = [](std::string&, const PageCheckRequest& req, std::string&, PageCheckResult& res) {
    std::string scheme;
    VbBool flag = kFalse;
    res.page_file =
        LCL_LocalFileForURL(req.url, scheme, flag, res.norm_url, res.fragment, req.cache_folder, kFalse, kFalse);
    bool added = false;
    res.page = UAU_AppendKey("", res.norm_url, added);
    UAU_AddPage(res.page_file, req.kind, req.request_time, req.parent, res.page, added);
    res.is_local = kFalse;
    res.present = kFalse;
    return true;
  };
  checks.colour = [](bool, bool, const std::string&, std::string&) -> std::int16_t {
    return kClrBlue;
  };
  std::vector<std::string> opened;
  std::string map_while_loading;
  // Records the folder map at the moment a window is opened, since it is cleared again before
  // SET_CopyOtherSets returns.
  SET_OtherDriveState().OpenSetWindow = [&](const std::string& s) {
    opened.push_back(s);
    if (PG_State().AltCacheLookup) map_while_loading = PG_State().OtherDriveMap;
  };
  // The same set is asked for twice: the first copy goes into the empty window of section 1, the
  // second opens a window of its own as section 3. Section 2 ends up without a request file list.
  ASSERT_TRUE(SET_CopyOtherSets(other_ + "pages\\", other_ + "param\\HoardSets.ini",
                                "E:\\Other\\pages\\|" + other_ + "pages\\", {"3", "3"}));
  checks.UseEngine();
  // Slot 0 of a window list holds no item, so a size of 2 means one link, the one in r1; r2 has
  // none.
  EXPECT_EQ(win.list(kClrBlue).size(), 2u);
  // The entry the section already had stays in front and the copies follow it, while MaxReqNo
  // rises from 2 to the copied set's 9.
  EXPECT_EQ(Get("1", "SrcPAFNs4Hoardix", sets_),
            "C:\\own.INI|" + pages_ + "import\\r2.INI|" + pages_ + "~saved\\r1.INI");
  EXPECT_EQ(Get("1", "MaxReqNo", sets_), "9");
  EXPECT_EQ(Get("2", "SrcPAFNs4Hoardix", sets_), "");
  EXPECT_EQ(opened, std::vector<std::string>{"3"});
  EXPECT_EQ(SET_OtherDriveState().OtherDriveMap, "");
  // The page check copied from the other pages folder while the sets loaded.
  EXPECT_EQ(map_while_loading, other_ + "pages\\|E:\\Other\\pages\\|" + other_ + "pages\\");
  EXPECT_EQ(PG_State().OtherDriveMap, "");
  EXPECT_FALSE(PG_State().AltCacheLookup);
}

// The page check's copy from the other pages folder: only a missing file
// inside the local pages folder, from inside the folder read from, once per
// URL.
TEST_F(OtherDriveTest, MissingFilesComeFromTheOtherPagesFolderOnce) {
  const std::string read_from = other_ + "pages\\";
  const std::string replace = "E:\\Other\\pages\\|" + read_from;
  const std::string img = Local("http://a.com/i.gif");
  prefix_.WriteFile(read_from + img.substr(pages_.size()), "GIF89a");
  prefix_.WriteFile(read_from + "kept.gif", "kept");
  prefix_.WriteFile(pages_ + "here.gif", "here");
  struct Case {
    const char* name;
    std::string url, local, override_file;
    bool found;
    std::string content;  // of the local file afterwards ("" none)
  } cases[] = {
      {"missing: copied", "http://a.com/i.gif", img, "", true, "GIF89a"},
      {"the same URL again", "http://a.com/i.gif", img, "", false, "GIF89a"},
      {"present: left alone", "http://h/", pages_ + "here.gif", "", false, "here"},
      {"override under the other pages folder", "http://k/", pages_ + "k.gif", "E:\\Other\\pages\\kept.gif", true,
       "kept"},
      {"override climbing out", "http://u/", pages_ + "u.gif", "E:\\Other\\pages\\..\\param\\Hoardix.ini", false,
       ""},
      {"target outside the pages folder", "http://o/", "C:\\Velto Data\\param\\x.gif", "", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both flags start as the opposite of a result the table expects, so the call has to set found
    // for a copy and clear elsewhere in every row.
    bool found = false, elsewhere = true;
    std::string type;
    SET_OtherDriveLookup(c.url, c.local, read_from, replace, found, type, elsewhere, "gPAFN_DirPages", c.override_file);
    EXPECT_EQ(found, c.found);
    EXPECT_FALSE(elsewhere);
    EXPECT_EQ(prefix_.Exists(c.local) ? Raw(c.local) : "", c.content);
  }
}

}  // namespace
}  // namespace velto::testing
