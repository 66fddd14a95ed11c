// One suite on both backends of the window accessors: the fake, and a real
// headless Chromium. Cases that need a switch of the fake, or a real page
// that spins, run on the one backend that can show them.
#include "web/ie_objs.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/core/host_hooks.h"
#include "platform/loop.h"
#include "platform/notice.h"
#include "testing/ie_access_fake.h"
#include "tests/support/temp_prefix.h"
#include "tests/support/loop_wait.h"
#include "tests/web/ie_backend_fixture.h"

namespace velto::web {
namespace {

constexpr std::int64_t kWait = 60000;

bool WaitFor(const std::function<bool()>& cond) { return testing::WaitOnLoop(cond, kWait); }

class IeObjsTest : public IeBackendTest {
 protected:
  // Opens `url` in a new window and waits until it shows.
  BrowserRef Open(const std::string& url) {
    bool created = false;
    BrowserRef own, result, browser;
    EXPECT_TRUE(IE_OpenWindow(url, created, own, false, false, result, browser, "", -1, -1, -1, -1));
    EXPECT_TRUE(created);
    EXPECT_EQ(result, own);
    EXPECT_TRUE(WaitFor([&] { return IE_DocHref(result) == url && !IE_IsBusy(result, true); })) << url;
    return result;
  }
};

TEST_P(IeObjsTest, NoWindowListsOneEmptySlotAndNoForeground) {
  std::vector<BrowserRef> list;
  EXPECT_EQ(IE_ListWindows(list), 1);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0], nullptr);
  bool found = true;
  BrowserRef kept = std::make_shared<BrowserPage>();
  BrowserRef browser = kept;
  IE_GetForeground(found, browser);
  EXPECT_FALSE(found);
  EXPECT_EQ(browser, kept);
  // Listing never starts the browser.
  EXPECT_FALSE(BrowserHost::Get().Running());
  // Accessors of an empty reference return their defaults.
  EXPECT_FALSE(IE_IsResponding(nullptr));
  EXPECT_TRUE(IE_IsBusy(nullptr, true));
  EXPECT_EQ(IE_CurURL(nullptr), "");
  EXPECT_EQ(IE_FullName(nullptr, "dflt"), "dflt");
}

TEST_P(IeObjsTest, OpenedWindowIsListedInFrontAndAnswers) {
  const std::string url = "data:text/html,<title>One</title><p>one</p>";
  BrowserRef page = Open(url);
  ASSERT_TRUE(page);
  std::vector<BrowserRef> list;
  EXPECT_EQ(IE_ListWindows(list), Real() ? static_cast<std::int32_t>(list.size()) + 1 : 2);
  EXPECT_NE(std::find(list.begin(), list.end(), page), list.end());
  bool found = false;
  BrowserRef fg;
  IE_GetForeground(found, fg);
  EXPECT_TRUE(found);
  EXPECT_EQ(fg, page);
  EXPECT_EQ(IE_CurURL(page), url);
  EXPECT_EQ(IE_SelType(page), "None");
  EXPECT_NE(IE_FullName(page, "").find("chromium"), std::string::npos);
  // The status text is kept per window and read back while the page answers.
  EXPECT_TRUE(IE_IsResponding(page));
  IE_SetStatus(page, "Done. 1/3 from green list.");
  EXPECT_EQ(IE_Access().Get(page, "StatusText").result.AsString(), "Done. 1/3 from green list.");
  // A window that keeps responding is reused; new window True makes another.
  bool created = true;
  BrowserRef own = page, result, browser;
  ASSERT_TRUE(IE_OpenWindow(url, created, own, false, true, result, browser, "", -1, -1, -1, -1));
  EXPECT_EQ(result, page);
  ASSERT_TRUE(IE_OpenWindow(url, created, own, true, true, result, browser, "", -1, -1, -1, -1));
  EXPECT_NE(result, page);
  EXPECT_TRUE(IE_Access().Get(result, "AddressBar").result.AsBool());
  // Quit: the reference dies, every accessor gives its default.
  ASSERT_TRUE(IE_Access().Quit(page).ok());
  EXPECT_FALSE(IE_IsResponding(page));
  EXPECT_EQ(IE_CurURL(page), "");
  EXPECT_EQ(IE_FullName(page, "gone"), "gone");
  EXPECT_FALSE(IE_IsBusy(page, false));
}

