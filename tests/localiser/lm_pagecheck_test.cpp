// The localiser's page check on files in a temporary prefix: the walk over a
// localised page's components (frames that contain each other, a refresh
// back to an ancestor), components named by file: URLs, a page moved in from
// another cache folder, replacement images, and components finished once
// that are never asked for again.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>

#include "channel/dcreq.h"
#include "channel/lcl_block.h"
#include "channel/lcl_pageinfo.h"
#include "channel/lcl_want.h"
#include "channel/queue.h"
#include "common/core/host_hooks.h"
#include "common/text/url.h"
#include "localiser/lm_pagecheck.h"
#include "localiser/lm_result.h"
#include "tests/channel/lcl_test_support.h"

namespace velto::testing {
namespace {

const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(32, 'x');

class LmPageCheckTest : public LclTest {
 protected:
  void SetUp() override {
    LclTest::SetUp();
    ResetHost();
    LM_InstallHooks();
    LCL_State().LoclResultQ = param_ + "DC_locl2velto.ini";
  }
  void TearDown() override {
    HostHooks() = SilentHostHooks();
    ResetHost();
    LclTest::TearDown();
  }
  // Records from here on go to a queue file of their own.
  void NewQueue() { LCL_State().LoclResultQ = param_ + "DC_locl2velto" + std::to_string(++queues_) + ".ini"; }
  int queues_ = 0;
  // A new process: no page known yet.
  static void ResetHost() {
    LM_State().reset();
    WU_State().reset();
    WU_State().UAU_FindKey = LM_FindKey;
    // The result being finished came from client C7 on channel 2.
    LM_State().current.ClientID = "C7";
    LM_State().channel = 2;
  }
  struct Check {
    std::int32_t page = -1;
    std::string marks;
    VbBool usable = kFalse;
    std::string local;
  };
  Check CheckPage(const std::string& url, const std::string& kind = "HTML",
                  const std::string& cache = "gPAFN_DirPages", double request_time = 0,
                  bool named_by_local_page = false) {
    Check c;
    std::string seen;
    PageCheckRequest req{url, kind, {}, request_time, -1, cache, "", false, named_by_local_page};
    req.opts.FetchImages = kTrue;
    PageCheckResult res;
    res.page = -1;
    LM_Check(seen, req, c.marks, res);
    c.page = res.page;
    c.usable = res.present;
    c.local = res.page_file;
    return c;
  }
  // The component records appended so far, by URL.
  std::map<std::string, DCReqRec> Records() {
    std::map<std::string, DCReqRec> out;
    QueueReader reader;
    const std::string& q = LCL_State().LoclResultQ;
    std::string maxno, section;
    const std::int32_t next = Q_NextNo(q, 2, maxno, section);
    for (std::int32_t n = 1; n < next; ++n) {
      const std::string text = INI_GetV(section, std::to_string(n), Q_SideFileName(n, 2, q, kQSideFileSize),
                                        INI_MissingMode::kEmpty);
      if (text.empty()) continue;
      const DCReqRec r = DC_TextToRec(text);
      out[r.URL] = r;
    }
    return out;
  }
  std::string Extra(std::int32_t page) {
    return LM_State().pages.at(static_cast<std::size_t>(page)).extra;
  }
};

TEST_F(LmPageCheckTest, WalkReportsFramesThatContainEachOtherButNotARefreshBack) {
  struct Case {
    const char* back;  // the tag by which b names a again
    bool reported;
  };
  const Case cases[] = {
      {"<frameset><frame src=\"a.htm\"></frameset>", true},
      {"<meta http-equiv=\"refresh\" content=\"5; url=a.htm\">", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.back);
    ResetHost();
    const std::string a = Local("http://h.test/a.htm"), b = Local("http://h.test/b.htm");
    prefix_.WriteFile(a, "<html><frameset><frame src=\"b.htm\"></frameset></html>");
    prefix_.WriteFile(b, std::string("<html><head>") + c.back + "</head></html>");
    // Both pages are localised once ...
    CheckPage("http://h.test/a.htm");
    ASSERT_NE(Raw(a).find(std::string(kLclBlockStart)), std::string::npos);
    ASSERT_NE(Raw(b).find(std::string(kLclBlockStart)), std::string::npos);
    // ... and a later run walks them from their blocks.
    ResetHost();
    const Check top = CheckPage("http://h.test/a.htm");
    const std::int32_t b_page = LM_FindKey("gPAFN_DirPages", Norm("http://h.test/b.htm"));
    ASSERT_GE(b_page, 0);
    EXPECT_EQ(Extra(b_page).find("6,") != std::string::npos, c.reported);
    EXPECT_EQ(top.usable, kTrue);
    EXPECT_EQ(WU_GetFlag(kWuLocalised, b_page), kTrue);
  }
}

TEST_F(LmPageCheckTest, WalkAsksOnceForEachMissingComponentOfALocalisedPage) {
  const std::string page = Local("http://h.test/p.htm");
  prefix_.WriteFile(page, "<html><img src=\"1.png\"><img src=\"2.png\"><img src=\"3.png\"><img src=\"1.png\"></html>");
  CheckPage("http://h.test/p.htm");
  ResetHost();
  NewQueue();
  const Check c = CheckPage("http://h.test/p.htm", "HTML", "gPAFN_DirPages", 45000.5);
  const auto records = Records();
  ASSERT_EQ(records.size(), 3U);
  for (const auto& [url, r] : records) {
    SCOPED_TRACE(url);
    EXPECT_EQ(r.State.FollowUp, kDCFollowComponent | kDCFollowRepost);
    EXPECT_EQ(r.State.CompKind, "IMG.SRC");
    EXPECT_EQ(r.State.ReqTime, 45000.5);
    EXPECT_EQ(r.State.ParentKey, LCL_PageKey("gPAFN_DirPages", Norm("http://h.test/p.htm")));
    EXPECT_EQ(r.ClientID, "C7");
  }
  EXPECT_EQ(c.usable, kTrue);
}

// A file outside the data folder is copied only for a page that is itself a
// file of this machine; a page from the web naming it gets the reason.
TEST_F(LmPageCheckTest, FileComponentIsCopiedFromARegularFileButNotTheParamFolder) {
  const std::string data = "C:\\Velto Data\\";
  prefix_.WriteFile(pages_ + "local\\pic.png", kPng);
  prefix_.WriteFile(data + "mine\\pic.png", kPng);
  prefix_.WriteFile("C:\\elsewhere\\pic.png", kPng);
  // Opening a pipe to copy it would wait for a writer that never comes.
  ASSERT_EQ(::mkfifo(prefix_.NativeExact(data + "mine\\pipe.png").c_str(), 0600), 0);
  // The param folder's queue files may hold proxy credentials.
  prefix_.WriteFile(data + "param\\DC_ReqURL.ini", kPng);
  struct Case {
    std::string url;
    bool copied;
    bool in_param = false;
    bool outside = false;  // outside the data folder
  };
  const Case cases[] = {
      {H_PathToFileURL(pages_ + "local\\pic.png"), true},
      {H_PathToFileURL(data + "mine\\pic.png"), true},
      {"file:///C:/Velto%20Data/pages/../mine/pic.png", true},
      {H_PathToFileURL(pages_ + "local\\gone.png"), false},
      {H_PathToFileURL("C:\\elsewhere\\pic.png"), true, false, true},
      {"file:///C:/Velto%20Data/../elsewhere/pic.png", true, false, true},
      {H_PathToFileURL(data + "mine\\pipe.png"), false},
      {H_PathToFileURL(data + "param\\DC_ReqURL.ini"), false, true},
      {"file:///C:/Velto%20Data/mine/../PARAM/DC_ReqURL.ini", false, true},
  };
  for (const bool by_local_page : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.url + (by_local_page ? " named by a local page" : " named by a web page"));
      ResetHost();
      NewQueue();
      const Check comp = CheckPage(c.url, "IMG.SRC", "gPAFN_DirPages", 0, by_local_page);
      ASSERT_GE(comp.page, 0);
      // A local file is never asked of the fetcher.
      for (const auto& [url, r] : Records()) EXPECT_FALSE(r.State.FollowUp & kDCFollowRepost) << url;
      const bool refused_outside = c.outside && !by_local_page;
      if (c.copied && !refused_outside) {
        EXPECT_EQ(comp.marks, "");
        EXPECT_EQ(Raw(comp.local), kPng);
      } else {
        EXPECT_EQ(comp.marks, std::string(kWuErrMark) + std::to_string(comp.page));
        EXPECT_NE(Extra(comp.page).find("5,"), std::string::npos);
        EXPECT_EQ(Extra(comp.page).find("2,File in the param folder not copied") != std::string::npos, c.in_param)
            << Extra(comp.page);
        EXPECT_EQ(Extra(comp.page).find("2,File outside the data folder not copied") != std::string::npos,
                  refused_outside)
            << Extra(comp.page);
        EXPECT_FALSE(Exists(comp.local) && Raw(comp.local) == kPng);
      }
    }
  }
  // A page of this machine, in the data folder or anywhere else, comes with
  // its image and style sheet, and the copy points at their copies. The
  // sheet's address carries a query, as generated pages add to defeat caches:
  // the file read is the one the path names.
  const std::string html = "<html><head><link rel=\"stylesheet\" href=\"s.css?v=2\"></head>"
                           "<body><img src=\"a.gif\"></body></html>";
  const std::string css = "body { color: #123456 }";
  for (const std::string& folder : {data + "mine\\", std::string("C:\\elsewhere\\")}) {
    SCOPED_TRACE(folder);
    ResetHost();
    NewQueue();
    prefix_.WriteFile(folder + "p.htm", html);
    prefix_.WriteFile(folder + "a.gif", kPng);
    prefix_.WriteFile(folder + "s.css", css);
    // The page is a link of a page of this machine, as when it is grabbed
    // from a page opened from the disk.
    const Check page = CheckPage(H_PathToFileURL(folder + "p.htm"), "HTML", "gPAFN_DirPages", 0, true);
    ASSERT_TRUE(Exists(page.local));
    EXPECT_EQ(page.marks, "") << Extra(page.page);
    const std::string pic = Local(H_PathToFileURL(folder + "a.gif"));
    const std::string sheet = Local(H_PathToFileURL(folder + "s.css") + "?v=2");
    EXPECT_NE(Raw(page.local).find(H_PathToFileURL(pic)), std::string::npos) << Raw(page.local);
    EXPECT_NE(Raw(page.local).find(H_PathToFileURL(sheet)), std::string::npos) << Raw(page.local);
    EXPECT_EQ(Raw(pic), kPng);
    ASSERT_TRUE(Exists(sheet));
    EXPECT_EQ(Raw(sheet), css);
    // The files themselves are untouched.
    EXPECT_EQ(Raw(folder + "p.htm"), html);
    EXPECT_EQ(Raw(folder + "s.css"), css);
  }
}

