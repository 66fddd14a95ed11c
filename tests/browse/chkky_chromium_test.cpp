// The key actions and page files on a real headless Chromium, with pages
// from two loopback origins: a page whose frames come from both sites and
// whose same-site frame holds the selection, a form that posts to the
// server, and a page that never finishes. Few cases, each covering much:
// a real browser start costs seconds.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "browse/chkky_keys.h"
#include "browse/chkky_pages.h"
#include "browse/chkky_state.h"
#include "browse/hlp_pages.h"
#include "channel/fetcherr.h"
#include "channel/lcl_block.h"
#include "common/core/err.h"
#include "common/core/host_hooks.h"
#include "common/ini/ini.h"
#include "common/text/txt.h"
#include "platform/forms/screen.h"
#include "platform/loop.h"
#include "tests/browse/chromium_pages.h"
#include "tests/browse/loopback_server.h"
#include "tests/support/temp_prefix.h"
#include "web/ie_forms.h"
#include "web/ie_objs.h"

namespace velto {
namespace {

using web::BrowserRef;

// The condition is asked through a callback, so it has to read the page or the server afresh on
// each call. A value read before the wait would stay as it was.
bool WaitFor(const std::function<bool()>& cond) { return velto::testing::WaitForPage(cond); }

// Holds everything one browser test needs: a path prefix for the C: files, a server with two
// origins, silenced host hooks and the browser itself. The action, ini and error state is
// process-wide, not part of the fixture, so both SetUp and TearDown clear some of it.
class ChkKyChromiumTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetLoopForTest();
    platform::Screen().Reset();
    TXT_InitConsts();
    // The folder has to exist before a save, because a save into a missing folder raises an error
    // instead of creating it.
    prefix_.MakeDir("C:\\pages");
    hooks_ = std::make_unique<ScopedHostHooks>(SilentHostHooks());
    CHKKY_State().reset();
    CHKKY_Hooks().reset();
    // The browser starts last, on a fresh loop and after the state of an earlier test has been
    // cleared.
    browser_ = std::make_unique<velto::testing::ChromiumPages>();
  }
  // Takes things down roughly in reverse: the browser goes first, while the loop and the shared
  // state are still there, and the loop is reset last.
  void TearDown() override {
    browser_.reset();
    CHKKY_State().reset();
    hooks_.reset();
    INI_State().reset();
    ERR_State().reset();
    platform::ResetLoopForTest();
  }
  BrowserRef Open(const std::string& url) { return browser_->Open(url); }

  velto::testing::TempPrefix prefix_;
  velto::testing::LoopbackServer server_;
  std::unique_ptr<ScopedHostHooks> hooks_;
  std::unique_ptr<velto::testing::ChromiumPages> browser_;
};