// A new window asked for while there is no browser: one window shows the
// address, and no empty one stays beside it (the real browser's own empty
// start page is the one taken).
TEST_P(IeObjsTest, ANewWindowAskedForWithNoBrowserIsTheOnlyWindow) {
  const std::string url = "data:text/html,<title>Only</title><p>only</p>";
  bool created = false;
  BrowserRef own, result, browser;
  ASSERT_TRUE(IE_OpenWindow(url, created, own, true, true, result, browser, "", -1, -1, -1, -1));
  EXPECT_TRUE(created);
  EXPECT_EQ(result, own);
  std::vector<BrowserRef> list;
  IE_ListWindows(list);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0], result);
}

TEST_P(IeObjsTest, SizesAreSetOnlyWhenNotNegative) {
  BrowserRef page = Open("data:text/html,<p>size</p>");
  ASSERT_TRUE(page);
  const double height = IE_Access().Get(page, "Height").result.AsNumber(-1);
  ASSERT_GT(height, 0);
  bool created = true;
  BrowserRef own = page, result, browser = page;
  ASSERT_TRUE(IE_OpenWindow("data:text/html,<p>sized</p>", created, own, false, false, result, browser, "", -1, 640,
                            20, -1));
  EXPECT_EQ(IE_Access().Get(page, "Height").result.AsNumber(), height);
  EXPECT_EQ(IE_Access().Get(page, "Width").result.AsNumber(), 640);
  EXPECT_EQ(IE_Access().Get(page, "Top").result.AsNumber(), 20);
}

TEST_P(IeObjsTest, UserClosingTheBrowserKillsReferencesAndTheNextOpenStartsAgain) {
  BrowserRef page = Open("data:text/html,<p>a</p>");
  ASSERT_TRUE(page);
  if (Real()) {
    const std::int32_t pid = BrowserHost::Get().ProcessId();
    ::kill(pid, SIGKILL);
    ASSERT_TRUE(WaitFor([] { return !BrowserHost::Get().Running(); }));
  } else {
    fake_.CloseWindow(page);
  }
  EXPECT_FALSE(IE_IsResponding(page));
  std::vector<BrowserRef> list;
  EXPECT_EQ(IE_ListWindows(list), 1);
  // The own reference is dead: a new window is made.
  bool created = true;
  BrowserRef own = page, result, browser = page;
  ASSERT_TRUE(IE_OpenWindow("data:text/html,<p>b</p>", created, own, false, false, result, browser, "", -1, -1, -1,
                            -1));
  EXPECT_NE(result, page);
  EXPECT_TRUE(IE_IsResponding(result));
}

TEST_P(IeObjsTest, SameOriginFrameIsReadAndForeignFrameDenied) {
  const std::string url =
      "data:text/html,<title>P</title><iframe name='same' srcdoc='<p>s</p>'></iframe>"
      "<iframe name='other' src='data:text/html,<p>o</p>'></iframe>";
  if (!Real()) {
    fake_.frames[""] = JsonValue::MakeObject();
    fake_.frames[""].Set("Frames.length", JsonValue::Num(2));
    fake_.frames["0"] = JsonValue::MakeObject();
    fake_.frames["0"].Set("Name", JsonValue::Str("same"));
    fake_.frames["0"].Set("location.href", JsonValue::Str("about:srcdoc"));
    fake_.frames["1"] = JsonValue::MakeObject();
    fake_.frames["1"].Set("Denied", JsonValue::Boolean(true));
  }
  BrowserRef page = Open(url);
  ASSERT_TRUE(page);
  PageCall count = IE_Access().FrameGet(page, {}, "Frames.length");
  ASSERT_TRUE(count.ok()) << count.message;
  EXPECT_EQ(count.result.AsNumber(), 2);
  EXPECT_EQ(IE_Access().FrameGet(page, {0}, "Name").result.AsString(), "same");
  EXPECT_EQ(IE_ObjHref(page, {0}), "about:srcdoc");
  EXPECT_EQ(IE_ObjHref(page, {}), url);
  // A frame of another origin: access denied with the browser's message.
  PageCall denied = IE_Access().FrameGet(page, {1}, "Name");
  EXPECT_EQ(denied.err, kErrAccessDenied);
  EXPECT_FALSE(denied.message.empty());
  EXPECT_EQ(IE_ObjHref(page, {1}), "");
  EXPECT_EQ(IE_Access().FrameGet(page, {5}, "location.href").err, kErrObjectDisconnected);
}