TEST_F(LmPageCheckTest, PageOpenedUnderAnotherCacheFolderMovesThereWithItsComponents) {
  const std::string other = "C:\\Velto Data\\other\\";
  prefix_.MakeDir(other);
  const std::string page = Local("http://h.test/m.htm");
  prefix_.WriteFile(page, "<html><img src=\"pic.png\"></html>");
  prefix_.WriteFile(Local("http://h.test/pic.png"), kPng);
  CheckPage("http://h.test/m.htm");
  const std::string old_url = H_PathToFileURL(Local("http://h.test/pic.png"));
  ASSERT_NE(Raw(page).find(old_url), std::string::npos);

  ResetHost();
  const Check moved = CheckPage("http://h.test/m.htm", "HTML", other);
  const std::string new_page = Local("http://h.test/m.htm", other);
  const std::string new_pic = Local("http://h.test/pic.png", other);
  EXPECT_EQ(moved.local, new_page);
  const std::string text = Raw(new_page);
  EXPECT_EQ(text.find(old_url), std::string::npos);
  EXPECT_NE(text.find(H_PathToFileURL(new_pic)), std::string::npos);
  std::vector<std::string> keys, values;
  WU_ReadBlock(new_page, keys, values, 0);
  EXPECT_EQ(LCL_InfoGet(keys, values, kLclKeyCacheDir), other);
  EXPECT_EQ(LCL_InfoGet(keys, values, kLclKeyCopiedFrom), pages_);
  EXPECT_EQ(Raw(new_pic), kPng);
  // The saved page itself is untouched.
  EXPECT_NE(Raw(page).find(old_url), std::string::npos);
}