TEST_F(ChkKyChromiumTest, SaveAndPostAPageWithFramesFromTwoSitesThenSubmitItsForm) {
  // Two origins of one server count as different sites to the browser, so the page can read into
  // the frame from a but not into the one from b.
  const std::string a = server_.Origin(0), b = server_.Origin(1);
  server_.Add(0, "/page.htm",
              {"<html><head><title>Two sites</title></head><body lang='en'>"
               "<iframe name='same' src='/same.htm'></iframe><iframe name='other' src='" + b + "/other.htm'></iframe>"
               "<form action='/post' method='post'><input name='who' value=''>"
               "<input type='password' name='pw' value='secret'><input type='checkbox' name='ok' value='y'></form>"
               "<p>-->>><<<!-- page text</p></body></html>"});
  // The onload handler selects the children of the paragraph, not the paragraph itself. That is
  // why the saved selection is expected without a p tag.
  server_.Add(0, "/same.htm",
              {"<html><body onload='getSelection().selectAllChildren(document.getElementById(\"s\"))'>"
               "<p id='s'>chosen <b>words</b></p></body></html>"});
  server_.Add(1, "/other.htm", {"<html><body>other site</body></html>"});
  server_.Add(0, "/post", {"<html><body>thanks</body></html>"});
  BrowserRef page = Open(a + "/page.htm");
  ASSERT_TRUE(page);
  // The selection is made by the frame's own script after it loads, so the save must not start
  // before frame 0 reports selected text.
  ASSERT_TRUE(WaitFor([&] { return web::IE_Access().FrameGet(page, {0}, "Selection.Type").result.AsString() == "Text"; }));

  // -21|-20|-10 on the window in front.
  AcReqRec rec;
  rec.SaveMode = "c";
  rec.InfoFile = "C:\\pages\\live.txt";
  rec.WantFormContents = rec.WantSelection = rec.WantDocProps = rec.WantBrowserProps = true;
  rec.WantFrames = "True";
  const std::string detl = "C:\\pages\\detl.ini";
  // Parameters are numbered by the position of their code, counted from 0: AcParm1 goes with -20
  // and AcParm2 with -10. -21 and -12 have none.
  prefix_.WriteFile("C:\\Velto Data\\chkky.ini", "[K1]\r\nAction=-21|-20|-10|-12\r\nAcParm1=" + DC_AcRecToText(rec) +
                                                     "\r\nAcParm2=Main|SecListHoard|" + detl + "|EZ\r\n");
  std::vector<std::string> shown;
  CHKKY_Hooks().SET_ShowStatusInfo = [&](const std::string& t) { shown.push_back(t); };
  CHKKY_RunKeyActions("K1", true, 0, {page});
  // Of the four codes only the waiting text of -21 may reach the status hook.
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_EQ(INI_GetV("Main", "SecListHoard", detl, INI_MissingMode::kEmpty), "{EZ|PBSec1}");
  // -10 posts the name of the file that -20 has just written, so the order of the codes matters.
  EXPECT_EQ(INI_GetV("PBSec1", "PList", detl, INI_MissingMode::kEmpty), "C:\\pages\\live.txt");
  const std::string text = prefix_.ReadFile("C:\\pages\\live.txt");
  std::vector<std::string> keys, values;
  LCL_ParseInfoBlock(text, keys, values, 0);
  EXPECT_EQ(LCL_InfoGet(keys, values, "document.title"), "Two sites");
  EXPECT_EQ(LCL_InfoGet(keys, values, "document.body.lang"), "en");
  EXPECT_EQ(LCL_InfoGet(keys, values, "HvFrames"), "True");
  // The address is that of the frame with the selection, not of the page around it.
  EXPECT_EQ(LCL_InfoGet(keys, values, "SelFromFramDoc.location.href"), a + "/same.htm");
  EXPECT_EQ(LCL_InfoGet(keys, values, "V#who"), "");
  // The key of a checkbox is built from its name and its value, here ok and y; the block's value
  // is the checked state.
  EXPECT_EQ(LCL_InfoGet(keys, values, "C#ok#y"), "False");
  // The password is in the page's own HTML but never in the block.
  EXPECT_EQ(text.substr(0, text.find("ORL-->")).find("secret"), std::string::npos);
  // Searches the whole file for the key name, so even a cookie line with an empty value would fail
  // here.
  EXPECT_EQ(text.find("document.cookie"), std::string::npos);
  EXPECT_NE(text.find("<!--selectedHTML\r\nchosen <b>words</b>\r\nselectedHTML-->"), std::string::npos) << text;
  // One frame line, for the frame of the same site; the page's own
  // separator is gone.
  EXPECT_NE(text.find("\r\n-->>><<<!--" + a + "/same.htm-->>><<<!--same-->>><<<!--<html>"), std::string::npos);
  EXPECT_EQ(text.find("other site"), std::string::npos);
  EXPECT_EQ(text.find("-->>><<<!-- page text"), std::string::npos);
  // -12 on real bounds: the work area (1024 x 738 pixels).
  EXPECT_EQ(web::IE_Access().Get(page, "Width").result.AsNumber(), 1024);
  EXPECT_EQ(web::IE_Access().Get(page, "Height").result.AsNumber(), 738);

  // The saved form data fills the page and the one form is posted.
  prefix_.WriteFile("C:\\pages\\forms.ini", "[F]\r\nRec={V#who}|{C#ok#y}\r\nV#who=Ann Lee\r\nC#ok#y=True\r\n");
  // Rec lists the keys to fill, and each key's value stands in the same section. The password is
  // not listed and keeps what the page gave it.
  CHKKY_SubmitForm("F", "Rec", "C:\\pages\\forms.ini", page, true, true);
  // The form is posted by the browser in its own time, so the request list is polled until a POST
  // has arrived.
  ASSERT_TRUE(WaitFor([&] {
    for (const auto& r : server_.Requests()) {
      if (r.method == "POST") return true;
    }
    return false;
  }));
  std::string body;
  for (const auto& r : server_.Requests()) {
    if (r.method == "POST") body = r.body;
  }
  // The body is form-encoded: the space in Ann Lee becomes a plus sign, and ok=y is present only
  // because the box was ticked, as browsers leave out unticked ones.
  EXPECT_EQ(body, "who=Ann+Lee&pw=secret&ok=y");
}