TEST(IeObjsChromiumTest, DocumentMembersUseDomSpellingsAndTheCookieStaysInThePage) {
  platform::ResetLoopForTest();
  velto::testing::TempPrefix prefix;
  ScopedHostHooks hooks(SilentHostHooks());
  BrowserLaunch launch;
  launch.headless = true;
  BrowserHost::Get().SetLaunch(launch);
  IE_SetAccess(nullptr);
  const std::string url =
      "data:text/html,<html><head><meta charset='utf-8'><title>Doc</title></head><body lang='fr' alink='red' "
      "onload='window.getSelection().selectAllChildren(document.getElementById(\"s\"))'>"
      "<p id='s'>picked <b>text</b></p></body></html>";
  bool created = false;
  BrowserRef own, result, browser;
  ASSERT_TRUE(IE_OpenWindow(url, created, own, false, false, result, browser, "", -1, -1, -1, -1));
  ASSERT_TRUE(WaitFor([&] { return IE_DocHref(result) == url && !IE_IsBusy(result, true); }));
  auto get = [&](const char* m) { return IE_Access().FrameGet(result, {}, m); };
  EXPECT_EQ(get("Title").result.AsString(), "Doc");
  EXPECT_EQ(get("body.lang").result.AsString(), "fr");
  EXPECT_EQ(get("body.alink").result.AsString(), "red");
  EXPECT_EQ(get("Charset").result.AsString(), "UTF-8");
  EXPECT_EQ(get("Selection.Type").result.AsString(), "Text");
  EXPECT_EQ(get("Selection.htmlText").result.AsString(), "picked <b>text</b>");
  EXPECT_EQ(IE_SelType(result), "Text");
  EXPECT_EQ(get("outerHTML").result.AsString().rfind("<html><head><meta charset=\"utf-8\"><title>Doc</title>", 0), 0u);
  // Members the browser lacks, and the cookie, are unreadable.
  for (const char* m : {"body.Scroll", "body.nowrap", "defaultcharset", "cookie", "constructor"}) {
    EXPECT_EQ(get(m).err, runtime::kErrPropertyNotSupported) << m;
  }
  BrowserHost::Get().Stop();
  platform::ResetLoopForTest();
}

