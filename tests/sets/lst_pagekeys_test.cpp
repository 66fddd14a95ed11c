// Page keys over the fake browser: the browser in front shows one of the
// Green list's pages (by Show Next or opened directly), a web page, or
// nothing; each key acts on that page's item or says why it cannot.
#include "sets/lists/lst_pagekeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "channel/lcl_state.h"
#include "common/text/url.h"
#include "dialogs/msgbxform.h"
#include "pages/pg_show.h"
#include "pages/sets_settings.h"
#include "sets/window/set_shownext.h"
#include "tests/dialogs/dialog_buttons.h"
#include "tests/sets/list_items_fixture.h"
#include "testing/ie_access_fake.h"
#include "web/ie_status.h"

namespace velto::testing {
namespace {

using platform::Form;


class PageKeysTest : public ListItemsTest {
 protected:
  void SetUp() override {
    ListItemsTest::SetUp();
    WriteSettings("CntRows=3\r\nMinWd=300\r\n");
    web::IE_SetAccess(&fake_);
    PG_ShowState().reset();
    LST_PageKeyHooks().reset();
    LCL_State().gPAFN_DirPages = "C:\\Velto Data\\pages\\";
    SET_State().HoardSetsIni = "C:\\Velto Data\\param\\HoardSets.ini";
    win_->dSetSecName = "S1";
    for (int n = 1; n <= 8; ++n) prefix_.WriteFile(File(n), "<p>x</p>");
    LST_InstallPageKeyActions(&actions_);
  }
  void TearDown() override {
    web::IE_SetAccess(nullptr);
    PG_ShowState().reset();
    LST_InstallPageKeyActions(nullptr);
    LST_PageKeyHooks().reset();
    LCL_State().reset();
    ListItemsTest::TearDown();
  }
  static std::string File(int n) { return "C:\\Velto Data\\pages\\" + std::to_string(n) + ".htm"; }
  // A browser window in front showing `url`.
  web::BrowserRef Open(const std::string& url) {
    web::BrowserRef b = fake_.AddWindow(url, "t");
    fake_.SetForeground(b->hwnd);
    return b;
  }
  std::string Run(const std::string& code, const std::string& status = "") {
    std::string item;
    LST_DoPageKeyAc(code, "", status, item);
    return item;
  }
  // The next message box: its text kept, `button` pressed.
  void Answer(const std::string& button) {
    user_.AnswerWith([this, button](Form& f) {
      messages_.push_back(Dlg(f).fMsg.Caption());
      user_.Click(Button(f, button));
    });
  }
  std::vector<std::string> Navigations() const {
    std::vector<std::string> out;
    for (const std::string& c : fake_.calls) {
      if (c.rfind("Navigate ", 0) == 0) out.push_back(c.substr(9));
    }
    return out;
  }