TEST_F(ChkKyChromiumTest, NeverEndingPageNeitherHangsTheFormFillNorTheSaveAndHelpOpensAtItsAnchor) {
  // The last value, true, makes this the response that never ends. The form comes before the
  // padding, so it is there to be read while the page still loads.
  server_.Add(0, "/endless.htm", {"<html><body><form action='/p'><input name='q'></form>" + std::string(2048, ' '),
                                  "text/html", true});
  // Names and values are parallel arrays that both start at 1, so an entry and its value share an
  // index.
  VbArray<std::string> names, vals;
  names.Assign(1, {"V#q"});
  vals.Assign(1, {"x"});
  std::string not_found, failed;
  // The fill must give up and return false instead of waiting for a load that does not end.
  EXPECT_FALSE(web::IE_OpenAndFillForm(server_.Origin(0) + "/endless.htm", names, vals, "", 2, not_found, failed));
  // The page still loads: a save of it finishes all the same.
  std::vector<BrowserRef> all, list;
  // The fill hands back no window, so the one it opened is found by its address. The listing can
  // hold an empty slot, hence the null test in the loop.
  web::IE_ListWindows(all);
  for (const BrowserRef& w : all) {
    if (w && web::IE_CurURL(w).find("/endless.htm") != std::string::npos) list.push_back(w);
  }
  ASSERT_EQ(list.size(), 1u);
  AcReqRec rec;
  rec.SaveMode = "c";
  rec.InfoFile = "C:\\pages\\endless.txt";
  std::string files;
  CHKKY_SavePages(rec, true, 0, list, files);
  EXPECT_EQ(files, "C:\\pages\\endless.txt");
  // The page was served with single quotes around q. Double quotes in the file show that the HTML
  // comes from the browser's document, not from the bytes sent.
  EXPECT_NE(prefix_.ReadFile("C:\\pages\\endless.txt").find("<input name=\"q\">"), std::string::npos);

  // A help topic in the help browser, at its anchor.
  prefix_.WriteFile("C:\\Velto Data\\help\\menu.htm",
                    "<html><body><a name=\"BY\">Next window<!ESEC><p style='height:5000px'></p>"
                    "<a name=\"HM\">Help again<!ESEC></body></html>");
  ASSERT_TRUE(HLP_OpenPage(kHlpNotFound, nullptr, nullptr, "C:\\Velto Data\\help\\menu.htm", "HM"));
  ASSERT_TRUE(HLP_State().HelpIE);
  EXPECT_TRUE(WaitFor([&] {
    const std::string href = web::IE_DocHref(HLP_State().HelpIE);
    // The length test comes first, because size() - 3 would wrap around for a shorter address and
    // make substr throw.
    return href.size() > 3 && href.substr(href.size() - 3) == "#HM";
  }));
  // TearDown does not clear the help state, so the reference to the help window is dropped here,
  // before the browser goes.
  HLP_State().reset();
}

}  // namespace
}  // namespace velto