INSTANTIATE_TEST_SUITE_P(Backends, IeObjsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Chromium" : "Fake"; });

TEST(IeObjsFakeTest, SwitchesMakeEveryAccessorReturnItsDefault) {
  FakeIeAccess fake;
  IE_SetAccess(&fake);
  BrowserRef page = fake.AddWindow("http://127.0.0.1/a", "A");
  for (FakeIeAccess::Switch s : {FakeIeAccess::Switch::kDisconnected, FakeIeAccess::Switch::kDead,
                                 FakeIeAccess::Switch::kHung, FakeIeAccess::Switch::kDenied}) {
    fake.SetSwitch(s);
    EXPECT_FALSE(IE_IsResponding(page));
    EXPECT_EQ(IE_CurURL(page), "");
    EXPECT_EQ(IE_DocHref(page), "");
    EXPECT_EQ(IE_SelType(page), "");
    EXPECT_TRUE(IE_IsBusy(page, true));
    EXPECT_EQ(IE_FullName(page, "d"), "d");
    // The text is still shown to the user, in the notice at the screen's corner.
    platform::HideNotice();
    IE_SetStatus(page, "x");
    EXPECT_EQ(platform::CurrentNotice().text, "x");
    IE_Focus(page);
  }
  // A window gone during the walk: the walk runs once more, then ends.
  fake.SetSwitch(FakeIeAccess::Switch::kDisconnected);
  fake.calls.clear();
  std::vector<BrowserRef> list;
  EXPECT_EQ(IE_ListWindows(list), 2);
  EXPECT_EQ(std::count(fake.calls.begin(), fake.calls.end(), "Windows"), 2);
  IE_SetAccess(nullptr);
}

TEST(IeObjsFakeTest, WaitNotBusyLooksOnlyAfterAPollInterval) {
  platform::ResetLoopForTest();
  FakeIeAccess fake;
  IE_SetAccess(&fake);
  BrowserRef page = fake.AddWindow("http://127.0.0.1/a");
  fake.Set(page, "Busy", JsonValue::Boolean(true));
  fake.calls.clear();
  // A limit shorter than the poll interval ends before Busy is ever read.
  EXPECT_FALSE(IE_WaitNotBusy(page, 1.0f, 0.1f));
  EXPECT_EQ(std::count(fake.calls.begin(), fake.calls.end(), "Get Busy"), 0);
  fake.Set(page, "Busy", JsonValue::Boolean(false));
  EXPECT_TRUE(IE_WaitNotBusy(page, 0.05f, 30.0f));
  // Busy that cannot be read counts as not busy.
  fake.Set(page, "Busy", JsonValue::Boolean(true));
  fake.SetSwitch(FakeIeAccess::Switch::kHung);
  EXPECT_TRUE(IE_WaitNotBusy(page, 0.05f, 30.0f));
  IE_SetAccess(nullptr);
  platform::ResetLoopForTest();
}

// The page in front, look after look, as the user switches tabs and
// windows. Each look gives the state of every window: F shown with the
// focus, S shown (the active tab of its window, the focus elsewhere), H a tab
// behind another, X closed; `brought` names the window Velto brought forward
// last ('-': none); `front` the window expected in front ('-': none).
TEST(IeObjsFakeTest, FrontWindowFollowsTheActiveTabOfTheFocusedWindow) {
  struct Look {
    const char* states;  // one letter per window A, B, C...
    char brought;
    char front;
  };
  struct Scenario {
    const char* name;
    std::vector<Look> looks;
  };
  const Scenario scenarios[] = {
      {"user switches tabs of one window", {{"FH", '-', 'A'}, {"HF", 'A', 'B'}, {"FH", 'A', 'A'}}},
      {"the front tab is closed", {{"HF", '-', 'B'}, {"FX", '-', 'A'}}},
      {"no tab", {{"", '-', '-'}}},
      {"several windows, the focus on one",
       {{"FHS", '-', 'A'}, {"SHF", '-', 'C'}, {"SHS", '-', 'C'}, {"FHS", '-', 'A'}}},
      {"focus in the address bar of a tab just switched to", {{"FH", '-', 'A'}, {"HS", '-', 'B'}}},
      {"every window says it has the focus (headless)",
       {{"FHF", '-', 'A'}, {"HFF", '-', 'B'}, {"HFF", '-', 'B'}, {"FHF", 'C', 'A'}}},
      {"a window Velto brought forward, nothing focused", {{"SS", 'B', 'B'}}},
      {"nothing shown: Velto's window, else none", {{"HH", 'B', 'B'}, {"HH", '-', '-'}}},
  };
  for (const Scenario& sc : scenarios) {
    FakeIeAccess fake;
    IE_SetAccess(&fake);
    IE_FrontState().reset();
    std::vector<BrowserRef> pages;
    for (std::size_t look = 0; look < sc.looks.size(); ++look) {
      const Look& l = sc.looks[look];
      const std::string states = l.states;
      while (pages.size() < states.size()) pages.push_back(fake.AddWindow("http://127.0.0.1/" + std::to_string(pages.size())));
      for (std::size_t i = 0; i < states.size(); ++i) {
        if (states[i] == 'X') {
          fake.CloseWindow(pages[i]);
        } else {
          fake.SetShown(pages[i], states[i] != 'H', states[i] == 'F');
        }
      }
      fake.SetForeground(l.brought == '-' ? 0 : pages[static_cast<std::size_t>(l.brought - 'A')]->hwnd);
      bool found = false;
      BrowserRef front;
      IE_GetForeground(found, front);
      SCOPED_TRACE(std::string(sc.name) + ", look " + std::to_string(look + 1));
      if (l.front == '-') {
        EXPECT_FALSE(found);
      } else {
        EXPECT_TRUE(found);
        EXPECT_EQ(front, pages[static_cast<std::size_t>(l.front - 'A')]);
      }
    }
  }
  IE_SetAccess(nullptr);
  IE_FrontState().reset();
}

TEST(IeObjsFakeTest, NormFileUrlAddsOnlyTheMissingThirdSlash) {
  const std::pair<const char*, const char*> cases[] = {
      {"file://C:/x/a.htm", "file:///C:/x/a.htm"}, {"FILE://C:/x", "FILE:///C:/x"},
      {"file:///C:/x", "file:///C:/x"},           {"file:/C:/x", "file:/C:/x"},
      {"http://h/x", "http://h/x"},               {"file://", "file:///"},
  };
  for (const auto& [in, out] : cases) {
    std::string s = in;
    IE_NormFileURL(s);
    EXPECT_EQ(s, out) << in;
  }
}

}  // namespace
}  // namespace velto::web
