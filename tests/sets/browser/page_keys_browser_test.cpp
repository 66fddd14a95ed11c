// Page keys on a list page in a real headless Chromium: Show Next puts a
// Green item's page into Velto's own window, and the codes reach the set
// window the way the key channel hands them over (a "-1|<code>" action of
// the set window). Deleting, re-requesting, showing the link's source,
// opening the web address with the page's fragment, a code waiting behind
// the browser's status text, and browsing by numbers, whose Page Down
// scrolls the page in the browser. On an X display of its own, a key typed
// with the browser's window in front goes the whole way through the key
// channel. Skipped when Chromium (or, for the typed key, Xvfb) is missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/grab_runner.h"
#include "app/start_paths.h"
#include "browse/chkky_state.h"
#include "channel/lcl_state.h"
#include "common/text/chunk.h"
#include "common/text/url.h"
#include "common/ui/doac.h"
#include "dialogs/msgbxform.h"
#include "keys/chkky_poll.h"
#include "keys/chkky_reg.h"
#include "keys/chkky_server.h"
#include "keys/chkky_tables.h"
#include "pages/lst_colour.h"
#include "pages/sets_settings.h"
#include "pages/uau_table.h"
#include "sets/grab/grab_links.h"
#include "sets/lists/lst_pagekeys.h"
#include "sets/window/set_shownext.h"
#include "sets/window/set_win_view.h"
#include "tests/keys/status_line_recorder.h"
#include "tests/pages/stand_in_checks.h"
#include "tests/sets/set_stand_ins.h"
#include "platform/key_state.h"
#include "tests/browse/chromium_pages.h"
#include "tests/browse/loopback_server.h"
#include "tests/dialogs/dialog_buttons.h"
#include "tests/sets/browser/chromium_fixture.h"
#include "tests/sets/table_only_check.h"
#include "tests/support/shipped_param.h"
#include "tests/support/xvfb_display.h"
#include "web/ie_objs.h"
#include "web/ie_status.h"