  web::FakeIeAccess fake_;
  std::vector<std::string> messages_, grabbed_;
  // Grabs are noted in grabbed_; the save request and the wait are the
  // program's own unless a test sets them.
  struct NotingActions : VeltoPageKeyActions {
    explicit NotingActions(std::vector<std::string>& grabbed) : grabbed(grabbed) {}
    void RequestSave() override { on_save ? on_save() : VeltoPageKeyActions::RequestSave(); }
    void Grab(const std::string& url, const std::string& comment) override {
      grabbed.push_back(url + " / " + comment);
    }
    float SaveWaitSeconds() override { return wait_seconds; }
    std::vector<std::string>& grabbed;
    std::function<void()> on_save;
    float wait_seconds = 60.0f;
  } actions_{grabbed_};
};

TEST_F(PageKeysTest, PagesThatAreNoListPagesAreRefusedWithTheirMessage) {
  struct Row {
    const char* name;
    const char* url;  // nullptr: no browser in front
    const char* code;
    const char* message;  // nullptr: silent
  };
  const Row rows[] = {
      {"no browser in front", nullptr, "-U", "This key only works from an IE window"},
      {"a web page", "http://a.com/3", "-E",
       "This key/function is only available when you are displaying an item from a Velto List"},
      {"a local file outside the pages folder", "file:///C:/elsewhere/3.htm", "-S",
       "This key/function is only available when you are displaying an item from a Velto List"},
      {"a silent code", "http://a.com/3", "-redsplnk", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    messages_.clear();
    fake_.SetForeground(0);
    if (row.url != nullptr) Open(row.url);
    if (row.message != nullptr) Answer("&OK");
    Run(row.code);
    if (row.message != nullptr) {
      EXPECT_EQ(messages_, std::vector<std::string>{row.message});
      // Action 4 brings the browser forward with its status text.
      EXPECT_NE(main_->Queued().find("4"), std::string::npos);
    } else {
      EXPECT_TRUE(messages_.empty());
    }
    EXPECT_TRUE(Navigations().empty());
    main_->fDoAcTmr(0).SetTag("");
  }
}

TEST_F(PageKeysTest, RefreshUsingTheBrowserKeepsTheFragment) {
  Open(H_PathToFileURL(File(3)) + "#part2");
  Run("-U");
  EXPECT_EQ(Navigations(), std::vector<std::string>{"http://a.com/3#part2"});
}

TEST_F(PageKeysTest, AKeyBehindTheQueuedStatusTextRunsAfterIt) {
  Open(H_PathToFileURL(File(3)));
  std::int32_t used = 0;
  DOAC_Queue(*main_, web::kIeStatusAc, DOAC_Flags(false, true, true), used, -1);
  Run("-U", "after|before");
  EXPECT_TRUE(Navigations().empty());
  EXPECT_EQ(main_->Queued(), std::string(web::kIeStatusAc) + std::string(DOAC_Sep) + "6|-U|after|before");
  // Action 4 ran: action 6 hands the same code back.
  main_->fDoAcTmr(0).SetTag("");
  Run("-U", "after|before");
  EXPECT_EQ(Navigations(), std::vector<std::string>{"http://a.com/3"});
}

TEST_F(PageKeysTest, DeleteOnlyAPageShownByShowNext) {
  // Show Next shows Green item 1 (it moves to Purple); the key deletes it.
  ShowNextByCode(*win_, "EOG", false);
  ASSERT_EQ(ListOf(kColPurple).size(), 1u);
  Run("-E");
  EXPECT_TRUE(ListOf(kColPurple).empty());
  EXPECT_EQ(PG_ShowState().OwnIE->status_text, "Page deleted from list.");
  // Page 4 opened directly: the user is asked, and No keeps the item.
  Open(H_PathToFileURL(File(4)));
  Answer("&No");
  Run("-E");
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].rfind("Delete using the Delete shortcut key not allowed.", 0), 0u);
  EXPECT_NE(messages_[0].find("show the green list and delete from there."), std::string::npos);
  EXPECT_EQ(ListOf(kColGreen).size(), 7u);
}

TEST_F(PageKeysTest, ReRequestShowSourceAndEditLinkFindTheItem) {
  const web::BrowserRef b = Open(H_PathToFileURL(File(5)));
  // -K hands the item back.
  EXPECT_EQ(Run("-K"), Item(5, P(5) + "::ERR::"));
  // -R checks the page again and moves the item to the colour the check gives.
  answers_["5"].present = false;
  Run("-R");
  EXPECT_EQ(checked_, std::vector<std::string>{"5"});
  EXPECT_EQ(ListOf(kColGreen).size(), 7u);
  EXPECT_EQ(b->status_text.rfind("Refreshed page requested. Page moved to ", 0), 0u) << b->status_text;
  // -S shows the page the link came from.
  prefix_.WriteFile("C:\\Velto Data\\pages\\from.htm", "<p>from</p>");
  fake_.SetForeground(b->hwnd);
  fake_.calls.clear();
  Run("-S");
  const auto nav = Navigations();
  ASSERT_EQ(nav.size(), 1u);
  EXPECT_NE(nav[0].find("from.htm"), std::string::npos);
}

TEST_F(PageKeysTest, BrowsingByNumbersGrabsTheTypedLink) {
  prefix_.WriteFile(File(3), "<HTML>\r\n<!--ORL\r\nEFK=True\r\nL~12=http://b.com/12\r\nL~13=http://b.com/13\r\nORL-->\r\n"
                             "<BODY>x</BODY></HTML>");
  const web::BrowserRef b = Open(H_PathToFileURL(File(3)));
  std::string last_text;
  for (std::int16_t key : {std::int16_t{'1'}, std::int16_t{'2'}, std::int16_t{platform::vbKeyBack},
                           std::int16_t{'3'}, std::int16_t{platform::vbKeyPageDown},
                           std::int16_t{platform::vbKeyReturn}, std::int16_t{platform::vbKeyEscape}}) {
    user_.AnswerWith([this, key, &last_text](Form& f) {
      last_text = Dlg(f).fMsg.Caption();
      user_.PressKey(key);
    });
  }
  Run("-GrabByNmr");
  EXPECT_EQ(grabbed_, std::vector<std::string>{"http://b.com/13 / Grabbed as link no. 13 from " + File(3)});
  EXPECT_NE(last_text.find("Grabbed: 13"), std::string::npos) << last_text;
  EXPECT_NE(std::find(fake_.calls.begin(), fake_.calls.end(), "Set ScrollPage"), fake_.calls.end());
  EXPECT_EQ(fake_.windows.back().members["ScrollPage"].AsNumber(), 1);
  (void)b;
}

TEST_F(PageKeysTest, BrowsingByNumbersSavesAWebPageFirstAndWaitsForIt) {
  prefix_.WriteFile(File(6), "<HTML>\r\n<!--ORL\r\nEFK=True\r\nL~1=http://b.com/1\r\nORL-->\r\n<BODY>x</BODY></HTML>");
  const web::BrowserRef b = Open("http://a.com/6");
  // The save ends after a few polls: the browser then shows the saved copy.
  int polls = 0;
  actions_.on_save = [&] { polls = 0; };
  platform::LoopTimer save_done([&] {
    if (++polls == 3) fake_.Navigate(b, H_PathToFileURL(File(6)));
  });
  save_done.SetInterval(20);
  save_done.SetEnabled(true);
  user_.AnswerWith([this](Form&) { user_.PressKey('1'); });
  user_.AnswerWith([this](Form&) { user_.PressKey(platform::vbKeyReturn); });
  user_.AnswerWith([this](Form&) { user_.PressKey(platform::vbKeyEscape); });
  Run("-GrabByNmr");
  save_done.SetEnabled(false);
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(grabbed_, std::vector<std::string>{"http://b.com/1 / Grabbed as link no. 1 from " + File(6)});

  // A save that never ends: the wait ends and the user is told.
  grabbed_.clear();
  fake_.Navigate(b, "http://a.com/7");
  fake_.SetForeground(b->hwnd);
  actions_.on_save = [] {};
  actions_.wait_seconds = 0.2f;
  Answer("&OK");
  Run("-GrabByNmr");
  EXPECT_EQ(messages_, std::vector<std::string>{"Could not save page. Use F7 or F2 first to grab and then try again"});
  EXPECT_TRUE(grabbed_.empty());
}

}  // namespace
}  // namespace velto::testing
