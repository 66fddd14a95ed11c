// The grab over saved page captures: what each grab code takes from a page,
// what it drops (cache links, duplicates, the filter rule, unusable schemes),
// what it asks, and what it leaves behind (request file, items, status line,
// From Page, running total).
#include "sets/grab/grab_links.h"

#include <gtest/gtest.h>

#include "channel/lcl_names.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "sets/window/run_msg.h"
#include "tests/keys/status_line_recorder.h"
#include "tests/pages/fake_set_win.h"
#include "tests/pages/pages_test_support.h"
#include "tests/pages/stand_in_checks.h"
#include "tests/support/files_outside.h"

namespace velto::testing {
namespace {

// The page check as far as the grab needs it: a key and record per page.
bool StandInCheck(std::string&, const PageCheckRequest& req, std::string&, PageCheckResult& res) {
  const std::string& cache = req.cache_folder;
  std::string scheme;
  VbBool flag = kFalse;
  res.page_file = LCL_LocalFileForURL(req.url, scheme, flag, res.norm_url, res.fragment, cache, kFalse, kFalse);
  res.is_local = ToVbBool(scheme == "file");
  res.present = kFalse;
  bool added = false;
  res.page = UAU_AppendKey(cache == kLclPagesToken ? "" : cache, res.norm_url, added);
  UAU_AddPage(res.page_file, req.kind, req.request_time, req.parent, res.page, added);
  return true;
}

// A page of the web with every kind of link the grab meets.
const char* const kPage =
    "<html><head><title>Links</title><base href='http://h.test/dir/'></head><body>"
    "<a href='one.htm'>One</a>"
    "<a href='javascript:go()'>Script</a>"
    "<a href='mailto:a@h.test'>Mail</a>"
    "<a href='file:///C:/secret.txt'>Secret</a>"
    "<a href='http://other.test/two.htm'>Two</a>"
    "<a href='one.htm#again'>One again</a>"
    "<a class=velto_cache  href='http://h.test/cached.htm'>Cached</a>"
    "<img src='pic.gif' alt='Pic'><img srcset='big.gif 2x' alt='Set only'>"
    "</body></html>";

// The user of the grab's questions: each question is noted in `asked`, the
// warnings shown with it in `warnings`.
class ScriptedGrabUi : public GrabDialogs {
 public:
  ScriptedGrabUi(std::vector<std::string>& asked, std::string& warnings, const bool& confirm)
      : asked_(asked), warnings_(warnings), confirm_(confirm) {}

  bool ConfirmLimit(double count, SetWin*, const std::string& key, std::string& warnings, const std::string& rule,
                    bool& repeat) override {
    // Below [Main] WngNoLinks nothing is shown.
    repeat = false;
    if (count < 50) return true;
    asked_.push_back("confirm " + std::to_string(static_cast<int>(count)) + " " + key + rule);
    warnings_ = warnings;
    warnings.clear();
    return confirm_;
  }
  bool NoneFound(const std::string& msg, const std::string&, std::int32_t before, const std::string& frame,
                 const L_ListS&, SetWin*, const std::string& key, std::string& warnings, std::string&) override {
    asked_.push_back("none " + msg + " " + key + " before " + std::to_string(static_cast<int>(before)) +
                     (frame.empty() ? "" : " frame " + frame));
    warnings_ = warnings;
    warnings.clear();
    return false;
  }
  bool PickFromList(L_ListS& urls, L_ListS& texts, std::string&, bool&) override {
    asked_.push_back("pick " + std::to_string(L_UbndS(urls, 0)));
    // The user takes the last two, last first.
    const std::int32_t n = L_UbndS(urls, 0);
    L_ListS u(0, 0), t(0, 0);
    for (std::int32_t i = n; i > n - 2 && i >= 1; --i) L_PutS(u, -1, urls(i)), L_PutS(t, -1, texts(i));
    urls = u;
    texts = t;
    return true;
  }

