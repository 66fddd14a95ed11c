// Display options of cached pages: switching a localised page between its
// show options gives exactly the page the localiser writes for those options;
// only Velto's markers and block lines change, never page text holding the
// same words; a hidden script holding "-->" stays inside its comment; the
// frame walk collects frames of frames once and ignores (and logs) block
// entries outside the cache folders.
#include "pages/pg_showcopy.h"

#include "channel/lcl_block.h"
#include "channel/lcl_localise.h"
#include "channel/lcl_rewrite.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/text/url.h"
#include "pages/pg_check.h"
#include "pages/pg_linkinfo.h"
#include "pages/pg_markers.h"
#include "pages/pg_show.h"
#include "testing/ie_access_fake.h"
#include "tests/pages/pages_test_support.h"
#include "tests/support/html_comment.h"

namespace velto::testing {
namespace {

ShowFlags Flags(bool em, bool ep, bool en) {
  ShowFlags f;
  f.EM = em ? kTrue : kFalse;
  f.EP = ep ? kTrue : kFalse;
  f.EN = en ? kTrue : kFalse;
  f.FetchImages = f.EM;
  f.FetchScripts = f.EP;
  f.FetchOther = kTrue;
  return f;
}

// A page holding every group, a script that ends comments, and page text
// that holds the marker words and block keys.
const std::string kPage =
    "<html><head><script>a=\"-->\";b=\"--!>\";s=\"<!-- NoScripts1 NoScripts2 -->\";alert(1)</script>"
    "</head><body><p>EM=False EP=True EN=False <!-- NoScripts3 note --></p>"
    "<img src=pic.gif><img src=two.gif>"
    "<object data=x.swf><p>fallback --> text</p></object>"
    "<a title=\"&lt;!-- NoImages1\" href=x.htm>x</a></body></html>";

class PgShowCopyTest : public PagesTest {
 protected:
  std::string Localise(const ShowFlags& flags) {
    prefix_.WriteFile(page_, kPage);
    LclHtmlLists lists;
    std::string marks;
    LclAnalyseResult analysed;
    LCL_AnalysePage({.Path = page_, .URL = url_, .Flags = flags, .CacheFolder = "gPAFN_DirPages"}, marks, lists,
                    analysed);
    return Raw(page_);
  }
  void Show(const ShowFlags& flags, bool link_info = false) {
    std::int32_t page = -1;
    PG_MakeShowCopy(page_, flags, page, "gPAFN_DirPages", link_info);
  }
  // A file with an information block listing frames.
  void FramePage(const std::string& path, const std::string& frames) {
    prefix_.WriteFile(path, "<html>\r\n<!--ORL\r\nIs.Localised=True\r\n" + frames + "ORL-->\r\n<p>x</p>");
  }