namespace velto::testing {
namespace {

using platform::Form;

class PageKeysInChromium : public InChromiumTest {
 protected:
  void SetUp() override {
    InChromiumTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    WriteSettings("CntRows=3\r\nMinWd=300\r\n");
    LCL_State().gPAFN_DirPages = "C:\\Velto Data\\pages\\";
    SET_State().HoardSetsIni = sets_;
    prefix_.WriteFile(sets_, "[Main]\r\n[S1]\r\nMaxReqNo=4\r\n");
    win_->dSetSecName = "S1";
    for (int n = 1; n <= 8; ++n) prefix_.WriteFile(File(n), "<p id=t>page " + std::to_string(n) + "</p>");
    // The codes run the real page keys, not the fixture's recorder.
    RestoreOp(&SetOps::LST_DoPageKeyAc);
    RestoreOp(&SetOps::LST_DoPageKeyAcK);
    // A grabbed link becomes a request of the set (GRAB_URL).
    prefix_.WriteFile("C:\\Velto Data\\param\\screens.ini", ShippedParam("screens.ini"));
    PAFN_State().gPAFN_MainDataDir = "C:\\Velto Data";
    prefix_.MakeDir(day_);
    LCL_State().DatedReqPath = day_ + "hd0101.htm";
    checks_.check = TableOnlyCheck(/*present=*/false, /*split_fragment=*/false);
    checks_.colour = [](bool, bool, const std::string&, std::string&) { return kClrBlue; };
    GRAB_State().reset();
    SET_InstallServices();
  }
  void TearDown() override {
    SET_Services().reset();
    LST_PageKeyHooks().reset();
    LCL_State().reset();
    InChromiumTest::TearDown();
  }
  static std::string File(int n) { return "C:\\Velto Data\\pages\\" + std::to_string(n) + ".htm"; }
  // A code as the key channel hands it to the set window.
  void Key(const std::string& code) { win_->pDoAcFromTmr(-1, code); }
  // The page `n` of the page table answers at `url` on the web.
  void SetWebAddress(int n, const std::string& url) {
    std::string& key = UAU_Table().UAUKeyList(pages_[n]);
    key = CHUNK_Get(1, key) + "|" + url;
  }
  // The next message box: its text kept, `button` pressed.
  void Answer(const std::string& button) {
    user_.AnswerWith([this, button](Form& f) {
      messages_.push_back(Dlg(f).fMsg.Caption());
      user_.Click(Button(f, button));
    });
  }
  std::string Read(const std::string& path) {
    std::ifstream f(prefix_.NativeExact(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }

  const std::string sets_ = "C:\\Velto Data\\param\\HoardSets.ini";
  const std::string day_ = "C:\\Velto Data\\pages\\~data\\2025-01\\";
  std::vector<std::string> messages_, posted_;
  StatusLineRecorder status_line_{posted_};
  StandInChecks checks_;
};

TEST_F(PageKeysInChromium, KeysActOnTheItemOfTheShownPage) {
  LoopbackServer site;
  site.Add(0, "/4", {"<title>live</title><p id=t>live</p>"});
  prefix_.WriteFile("C:\\Velto Data\\pages\\from.htm", "<p id=t>from</p>");

  // Show Next shows Green item 1 (it moves to Purple); Delete removes it.
  ShowNextByCode(*win_, "EOG", false);
  const BrowserRef own = PG_ShowState().OwnIE;
  ASSERT_TRUE(own != nullptr);
  ASSERT_TRUE(WaitLoaded(own, H_PathToFileURL(File(1)))) << Eval(own, "location.href");
  ASSERT_EQ(ListOf(kColPurple).size(), 1u);
  Key("-E");
  EXPECT_TRUE(ListOf(kColPurple).empty());
  EXPECT_EQ(own->status_text, std::string(kPkDeleted));
  EXPECT_TRUE(messages_.empty());

  // The next one: re-requested, the check finds it gone, so it moves on.
  ShowNextByCode(*win_, "EOG", false);
  ASSERT_TRUE(WaitLoaded(own, H_PathToFileURL(File(2)))) << Eval(own, "location.href");
  answers_["2"].present = false;
  Key("-R");
  EXPECT_EQ(checked_.back(), "2");
  EXPECT_TRUE(ListOf(kColPurple).empty());
  EXPECT_EQ(own->status_text.rfind("Refreshed page requested. Page moved to ", 0), 0u) << own->status_text;

  // Its link's source page in the same window.
  Key("-S");
  ASSERT_TRUE(WaitLoaded(own, H_PathToFileURL("C:\\Velto Data\\pages\\from.htm"))) << Eval(own, "location.href");
  EXPECT_EQ(Eval(own, "document.getElementById('t').textContent"), "from");
  EXPECT_EQ(own->status_text, std::string(kPkLinkSourceDone));

  // Page 4 opened directly: Delete asks instead, and No keeps the item.
  BrowserRef used;
  ASSERT_TRUE(IE_OpenURL(H_PathToFileURL(File(4)), false, false, used));
  ASSERT_TRUE(WaitLoaded(used, H_PathToFileURL(File(4)))) << Eval(used, "location.href");
  const std::size_t green = ListOf(kColGreen).size();
  Answer("&No");
  Key("-E");
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].rfind("Delete using the Delete shortcut key not allowed.", 0), 0u) << messages_[0];
  EXPECT_EQ(ListOf(kColGreen).size(), green);
  EXPECT_EQ(user_.PendingAnswers(), 0u);