 private:
  std::vector<std::string>& asked_;
  std::string& warnings_;
  const bool& confirm_;
};

class GrabTest : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    checks_.check = StandInCheck;
    checks_.Install();
    SET_State().CurrentSetWin = &win_;
    GRAB_State().reset();
    GRAB_State().DetlIni = param_ + "Hoarddetl.ini";
    GRAB_State().FtrIni = param_ + "HoardixFtr.ini";
    GRAB_InstallUi(&ui_);
    Settings("");
  }
  void TearDown() override {
    GRAB_InstallUi(nullptr);
    PagesTest::TearDown();
  }
  void Settings(const std::string& more) {
    prefix_.WriteFile(PAFN_State().gPAFN_MainIni, "[Main]\r\n" + more + "ES=False\r\nEL=False\r\nWngNoLinks=50\r\n");
    platform::ProfileClearCache();
  }
  // A capture as the key-request server writes it, listed in section PB1.
  std::string Capture(const std::string& block, const std::string& html, const std::string& name = "cap.htm") {
    const std::string path = pages_ + "~saved\\" + name;
    prefix_.WriteFile(path, "<!--ORL\r\n" + block + "\r\nORL-->\r\n" + html);
    INI_PutV("PB1", "PList", path, GRAB_State().DetlIni);
    return path;
  }
  std::string WebCapture(const std::string& html, const std::string& more = "") {
    return Capture("locationurl=http://h.test/dir/page.htm\r\ndocument.title=Links" + more, html);
  }
  struct Args {
    bool selected = false, quiet = false, skip = false, no_rule = false, list = false, images = false;
    std::string kind;
  };
  void Grab(Args a) {
    std::string sec = "PB1", token(kLclPagesToken);
    GRAB_FromIEDoc(sec, a.selected, token, a.quiet, a.skip, a.no_rule, a.list, a.images, a.kind);
  }
  // The request file the grab wrote last (from the set's list).
  std::string ReqFile() {
    const std::string list = Get("1", "SrcPAFNs4Hoardix", sets_);
    return CHUNK_Get(CHUNK_Count(list), list);
  }
  // The URLs of the request, in link order.
  std::vector<std::string> Urls(const std::string& req) {
    std::vector<std::string> out;
    VbArray<std::string> nos;
    CHUNK_SplitX(Get("Main", "AbsURLs", req), "|", CHUNK_NoExclude, nos, 1);
    for (std::int32_t i = 1; nos.IsDimensioned() && i <= nos.UBound(); ++i) {
      if (!nos(i).empty()) out.push_back(Get(nos(i), "AbsURLs", req));
    }
    return out;
  }

  FakeSetWin win_{"1"};
  StandInChecks checks_;
  bool confirm_ = true;
  std::vector<std::string> asked_, messages_, status_;
  StatusLineRecorder status_line_{status_};
  ScopedRunMessages run_messages_{[this](const std::string& text) { messages_.push_back(text); }};
  std::string warnings_;
  ScriptedGrabUi ui_{asked_, warnings_, confirm_};
};

TEST_F(GrabTest, LinksOfAWebPageBecomeARequestItemsAndAFromPage) {
  const std::string saved = WebCapture(kPage);
  Grab({});
  const std::string req = ReqFile();
  ASSERT_FALSE(req.empty());
  // Resolved against the base; file, javascript and mailto dropped; the
  // earlier duplicate and the cache link dropped; images are not links.
  EXPECT_EQ(Urls(req), (std::vector<std::string>{"http://other.test/two.htm", "http://h.test/dir/one.htm#again"}));
  EXPECT_EQ(Get("2", "LnkTxts", req), "Two");
  EXPECT_EQ(Get("Main", "ReqSeqNo", req), "1");
  EXPECT_EQ(Get("Main", "locationurl", req), "http://h.test/dir/page.htm");
  EXPECT_EQ(Get("Main", "locationname", req), "Links");
  // Below the limit nothing is asked; the warning, shown after the
  // request, names the schemes from the end of the page, each once.
  EXPECT_TRUE(asked_.empty());
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("Other Links (file:, mailto:, javascript:) will be ignored."), std::string::npos)
      << messages_[0];
  EXPECT_NE(messages_[0].find("\rSecret[file:///C:/secret.tx ..]"), std::string::npos) << messages_[0];
  EXPECT_EQ(status_, (std::vector<std::string>{"Found 2 Links. Adding to Lists and Requesting pages."}));
  // Two items, the request in the window's run list, the total counted.
  EXPECT_EQ(win_.list(kClrBlue).size(), 3u);
  EXPECT_EQ(win_.dCDSPinis(), req);
  EXPECT_EQ(Get("Main", "TTLPg", PAFN_State().gPAFN_MainIni), "2");
  // The saved page was localised and moved beside the page's cache file.
  const std::string from = Get("Main", "Pafn", req);
  EXPECT_EQ(from, Local("http://h.test/dir/page.htm"));
  EXPECT_FALSE(Exists(saved));
  EXPECT_NE(Raw(from).find("ORL"), std::string::npos);
}

