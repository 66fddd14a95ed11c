/*
 * Checks the request files written next to saved pages, and the counters and lists that a set
 * keeps about them. A number is drawn from the set's section in sets_, REQ_WriteFile turns a page
 * path into an .INI file with one numbered section per link, and the path of that file is added to
 * the set's SrcPAFNs4Hoardix list. Later calls append links to such a file or drop them, using the
 * AbsURLs and MaxNo keys of its [Main] section. Failures are looked for in errors_, since the
 * functions report problems there instead of throwing. The last test covers the choice of the set
 * to save into.
 */
#include "pages/req_files.h"

#include <gtest/gtest.h>

#include "common/ini/ini.h"
#include "platform/profile.h"
#include "tests/pages/fake_set_win.h"
#include "tests/pages/pages_test_support.h"

namespace velto::testing {
namespace {

// Each test starts with an existing ~saved folder and with win_, whose section is "2", as the
// current set window.
class ReqFilesTest : public PagesTest {
 protected:
  void SetUp() override {
    // The base goes first because prefix_, used on the next line, belongs to it.
    PagesTest::SetUp();
    prefix_.MakeDir(saved_);
    // The global state holds a plain pointer to a member of the fixture, so it is valid only while
    // this test object lives.
    SET_State().CurrentSetWin = &win_;
  }
  // The arguments run EN, EP, EM, while the file lists EM, EN, EP: Flags(false, true, true) is
  // written as EM=True, EN=False, EP=True.
  ShowFlags Flags(bool en, bool ep, bool em) {
    ShowFlags f;
    f.EN = ToVbBool(en);
    f.EP = ToVbBool(ep);
    f.EM = ToVbBool(em);
    return f;
  }
  // The trailing backslash lets the tests append a bare file name.
  const std::string saved_ = "C:\\Velto Data\\pages\\~saved\\";
  FakeSetWin win_{"2"};
};

TEST_F(ReqFilesTest, RequestNumbersGrowPerSetFromOne) {
  std::string section;
  std::int32_t no = 0;
  // Both arguments are outputs: the section is taken from the current set window, and a set
  // without a stored MaxReqNo starts at 1.
  REQ_NextNo(section, no);
  EXPECT_EQ(section, "2");
  EXPECT_EQ(no, 1);
  REQ_NextNo(section, no);
  EXPECT_EQ(no, 2);
  // MaxReqNo holds the last number handed out, not the next free one, so it is 2 after two calls.
  EXPECT_EQ(Get("2", "MaxReqNo", sets_), "2");
  // Without a current set window the failure is reported, not thrown.
  SET_State().CurrentSetWin = nullptr;
  REQ_NextNo(section, no);
  ASSERT_EQ(errors_.size(), 1u);
  // rfind with position 0 is a prefix test: the error number and function name are fixed, the rest
  // of the message is free.
  EXPECT_EQ(errors_[0].rfind("91@REQ_NextNo", 0), 0u);
}

// The request files of the three kinds of request, byte for byte.
TEST_F(ReqFilesTest, GoldenRequestFiles) {
  // The three lists run in parallel, one entry per link, and an override that is not given becomes
  // an empty first field of OverrdPAFN, followed by min and kind. Link sections start at 2, so
  // three links take 2, 3 and 4 and leave MaxNo=4. Line breaks and tabs are removed from link
  // texts without a space in their place: "One\r\nline" becomes "Oneline".
  struct Case {
    const char* what;
    std::string page, title, url, frame;
    L_ListS urls, texts, overrides;
    ShowFlags flags;
    std::int32_t min;
    std::string kind, want;
  } cases[] = {
      {"grab of links", saved_ + "page17.htm", "News", "http://a.com/", "http://a.com/f.htm",
       List({"http://a.com/1.htm", "http://a.com/2.htm#top", "http://b.org/x?q=1"}),
       List({"One\r\nline", "Two\tparts", ""}), List({}), Flags(false, true, true), 0, "",
       "[Main]\r\nReqSeqNo=7\r\nlocationurl=http://a.com/\r\n"
       "SelFromFramDoc.location.href=http://a.com/f.htm\r\nlocationname=News\r\nEM=True\r\nEN=False\r\n"
       "EP=True\r\nAbsURLs=2|3|4\r\nMaxNo=4\r\n"
       "[2]\r\nAbsURLs=http://a.com/1.htm\r\nLnkTxts=Oneline\r\nOverrdPAFN=|0|\r\n"
       "[3]\r\nAbsURLs=http://a.com/2.htm#top\r\nLnkTxts=Twoparts\r\nOverrdPAFN=|0|\r\n"
       "[4]\r\nAbsURLs=http://b.org/x?q=1\r\nLnkTxts=\r\nOverrdPAFN=|0|\r\n"},
      {"entered URL", saved_ + "url1.htm", "", "", "", List({"http://c.net/"}), List({"http://c.net/"}),
       List({}), Flags(true, false, false), 0, "",
       "[Main]\r\nReqSeqNo=7\r\nlocationurl=\r\nSelFromFramDoc.location.href=\r\nlocationname=\r\n"
       "EM=False\r\nEN=True\r\nEP=False\r\nAbsURLs=2\r\nMaxNo=2\r\n"
       "[2]\r\nAbsURLs=http://c.net/\r\nLnkTxts=http://c.net/\r\nOverrdPAFN=|0|\r\n"},
      {"saved page", saved_ + "Saved Page.htm", "My page", "http://d.com/p", "http://d.com/p",
       List({"http://d.com/p"}), List({"My page"}), List({saved_ + "Saved Page.htm"}),
       Flags(false, false, true), 0, "",
       "[Main]\r\nReqSeqNo=7\r\nlocationurl=http://d.com/p\r\nSelFromFramDoc.location.href=http://d.com/p\r\n"
       "locationname=My page\r\nEM=True\r\nEN=False\r\nEP=False\r\nAbsURLs=2\r\nMaxNo=2\r\n"
       "[2]\r\nAbsURLs=http://d.com/p\r\nLnkTxts=My page\r\n"
       "OverrdPAFN=C:\\Velto Data\\pages\\~saved\\Saved Page.htm|0|\r\n"},
      {"image request", saved_ + "img.htm", "", "http://e.com/", "", List({"http://e.com/i.png"}),
       List({"Pic"}), List({}), Flags(false, false, true), 10240, "GrabIMG",
       "[Main]\r\nReqSeqNo=7\r\nlocationurl=http://e.com/\r\nSelFromFramDoc.location.href=\r\nlocationname=\r\n"
       "EM=True\r\nEN=False\r\nEP=False\r\nAbsURLs=2\r\nMaxNo=2\r\n"
       "[2]\r\nAbsURLs=http://e.com/i.png\r\nLnkTxts=Pic\r\nOverrdPAFN=|10240|GrabIMG\r\n"},
  };
  // Collects the expected set list while the cases run; all of them write to set "2", so the order
  // of the cases matters.
  std::string listed;
  for (auto& c : cases) {
    std::string file;
    REQ_WriteFile(c.page, "2", 7, c.title, c.url, c.frame, file, c.urls, c.texts, c.overrides, c.flags,
                  c.min, c.kind);
    // Only the text after the last dot is replaced, so "Saved Page.htm" gives "Saved Page.INI".
    EXPECT_EQ(file, c.page.substr(0, c.page.rfind('.')) + ".INI") << c.what;
    EXPECT_EQ(Raw(file), c.want) << c.what;
    listed += (listed.empty() ? "" : "|") + file;
  }
  EXPECT_EQ(Get("2", "SrcPAFNs4Hoardix", sets_), listed);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(ReqFilesTest, TakenNameIsSteppedAndTheSetListsEachFileOnce) {
  // Occupies the name that p.htm would normally lead to.
  prefix_.WriteFile(saved_ + "p.INI", "taken");
  std::string first, second;
  REQ_WriteFile(saved_ + "p.htm", "2", 1, "", "", "", first, List({"http://a/"}), List({""}), List({}),
                ShowFlags(), 0, "");
  // The substitute name is left open; it only has to differ, stay in the same folder and spare the
  // existing file.
  EXPECT_NE(first, saved_ + "p.INI");
  EXPECT_EQ(first.rfind(saved_, 0), 0u);
  EXPECT_EQ(Raw(saved_ + "p.INI"), "taken");
  // A path the set lists already, in other letters, is not listed twice.
  const std::string listed = "C:\\X\\a.INI|C:\\VELTO DATA\\PAGES\\~SAVED\\Q.INI";
  // The stored entry is upper case, while the call below produces "q.INI" in the folder's usual
  // letters.
  INI_PutV("3", "SrcPAFNs4Hoardix", listed, sets_);
  REQ_WriteFile(saved_ + "q.htm", "3", 1, "", "", "", second, List({}), List({}), List({}), ShowFlags(), 0, "");
  EXPECT_EQ(second, saved_ + "q.INI");
  // The list keeps its old spelling as well as its length.
  EXPECT_EQ(Get("3", "SrcPAFNs4Hoardix", sets_), listed);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(ReqFilesTest, NoFreeNameWritesNothing) {
  // A folder that does not exist: nothing is written, the set is unchanged.
  std::string file = "unchanged";
  // The output argument keeps the caller's value on failure, so it can't serve as a sign of
  // success.
  REQ_WriteFile("C:\\nowhere\\p.htm", "2", 1, "", "", "", file, List({"http://a/"}), List({""}), List({}),
                ShowFlags(), 0, "");
  EXPECT_EQ(file, "unchanged");
  EXPECT_EQ(Get("2", "SrcPAFNs4Hoardix", sets_), "");
  EXPECT_FALSE(errors_.empty());
  // A name that cannot be a file name: error 8201.
  errors_.clear();
  // "|" is not allowed in Windows file names, and it is also the separator of the set's file list.
  REQ_WriteFile(saved_ + "a|b.htm", "2", 1, "", "", "", file, List({}), List({}), List({}), ShowFlags(), 0, "");
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0].rfind("8201@REQ_WriteFile", 0), 0u);
  EXPECT_EQ(Get("2", "SrcPAFNs4Hoardix", sets_), "");
}

TEST_F(ReqFilesTest, MoreLinksFollowMaxNoAndDroppingKeepsTheRest) {
  std::string file;
  REQ_WriteFile(saved_ + "g.htm", "2", 1, "", "", "", file, List({"http://a/1", "http://a/2"}),
                List({"1", "2"}), List({}), ShowFlags(), 0, "");
  // MaxNo is 3 after the first two links, and the added link goes to section 5, leaving 4 unused.
  // The 5 passed here is the minimum, which ends up as the second field of OverrdPAFN and does not
  // choose the section.
  REQ_WriteLinks(file, List({"http://a/3"}), List({}), List({"C:\\o.htm"}), 5, "GrabIMG");
  EXPECT_EQ(Get("Main", "AbsURLs", file), "2|3|5");
  EXPECT_EQ(Get("Main", "MaxNo", file), "5");
  EXPECT_EQ(Get("5", "OverrdPAFN", file), "C:\\o.htm|5|GrabIMG");
  EXPECT_EQ(Get("5", "LnkTxts", file), "");

  // Dropping takes the number out of AbsURLs without renumbering, so link 5 keeps its section.
  REQ_DropLinkNo(file, "3");
  EXPECT_EQ(Get("Main", "AbsURLs", file), "2|5");
  // A number that is not listed leaves the file untouched (no write).
  const std::string before = Raw(file);
  // With g.INI marked unwritable, the empty errors_ at the end also speaks against an attempted
  // write.
  platform::ProfileTesting().unwritable_name = "g.INI";
  REQ_DropLinkNo(file, "4");
  // "2|5" is the whole list as text but no single entry, so entries have to be compared one by
  // one.
  REQ_DropLinkNo(file, "2|5");
  EXPECT_EQ(Raw(file), before);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(ReqFilesTest, SaveSetFallsBackToTheCurrentSetForTheRun) {
  FakeSetWin other("5");
  // The lambda refers to the local window other, so it may be called only while this test runs.
  SET_Services().LoadedSetWins = [&] { return std::vector<SetWin*>{&win_, &other}; };
  SET_State().SaveSetSecName = "5";
  SetWin* win = nullptr;
  EXPECT_EQ(SET_SaveSetSecName(win), "5");
  EXPECT_EQ(win, &other);
  // No loaded window has section "9", so the current window, section "2", takes its place.
  SET_State().SaveSetSecName = "9";
  EXPECT_EQ(SET_SaveSetSecName(win), "2");
  EXPECT_EQ(win, &win_);
  // The fallback replaces the remembered section in memory, while the INI file gets no
  // SetSecName_Save entry.
  EXPECT_EQ(SET_State().SaveSetSecName, "2");
  EXPECT_EQ(Get("Main", "SetSecName_Save", sets_), "");
}

}  // namespace
}  // namespace velto::testing