TEST_F(LmPageCheckTest, StubWithAReplacementImageIsReportedUnlessAContainerShowsIt) {
  const std::string stub = Local("http://h.test/i.gif");
  const std::string image = stub + ".png";
  prefix_.WriteFile(image, kPng);
  for (const bool container : {false, true}) {
    SCOPED_TRACE(container);
    ResetHost();
    NewQueue();
    prefix_.WriteFile(stub, LCL_ImageStub(image));
    if (container) {
      LCL_PutContentType(stub, "image/gif");
      LCL_PutContainerPage(stub, pages_ + "~_container\\i.htm");
    }
    CheckPage("http://h.test/i.gif", "IMG.SRC");
    const auto records = Records();
    if (container) {
      EXPECT_TRUE(records.empty());
    } else {
      ASSERT_EQ(records.size(), 1U);
      const DCReqRec& r = records.begin()->second;
      EXPECT_EQ(r.State.FollowUp, kDCFollowComponent | kDCFollowNewImage);
      EXPECT_EQ(r.State.NewImagePath, image);
    }
  }
}

TEST_F(LmPageCheckTest, ComponentFinishedOnceIsNotAskedForAgain) {
  const std::string pic = Local("http://h.test/shared.png");
  // The component arrives as a fetch result of its own ...
  prefix_.WriteFile(pic + ".###", kPng);
  DCReqRec r;
  r.ReqId = 9;
  r.LastEvent = kDCEventComplete;
  r.ErrCode = -1;
  r.HttpStatus = 200;
  r.ContentType = "image/png";
  r.URL = "http://h.test/shared.png";
  r.OutFile = pic + ".###";
  r.Opts.CacheFolder = "gPAFN_DirPages";
  r.Opts.KindList = "IMG.SRC";
  std::int32_t page = -1;
  LM_HandleResult(page, r);
  ASSERT_EQ(r.LastEvent, kDCEventComplete);
  // ... and a page naming it later finds it there.
  NewQueue();
  const Check c = CheckPage("http://h.test/shared.png", "IMG.SRC");
  EXPECT_EQ(c.page, page);
  EXPECT_EQ(c.usable, kTrue);
  for (const auto& [url, rec] : Records()) EXPECT_FALSE(rec.State.FollowUp & kDCFollowRepost) << url;
}

}  // namespace
}  // namespace velto::testing