TEST_F(GrabTest, EachGrabCodeTakesItsLinks) {
  struct Case {
    const char* name;
    Args args;
    std::string settings, html, block_more;
    std::vector<std::string> urls;
    std::vector<std::string> asked;
    std::string status;
  } cases[] = {
      {"EZ, no duplicates off: both links to one page stay", {}, "AddToSet_NoDupes=False\r\n",
       "<a href='/a.htm'>A</a><a href='/a.htm'>A2</a>", "",
       {"http://h.test/a.htm", "http://h.test/a.htm"}, {},
       "Found 2 Links. Adding to Lists and Requesting pages."},
      {"GrabSel: the selection only, no confirmation", {.selected = true, .skip = true}, "",
       "<a href='/out.htm'>Out</a><!--selectedHTML\r\n<a href='in.htm'>In</a>\r\nselectedHTML-->", "",
       {"http://h.test/dir/in.htm"}, {}, "Found 1 Links. Adding to Lists and Requesting pages."},
      {"GrabAll over the limit: no confirmation", {.skip = true}, "WngNoLinks=1\r\n",
       "<a href='/all1.htm'>A</a><a href='/all2.htm'>B</a>", "",
       {"http://h.test/all1.htm", "http://h.test/all2.htm"}, {}, "Found 2 Links. Adding to Lists and Requesting pages."},
      {"GrabList: the links the user picked, in the user's order", {.no_rule = true, .list = true}, "",
       "<a href='/l1.htm'>A</a><a href='/l2.htm'>B</a><a href='/l3.htm'>C</a>", "",
       {"http://h.test/l3.htm", "http://h.test/l2.htm"}, {"pick 3"},
       "Found 2 Links. Adding to Lists and Requesting pages."},
      {"a file page keeps its file links", {}, "", "<a href='other.htm'>Other</a>",
       "\r\nSelFromFramDoc.location.href=file:///C:/Velto%20Data/local/page.htm",
       {"file:///C:/Velto%20Data/local/other.htm"}, {},
       "Found 1 Links. Adding to Lists and Requesting pages."},
      {"GrabImgs: src only, with the size note", {.skip = true, .images = true, .kind = "GrabIMG"},
       "ImgMinSz=2\r\nImgAddTxt=True\r\n", "<img src='p.gif' alt='P'><img srcset='q.gif 2x'>", "",
       {"http://h.test/dir/p.gif"}, {},
       "Found 1 Images. Only images bigger than 2 kBytes will be added.  Adding to Lists and Requesting pages."},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings(c.settings);
    asked_.clear();
    status_.clear();
    WebCapture(c.html, c.block_more);
    Grab(c.args);
    EXPECT_EQ(Urls(ReqFile()), c.urls);
    EXPECT_EQ(asked_, c.asked);
    EXPECT_EQ(status_, (std::vector<std::string>{c.status}));
  }
  // Images carry their minimum and kind; their texts the prefix.
  const std::string req = ReqFile();
  EXPECT_EQ(Get("2", "OverrdPAFN", req), "|2048|GrabIMG");
  EXPECT_EQ(Get("2", "LnkTxts", req), "Image: P");
}