  // The user moves to a part of the page; Refresh using the browser opens
  // its web address at that part. While the browser's status text waits,
  // the key waits behind it and runs when the scheduler hands it back.
  SetWebAddress(4, site.Origin(0) + "/4");
  ASSERT_EQ(Eval(used, "(location.hash = 'part2', location.hash)"), "#part2");
  ASSERT_TRUE(WaitForPage([&] { return web::IE_CurURL(used) == H_PathToFileURL(File(4)) + "#part2"; }))
      << web::IE_CurURL(used);
  std::int32_t slot = 0;
  DOAC_Queue(*main_, web::kIeStatusAc, DOAC_Flags(false, true, true), slot, -1);
  Key("-U");
  const std::string waiting = std::string(web::kIeStatusAc) + std::string(DOAC_Sep) + "6|-U|";
  ASSERT_EQ(main_->Queued(), waiting);
  Settle(300);
  EXPECT_TRUE(site.Requests().empty());
  EXPECT_EQ(Eval(used, "location.href"), H_PathToFileURL(File(4)) + "#part2");
  // Action 4 ran; the scheduler runs action 6 with its text.
  main_->fDoAcTmr(0).SetTag("");
  std::string item;
  LST_DoPageKeyAc("-U", "", "", item);
  ASSERT_TRUE(WaitLoaded(used, site.Origin(0) + "/4#part2")) << Eval(used, "location.href");
  EXPECT_EQ(Eval(used, "document.title"), "live");
  // The fragment stays in the browser; the server is asked for the page.
  ASSERT_FALSE(site.Requests().empty());
  EXPECT_EQ(site.Requests()[0].method + " " + site.Requests()[0].path, "GET /4");
  EXPECT_TRUE(main_->Queued().empty());
}

TEST_F(PageKeysInChromium, BrowsingByNumbersGrabsTheTypedLinkAndScrollsThePage) {
  // The grabbed link's page is checked against the page table alone.
  checks_.Install();
  // A long page whose block names its links, with their labels shown.
  std::string body;
  for (int i = 0; i < 300; ++i) body += "<p>line " + std::to_string(i) + "</p>";
  prefix_.WriteFile(File(1), "<HTML>\r\n<!--ORL\r\nEFK=True\r\nL~12=http://b.com/12\r\nL~13=http://b.com/13\r\n"
                             "ORL-->\r\n<BODY>" + body + "</BODY></HTML>");
  ShowNextByCode(*win_, "EOG", false);
  const BrowserRef own = PG_ShowState().OwnIE;
  ASSERT_TRUE(own != nullptr);
  ASSERT_TRUE(WaitLoaded(own, H_PathToFileURL(File(1)))) << Eval(own, "location.href");
  ASSERT_EQ(Eval(own, "window.scrollY"), "0");
  std::vector<std::string> texts;
  for (std::int16_t key : {std::int16_t{'1'}, std::int16_t{'2'}, std::int16_t{platform::vbKeyBack},
                           std::int16_t{'3'}, std::int16_t{platform::vbKeyPageDown},
                           std::int16_t{platform::vbKeyReturn}, std::int16_t{platform::vbKeyEscape}}) {
    user_.AnswerWith([this, key, &texts](Form& f) {
      texts.push_back(static_cast<Msgbxform&>(f).fMsg.Caption());
      user_.PressKey(key);
    });
  }
  Key("-GrabByNmr");
  EXPECT_EQ(user_.PendingAnswers(), 0u);
  ASSERT_EQ(texts.size(), 7u);
  EXPECT_NE(texts[4].find("Link No: 13"), std::string::npos) << texts[4];
  EXPECT_NE(texts[6].find("Grabbed: 13"), std::string::npos) << texts[6];
  // Page Down went to the browser: the page scrolled.
  EXPECT_TRUE(WaitForPage([&] { return TXT_Val(Eval(own, "window.scrollY")) > 0; })) << Eval(own, "window.scrollY");
  // Link 13 became a request of the set and a Blue item.
  ASSERT_EQ(win_->pUbndLst(kClrBlue), 1);
  const std::int32_t page = UAU_FindKeyInTable("", "http://b.com/13");
  ASSERT_GE(page, 0);
  EXPECT_EQ(CHUNK_GetN(1, L_GetS(*win_->ColourList(kClrBlue), 1, "")), page);
  const std::string request = Read(day_ + "hd0101.INI");
  EXPECT_NE(request.find("AbsURLs=http://b.com/13\r\n"), std::string::npos) << request;
  EXPECT_NE(request.find("Save_Comments=Grabbed as link no. 13 from " + File(1) + "\r\n"), std::string::npos)
      << request;
  EXPECT_EQ(request.find("b.com/12"), std::string::npos);
  EXPECT_EQ(posted_, (std::vector<std::string>{"Page requested & added to current set [S1]. "}));
}

// The same window on an X display: a key typed while the browser's window is
// the active one travels the whole key channel (key state, poll, request,
// the grab queue of Hoarddetl.ini, the queue's runner) to the set window.
class PageKeysTypedInChromium : public PageKeysInChromium {
 protected:
  PageKeysTypedInChromium() { headless_ = false; }
  void SetUp() override {
    if (!XvfbDisplay::ToolsPresent()) GTEST_SKIP() << "Xvfb, xdotool or xprop missing";
    ASSERT_TRUE(display_.Start()) << "Xvfb did not start";
    PageKeysInChromium::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    platform::ResetKeyStateForTest();
    CHKKY_State().reset();
    CHKKY_Tables().reset();
    CHKKY_State().KeyReqIni = "C:\\Velto Data\\chkky.ini";
    CHKKY_Client().DetlIni = detl_;
    START_Paths().detl = detl_;
  }
  void TearDown() override {
    CHKKY_State().reset();
    CHKKY_Tables().reset();
    CHKKY_Client() = ChkClientSettings();
    START_Paths() = StartPaths();
    PageKeysInChromium::TearDown();
    platform::ResetKeyStateForTest();
  }
  // Down over a few polls, then up and one more poll.
  static void Type(const std::string& key) {
    ShellOutput("xdotool keydown " + key);
    for (int i = 0; i < 3; ++i) {
      usleep(20000);
      CHKKY_PollKeys();
    }
    ShellOutput("xdotool keyup " + key);
    usleep(20000);
    CHKKY_PollKeys();
  }