  const std::string page_ = pages_ + "h\\dir~9page.htm";
  const std::string url_ = "http://h/dir/page.htm";
};

TEST_F(PgShowCopyTest, SwitchingGivesThePageTheLocaliserWritesForTheNewOptions) {
  const ShowFlags combos[] = {Flags(false, false, false), Flags(true, true, true), Flags(true, false, true),
                              Flags(false, true, false)};
  for (const auto& from : combos) {
    for (const auto& to : combos) {
      const std::string want = Localise(to);
      Localise(from);
      Show(to);
      SCOPED_TRACE(std::to_string(from.EM) + std::to_string(from.EP) + std::to_string(from.EN) + " -> " +
                   std::to_string(to.EM) + std::to_string(to.EP) + std::to_string(to.EN));
      EXPECT_EQ(Raw(page_), want);
    }
  }
}

TEST_F(PgShowCopyTest, HiddenScriptsStayInsideTheirCommentAfterSwitching) {
  Localise(Flags(true, true, true));
  Show(Flags(true, false, true));
  const std::string out = Raw(page_);
  for (const char* code : {"alert(1)", "b=\"--!>", "s=\""}) {
    const std::size_t at = out.find(code);
    ASSERT_NE(at, std::string::npos) << code;
    EXPECT_TRUE(InsideComment(out, at)) << code << "\n" << out;
  }
  EXPECT_NE(out.find(std::string(kLclNoScriptsMeta)), std::string::npos);
  // Back on: the script is the page's own again, byte for byte, and the
  // guard is gone.
  Show(Flags(true, true, true));
  EXPECT_NE(Raw(page_).find("<SCRIPT>a=\"-->\";b=\"--!>\";s=\"<!-- NoScripts1 NoScripts2 -->\";alert(1)</script>"),
            std::string::npos);
  EXPECT_EQ(Raw(page_).find(std::string(kLclNoScriptsMeta)), std::string::npos);
}

// The page splitter also ends a comment at "--", blanks, ">": a script
// holding such a text is hidden and shown again byte for byte.
TEST_F(PgShowCopyTest, ScriptsHoldingCommentEndsWithBlanksSwitchBothWays) {
  for (const std::string code : {"b=\"-- >\"", "b=\"--   >\";c=\"-->\"", "b=\"--- >\"", "b=\"-- -- >\""}) {
    SCOPED_TRACE(code);
    const std::string page = "<p>a</p><!-- NoScripts3 --><SCRIPT>" + code + ";alert(1)</SCRIPT><!-- NoScripts2 -->x";
    std::string text = page;
    ASSERT_EQ(PG_SwitchMarkers(text, kLclScriptMarkers, false), 1);
    EXPECT_TRUE(InsideComment(text, text.find("alert(1)"))) << text;
    EXPECT_EQ(PG_SwitchMarkers(text, kLclScriptMarkers, true), 1) << text;
    EXPECT_EQ(text, page);
  }
}

TEST_F(PgShowCopyTest, OnlyVeltosMarkersAndBlockLinesChange) {
  const std::string block = "<html>\r\n<!--ORL\r\nIs.Localised=True\r\nEM=False\r\nEP=False\r\nORL-->\r\n";
  const struct {
    const char* name;
    std::string body;  // page text after the block, never changed
  } cases[] = {
      {"block keys in page text", "<p>EM=False\r\nEP=False</p>\r\n"},
      {"marker words in a script", "<script>x=\"<!-- NoScripts1\";y=\"<!-- NoImages1 -->\"</script>"},
      {"marker words in an attribute", "<a title='<!-- NoScripts3 -->' href=a.htm>a</a>"},
      {"page comments naming markers", "<!-- NoScripts1 --><!-- NoScripts3 said --><!-- NoImages1<b>"},
      {"a block further down", "<p>\r\n<!--ORL\r\nEM=False\r\nORL-->"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = block + c.body;
    PgShowEdits edits;
    edits.Switches = {{kLclImageMarkers, true}, {kLclScriptMarkers, true}};
    edits.BlockValues = {{"EM", "True"}, {"EP", "True"}};
    EXPECT_TRUE(PG_ApplyShowEdits(text, edits));
    EXPECT_EQ(text, "<html>\r\n<!--ORL\r\nIs.Localised=True\r\nEM=True\r\nEP=True\r\nORL-->\r\n" + c.body);
  }
}

// A block key is written, found and read by one rule, whatever its letter
// case: a value that is set reads back as set.
TEST_F(PgShowCopyTest, ABlockValueThatIsSetReadsBack) {
  const struct {
    const char* block;
    int changed;
    const char* after;
  } cases[] = {
      {"<!--ORL\nEM=\nEm=", 2, "<!--ORL\nEM=True\nEm=True"},
      {"<!--ORL\r\nem=False\r\nORL-->\r\n", 1, "<!--ORL\r\nem=True\r\nORL-->\r\n"},
      {"<!--ORL\r\nEM=True\r\nORL-->\r\n", 0, "<!--ORL\r\nEM=True\r\nORL-->\r\n"},
      {"<!--ORL\r\nEMX=False\r\nORL-->\r\n", 0, "<!--ORL\r\nEMX=False\r\nORL-->\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.block);
    std::string text = c.block;
    EXPECT_EQ(PG_SetBlockValue(text, "EM", "True"), c.changed);
    EXPECT_EQ(text, c.after);
    std::vector<std::string> keys, values;
    LCL_ParseInfoBlock(text, keys, values, 0);
    if (c.changed > 0) EXPECT_EQ(LCL_InfoGet(keys, values, "EM"), "True");
  }
}

TEST_F(PgShowCopyTest, PagesThatAreNotLocalisedPagesStayAsTheyAre) {
  // A container page, and a file that is no page.
  const std::string container = "<html>\r\n" + LCL_ContainerBlock("http://h/x.pdf", pages_ + "h\\x.pdf") +
                                "\r\n<!-- NoImages1<IMG SRC=x>NoImages2 -->";
  prefix_.WriteFile(page_, container);
  Show(Flags(true, true, true));
  EXPECT_EQ(Raw(page_), container);
  const std::string pdf = pages_ + "h\\x.pdf";
  const std::string bytes = "%PDF <!--ORL\r\nEM=False\r\nORL--> <!-- NoImages1<x>NoImages2 -->";
  prefix_.WriteFile(pdf, bytes);
  std::int32_t page = -1;
  PG_MakeShowCopy(pdf, Flags(true, true, true), page, "gPAFN_DirPages", true);
  EXPECT_EQ(Raw(pdf), bytes);
}

TEST_F(PgShowCopyTest, LinkLabelsFollowShowLinkInfo) {
  bool show = false;
  PG_State().ShowLinkInfo = [&] { return show; };
  prefix_.WriteFile(page_, "<html><body><a href=x.htm>x</a></body></html>");
  std::string marks;
  LclHtmlLists lists;
  LclAnalyseResult analysed;
  ShowFlags f = Flags(true, true, true);
  f.EFK = kTrue;
  LCL_AnalysePage({.Path = page_, .URL = url_, .Flags = f, .CacheFolder = "gPAFN_DirPages"}, marks, lists, analysed);
  const std::string shown = Raw(page_);
  ASSERT_NE(shown.find("<!-- ,,1 -->"), std::string::npos) << shown;
  // Off: one comment around each label and EFK=False; on again: as before.
  bool completed = true;
  PG_ToggleLinkInfo(page_, completed);
  EXPECT_NE(Raw(page_).find("<!-- ,,1<SPAN"), std::string::npos) << Raw(page_);
  EXPECT_NE(Raw(page_).find("\r\nEFK=False\r\n"), std::string::npos);
  show = true;
  PG_ToggleLinkInfo(page_, completed);
  EXPECT_EQ(Raw(page_), shown);
}

TEST_F(PgShowCopyTest, FrameWalkTakesFramesOfFramesOnceAndIgnoresPathsOutsideTheCache) {
  const std::string top = pages_ + "h\\top.htm", f1 = pages_ + "h\\f1.htm", f2 = pages_ + "h\\f2.htm";
  const std::string outside = "C:\\Velto Data\\param\\Hoardix.htm";
  FramePage(top, "FRAME.SRC1=" + f1 + "|http://h/f1.htm\r\nFRAME.SRC2=" + outside +
                     "|http://h/x.htm\r\nFRAME.SRCMaxReqNo=2\r\n");
  // f1 holds an iframe and refers back to its frameset (written with "/").
  std::string back = top;
  for (char& ch : back) {
    if (ch == '\\') ch = '/';
  }
  FramePage(f1, "IFRAME.SRC1=" + f2 + "|http://h/f2.htm\r\nIFRAME.SRCMaxReqNo=1\r\nFRAME.SRC1=" + back +
                    "|http://h/top.htm\r\nFRAME.SRCMaxReqNo=1\r\n");
  FramePage(f2, "");
  // The outside file looks like a page that wants switching.
  const std::string bait = "<html>\r\n<!--ORL\r\nIs.Localised=True\r\nEM=False\r\nORL-->\r\n"
                           "<!-- NoImages1<IMG SRC=x>NoImages2 -->";
  prefix_.WriteFile(outside, bait);
  std::vector<std::string> files{top};
  PG_FramePageFiles(kPgFrameKinds, files, "gPAFN_DirPages");
  EXPECT_EQ(files, (std::vector<std::string>{top, f1, f2}));
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_[0].find("PG_FramePageFiles"), std::string::npos);
  EXPECT_NE(errors_[0].find(outside), std::string::npos);
  // Showing the frameset switches none of the outside file.
  PG_PrepShowCopies(top, Flags(true, true, true), -1, "gPAFN_DirPages", true, false);
  EXPECT_EQ(Raw(outside), bait);
}

TEST_F(PgShowCopyTest, ShowingACachedPageAppliesTheMainSettingsWhenAsked) {
  web::FakeIeAccess fake;
  web::IE_SetAccess(&fake);
  const std::string ini = PAFN_State().gPAFN_MainIni;
  for (const char* key : {"EM", "EP", "EN"}) INI_PutV("Main", key, true, ini);
  // EY off: the page stays; on: it is switched before it is shown.
  Localise(Flags(false, false, false));
  const std::string hidden = Raw(page_);
  INI_PutV("Main", "EY", false, ini);
  EXPECT_TRUE(PG_ShowCached(page_, H_PathToFileURL(page_), false, -1));
  EXPECT_EQ(Raw(page_), hidden);
  INI_PutV("Main", "EY", true, ini);
  EXPECT_TRUE(PG_ShowCached(page_, H_PathToFileURL(page_), false, -1));
  EXPECT_EQ(Raw(page_), Localise(Flags(true, true, true)));
  web::IE_SetAccess(nullptr);
}

TEST_F(PgShowCopyTest, TheSourcePageOfALinkIsPreparedAndShown) {
  web::FakeIeAccess fake;
  web::IE_SetAccess(&fake);
  const std::string ini = PAFN_State().gPAFN_MainIni;
  for (const char* key : {"EM", "EP", "EN", "EY"}) INI_PutV("Main", key, true, ini);
  Localise(Flags(false, false, false));
  const std::string req = param_ + "r0.ini";
  prefix_.WriteFile(req, "[Main]\r\nPafn=" + page_ + "\r\n");
  auto& list = UAU_Table().ReqFileList;
  list.ReDim(0, 0);
  list(0) = req + "|True|True|True|False|True";
  web::BrowserRef browser;
  EXPECT_TRUE(LST_ShowLinkSource("#1|1|0;1", false, browser));
  EXPECT_EQ(Raw(page_), Localise(Flags(true, true, true)));
  bool navigated = false;
  for (const auto& call : fake.calls) navigated |= call.find("Navigate " + H_PathToFileURL(page_)) != std::string::npos;
  EXPECT_TRUE(navigated);
  // An item whose request file names no page shows nothing.
  prefix_.WriteFile(req, "[Main]\r\n");
  EXPECT_FALSE(LST_ShowLinkSource("#1|1|0;1", false, browser));
  web::IE_SetAccess(nullptr);
}

}  // namespace
}  // namespace velto::testing