// Pages that try to steer the grab: a block of their own after the
// capture's, link texts that try to add lines to the request file, a page
// with no usable link. Each gives a clear result and writes only inside the
// data folder.
TEST_F(GrabTest, HostilePagesGiveClearResultsAndWriteOnlyInTheDataFolder) {
  // A link text of 5,000 characters whose line breaks try to start a new
  // section and URL in the request file.
  std::string long_text;
  while (long_text.size() < 5000) long_text += "word\r\n\tAbsURLs=http://evil.test/\r\n[9]\r\nLnkTxts=x\t";
  long_text.resize(5000);
  struct Case {
    const char* name;
    std::string html;
    std::vector<std::string> urls;
    std::string status;
  } cases[] = {
      {"a page carrying its own block",
       "<!--ORL\r\nlocationurl=http://evil.test/\r\nSelFromFramDoc.location.href=file:///C:/Windows/win.ini\r\n"
       "CacheDir=C:\\Windows\\\r\nIs.Localised=True\r\nFRAME.SRC1=C:\\Windows\\f.htm|http://evil.test/f.htm\r\n"
       "ORL-->\r\n<a href='own.htm'>Own</a>",
       {"http://h.test/dir/own.htm"}, "Found 1 Links. Adding to Lists and Requesting pages."},
      {"link texts of 5,000 characters with CR LF and tabs", "<a href='long.htm'>" + long_text + "</a>",
       {"http://h.test/dir/long.htm"}, "Found 1 Links. Adding to Lists and Requesting pages."},
      {"only javascript: and mailto: links", "<a href='javascript:x()'>J</a><a href='mailto:m@h.test'>M</a>", {},
       ""},
  };
  prefix_.WriteFile("C:\\Windows\\f.htm", "<html>\r\n<!--ORL\r\nIs.Localised=True\r\nORL-->\r\n");
  const auto outside = FilesOutside(prefix_, "C:\\Velto Data");
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    status_.clear();
    asked_.clear();
    win_.SetCDSPinis("");
    WebCapture(c.html);
    Grab({});
    EXPECT_EQ(status_, c.status.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.status});
    if (c.urls.empty()) {
      // Nothing to grab: the user is told why, nothing is requested.
      ASSERT_EQ(asked_.size(), 1u);
      EXPECT_NE(asked_[0].find("No (new) Links found."), std::string::npos) << asked_[0];
      EXPECT_NE(warnings_.find("(mailto:, javascript:)"), std::string::npos) << warnings_;
      EXPECT_EQ(win_.dCDSPinis(), "");
      continue;
    }
    const std::string req = ReqFile();
    EXPECT_EQ(Urls(req), c.urls);
    // The capture's own block names the page, never the page's text.
    EXPECT_EQ(Get("Main", "locationurl", req), "http://h.test/dir/page.htm");
    // The From Page lies beside the page's cache file (a later grab of the
    // same page takes a free name there).
    EXPECT_TRUE(Get("Main", "Pafn", req).starts_with(pages_ + "h.test\\dir~9pag")) << Get("Main", "Pafn", req);
    // Every text stays one value: no line of it became a key or section.
    std::string first;
    const std::string nos = Get("Main", "AbsURLs", req);
    for (std::int32_t i = 1; first.empty() && i <= CHUNK_Count(nos); ++i) first = CHUNK_Get(i, nos);
    const std::string text = Get(first, "LnkTxts", req);
    EXPECT_TRUE(text.starts_with("word   AbsURLs=") || text == "Own") << text.substr(0, 40);
    EXPECT_EQ(text.find_first_of("\r\n\t"), std::string::npos);
    EXPECT_EQ(Get("9", "AbsURLs", req), "");
    EXPECT_EQ(Raw(req).find("\r\nAbsURLs=http://evil.test/"), std::string::npos);
  }
  EXPECT_EQ(FilesOutside(prefix_, "C:\\Velto Data"), outside);
  EXPECT_EQ(Raw("C:\\Windows\\f.htm"), "<html>\r\n<!--ORL\r\nIs.Localised=True\r\nORL-->\r\n");
}