  XvfbDisplay display_;
  const std::string detl_ = "C:\\Velto Data\\Hoarddetl.ini";
};

TEST_F(PageKeysTypedInChromium, DeleteTypedInTheBrowserDeletesTheShownItem) {
  // Delete bound to "-E" on the browser screen, registered with the server.
  CHKKY_ReqAction("-E", false, CHKKY_VKcode(platform::vbKeyDelete, 0), "", false, false);
  ASSERT_TRUE(CHKKY_ServeRequests());
  ShowNextByCode(*win_, "EOG", false);
  const BrowserRef own = PG_ShowState().OwnIE;
  ASSERT_TRUE(own != nullptr);
  ASSERT_TRUE(WaitLoaded(own, H_PathToFileURL(File(1)))) << Eval(own, "location.href");
  ASSERT_EQ(ListOf(kColPurple).size(), 1u);
  const std::string window = XvfbDisplay::WindowOf(BrowserHost::Get().ProcessId());
  ASSERT_FALSE(window.empty()) << "no browser window on the display";

  // Another program in front: the key does nothing.
  XvfbDisplay::SetActive("0x1");
  Type("Delete");
  EXPECT_EQ(INI_GetV("Main", "SecListHoard", detl_, INI_MissingMode::kEmpty), "");

  // The browser in front: the code is queued for the runner, which hands it
  // to the set window.
  XvfbDisplay::SetActive(window);
  Type("Delete");
  EXPECT_EQ(INI_GetV("Main", "SecListHoard", detl_, INI_MissingMode::kEmpty), "{-E|}");
  GRAB_RunQueuedAcs();
  EXPECT_TRUE(WaitForPage([&] { return ListOf(kColPurple).empty(); }));
  EXPECT_EQ(own->status_text, std::string(kPkDeleted));
  EXPECT_EQ(ListOf(kColGreen).size(), 7u);
  EXPECT_TRUE(messages_.empty());
}

}  // namespace
}  // namespace velto::testing