TEST_F(GrabTest, NothingLeftAsksWhyAndEndsTheGrab) {
  struct Case {
    const char* name;
    Args args;
    std::string settings, html;
    std::string asked;
    std::string warning;
  } cases[] = {
      {"only javascript and mailto links", {}, "", "<a href='javascript:x'>J</a><a href='mailto:m@h.test'>M</a>",
       "none Add All Links. No (new) Links found. NoneOrLmtESonly before 2", "(mailto:, javascript:)"},
      {"a frame the browser would not let Velto read", {.selected = true, .skip = true}, "",
       "<!--selectedHTML\r\n<<AccessErr>>=Access denied|http://x.test/f.htm.<<AccessErr>>\r\nselectedHTML-->",
       "none Add Selected Links. No (new) Links found. NoneOrLmtESonly before 0 frame http://x.test/f.htm",
       "***** WARNING. Access denied *****"},
      {"the capture writes the mark into its block", {.selected = true, .skip = true}, "",
       "<!--selectedHTML\r\nselectedHTML-->",
       "none Add Selected Links. No (new) Links found. NoneOrLmtESonly before 0 frame http://y.test/",
       "***** WARNING. Blocked *****"},
      {"GrabList without links", {.list = true}, "GrabListNoDupes=True\r\n", "<p>no links</p>",
       "none Select Links. No Links Found. NoneOrLmtGrabSel before 0", ""},
      {"quiet", {.quiet = true}, "", "<p>no links</p>", "", ""},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings(c.settings);
    asked_.clear();
    status_.clear();
    warnings_.clear();
    WebCapture(c.html, std::string(c.name).starts_with("the capture")
                           ? "\r\n<<AccessErr>>=Blocked|http://y.test/.<<AccessErr>>" : "");
    Grab(c.args);
    EXPECT_EQ(asked_, c.asked.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.asked});
    EXPECT_NE(warnings_.find(c.warning), std::string::npos) << warnings_;
    EXPECT_TRUE(status_.empty());
    EXPECT_EQ(Get("1", "SrcPAFNs4Hoardix", sets_), "");
  }
  // Every grab used its number up.
  EXPECT_EQ(Get("1", "MaxReqNo", sets_), "5");
}

TEST_F(GrabTest, FilterRuleAppliesAndAMissingRuleAppliesNone) {
  Settings("EL=True\r\nAddToSet_NoDupes=False\r\n");
  const std::string ftr = GRAB_State().FtrIni;
  prefix_.WriteFile(ftr, "[Filters]\r\nFltr Sel=R1\r\n[R1]\r\nTyp=2\r\nVal=news\r\nMC=False\r\nColType=1\r\n");
  platform::ProfileClearCache();
  const std::string html = "<a href='/news/1.htm'>One</a><a href='/sport/2.htm'>Two</a>";
  WebCapture(html);
  Grab({});
  std::string req = ReqFile();
  EXPECT_EQ(Urls(req), (std::vector<std::string>{"http://h.test/news/1.htm"}));
  // The rule travels with the request.
  EXPECT_EQ(Get("R1", "Val", req), "news");
  EXPECT_EQ(Get("R1", "ColType", req), "1");

  // Every link fails the rule: the none-found dialog counts those before it.
  prefix_.WriteFile(ftr, "[Filters]\r\nFltr Sel=R1\r\n[R1]\r\nTyp=2\r\nVal=weather\r\nColType=2\r\n");
  platform::ProfileClearCache();
  WebCapture(html);
  Grab({});
  EXPECT_EQ(asked_, (std::vector<std::string>{"none Add All Links. No Links found. NoneOrLmt before 2"}));

  // The selected rule was removed: no rule, a warning, every link kept.
  prefix_.WriteFile(ftr, "[Filters]\r\nFltr Sel=Gone\r\n");
  platform::ProfileClearCache();
  asked_.clear();
  messages_.clear();
  WebCapture(html);
  Grab({});
  req = ReqFile();
  EXPECT_EQ(Urls(req).size(), 2u);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("\"Gone\" no longer exists"), std::string::npos) << messages_[0];
}

TEST_F(GrabTest, NoSavedPageSaysSoAndUsesTheNumberUp) {
  Grab({});
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "Start IE, go to web site and select some links to grab.\r\rCannot Grab Links because there "
                          "is no IE window");
  EXPECT_EQ(Get("1", "MaxReqNo", sets_), "1");
  EXPECT_TRUE(asked_.empty());
}

TEST_F(GrabTest, AccessErrorCut) {
  struct Case {
    const char* in;
    bool found;
    const char* warning;
    const char* frame;
  } cases[] = {
      {"x<<AccessErr>>=Denied|http://f.test/.<<AccessErr>>y", true, "***** WARNING. Denied *****", "http://f.test/"},
      {"<<AccessErr>>=No bar.<<AccessErr>>", true, "***** WARNING. No bar *****", ""},
      {"<<AccessErr>>=Unclosed|http://f.test/", true, "***** WARNING. Unclosed *****", "http://f.test/"},
      {"<<AccessErr>> without equals", false, "", ""},
      {"", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    std::string w, f;
    EXPECT_EQ(GRAB_AccessErrCut(c.in, w, f), c.found);
    EXPECT_EQ(w, c.warning);
    EXPECT_EQ(f, c.frame);
  }
}

}  // namespace
}  // namespace velto::testing
