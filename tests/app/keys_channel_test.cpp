// The key request channel with its server running in Velto's scheduler
// window (action -30 woken by every write of the in-memory MaxReq), and
// Velto's client of it: registration, run now, dropping the client, two
// requests taken in one run, the time-out, and the texts of the requests.
#include "tests/app/key_channel_fixture.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "browse/chkky_state.h"
#include "channel/fetcherr.h"
#include "common/text/chunk.h"
#include "keys/chkky_reg.h"
#include "keys/chkky_server.h"
#include "keys/chkky_tables.h"
#include "keys/keys_map.h"
#include "keys/kreq_client.h"
#include "testing/test_user.h"
#include "sets/window/blockssetfrm.h"
#include "sets/menus/set_defaults.h"
#include "sets/state/set_state.h"
#include "web/ie_access.h"

namespace velto::testing {
namespace {

class KeyChannelTest : public KeyChannelFixture {
 protected:
  void SetUp() override {
    KeyChannelFixture::SetUp();
    CHKKY_Tables().RunKeyActions = [this](const std::string& section, bool found, std::int32_t index,
                                         const std::vector<web::BrowserRef>&) {
      ran_.push_back(section + (found ? ":found " : ":none ") + std::to_string(index));
    };
  }
  // The scheduler running with the channel handed its host and file, as
  // the start-up does.
  void StartScheduler() {
    MainTmrfrm& m = LoadScheduler();
    m.fDoAcTmr(0).SetEnabled(true);
    CHKKY_Configure(m, START_Paths().chkky);
  }
  std::string Req(const std::string& section, const std::string& key) const {
    return INI_GetV(section, key, START_Paths().chkky, INI_MissingMode::kMarker);
  }
  KeyRequest Register(const std::string& vk, const std::string& client = "Hoard") const {
    KeyRequest r;
    r.VKcode = vk;
    r.ChkForeground = kChkAnyIE;
    r.Action = "-10";
    r.StartAc = "3";
    r.ClientID = client;
    return r;
  }
  // Runs the loop until the server has served request `n` (a generous bound
  // so a loaded machine only makes it slower), then a little more so that
  // nothing beyond it is left unseen.
  void PumpUntilServed(std::int32_t n) {
    platform::RunNestedUntil([n] { return CHKKY_Tables().LastServedReq >= n; }, 20000);
    platform::RunNestedUntil([] { return false; }, 50);
  }

  std::vector<std::string> ran_;
};

TEST_F(KeyChannelTest, RegistrationRunNowAndDropAreServedInsideTheWait) {
  // A request file of an earlier run is deleted by the first request.
  prefix_.WriteFile("C:\\Velto Data\\chkky.ini", "[K57]\r\nStartAc=3\r\n");
  platform::ProfileClearCache();
  StartScheduler();
  ASSERT_TRUE(KREQ_PostRequest(Register("-16|-18|-17|120")));
  EXPECT_EQ(Req("K1", "ChkCnt"), "1");
  EXPECT_EQ(Req("K57", "StartAc"), std::string(INI_NotFound));
  EXPECT_EQ(CHKKY_Tables().KeyCombos, (std::vector<std::string>{"4|-1|-2|-3|4"}));
  EXPECT_EQ(CHKKY_Tables().WatchedKeyCodes, (std::vector<std::int32_t>{0, 16, 18, 17, 120}));
  ASSERT_TRUE(KREQ_PostRequest(Register("-16|-18|-17|120")));
  EXPECT_EQ(CHKKY_Tables().ComboRequests, (std::vector<std::string>{"K1|K2"}));

  // Run now, on the current window.
  CHKKY_State().CurrentIE = window_;
  KeyRequest now;
  now.StartAc = "4";
  now.ClientID = "Hoard";
  now.Action = "-10";
  ASSERT_TRUE(KREQ_PostRequest(now));
  EXPECT_EQ(ran_, (std::vector<std::string>{"K3:found 0"}));
  EXPECT_EQ(Req("K3", "ChkCnt"), "1");

  // Dropping the client empties the tables.
  KeyRequest drop;
  drop.StartAc = "5";
  drop.ClientID = "Hoard";
  KREQ_PostRequest(drop, false);
  PumpUntilServed(4);
  EXPECT_TRUE(CHKKY_Tables().KeyCombos.empty());
  EXPECT_EQ(CHKKY_Tables().WatchedKeyCodes, (std::vector<std::int32_t>{0}));
  EXPECT_EQ(CHKKY_Tables().LastServedReq, 4);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
}

TEST_F(KeyChannelTest, TwoRequestsPostedBeforeTheServerRunsAreTakenInOrder) {
  StartScheduler();
  CHKKY_State().CurrentIE = window_;
  KeyRequest now;
  now.StartAc = "4";
  now.ClientID = "Hoard";
  KREQ_PostRequest(now, false);
  KREQ_PostRequest(now, false);
  EXPECT_TRUE(ran_.empty());
  PumpUntilServed(2);
  EXPECT_EQ(ran_, (std::vector<std::string>{"K1:found 0", "K2:found 0"}));
  // Status text: the window gets it, and Parm is emptied.
  KREQ_PostShort("1", "Form Data Saved.");
  PumpUntilServed(3);
  EXPECT_EQ(Req("K3", "Parm"), "");
  EXPECT_EQ(window_->status_text, "Form Data Saved.");
}

// Bringing the browser forward for a status text lets the loop run, and the
// server may take the next request meanwhile: both texts still reach the
// browser. The first used to be read from the request served last (already
// emptied) and was lost: Grab URL's text never showed while the browser was
// slow to answer.
TEST_F(KeyChannelTest, AStatusTextIsShownWhenTheServerTakesAnotherRequestWhileTheBrowserAnswers) {
  struct SlowBrowser : web::FakeIeAccess {
    std::vector<std::string> shown;
    std::function<void()> while_focusing;
    web::PageCall Focus(const web::BrowserRef& page) override {
      if (auto meanwhile = std::exchange(while_focusing, nullptr)) meanwhile();
      return FakeIeAccess::Focus(page);
    }
    web::PageCall Set(const web::BrowserRef& page, std::string_view member, const web::JsonValue& value) override {
      if (member == "StatusText") shown.push_back(value.AsString());
      return FakeIeAccess::Set(page, member, value);
    }
  } browser;
  CHKKY_State().CurrentIE = browser.AddWindow("http://a/", "A");
  web::IE_SetAccess(&browser);
  StartScheduler();
  browser.while_focusing = [] {
    KREQ_PostShort("1", "Added: 1 blue");
    CHKKY_ServeRequests();
  };
  KREQ_PostShort("1", "Page requested & added to current set [1/1]. ");
  PumpUntilServed(2);
  web::IE_SetAccess(&fake_);
  EXPECT_EQ(browser.shown, (std::vector<std::string>{"Added: 1 blue", "Page requested & added to current set [1/1]. "}));
}

TEST_F(KeyChannelTest, AServerThatNeverAnswersEndsTheWaitWithoutBlockingTheLoop) {
  // No scheduler: nothing serves the requests.
  CHKKY_State().KeyReqIni = START_Paths().chkky;
  bool loop_ran = false;
  platform::RunOnLoop([&] { loop_ran = true; });
  ::testing::internal::CaptureStderr();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(KREQ_PostRequest(Register("120")));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
  EXPECT_FALSE(KREQ_PostRequest(Register("121")));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(loop_ran);
  EXPECT_EQ(CHKKY_Tables().unanswered, 2);
  // Said once per run.
  EXPECT_NE(err.find("K1 was not answered"), std::string::npos);
  EXPECT_EQ(err.find("K2"), std::string::npos);
  // The requests stay for a later run of the server.
  EXPECT_EQ(Req("K2", "ChkCnt"), "0");
}

TEST_F(KeyChannelTest, RequestTextsOfVeltosCodes) {
  StartScheduler();
  CHKKY_Client().DetlIni = "C:\\Velto Data\\param\\Hoarddetl.ini";
  CHKKY_Client().PagesFolder = "C:\\Velto Data\\pages\\";
  std::string last_fn = "XX";
  CHKKY_Hooks().SetLastFnCode = [&](const std::string& code) { last_fn = code; };
  EXPECT_EQ(CHKKY_VKcode(120, 0), "-16|-18|-17|120");
  EXPECT_EQ(CHKKY_VKcode(118, 3), "16|-18|17|118");
  EXPECT_EQ(CHKKY_VKcode(118, 7), "16|18|17|118");

  // A forced registration of a grab code.
  CHKKY_ReqAction("EZ", false, "-16|-18|-17|120", "EZ|True|True", true);
  EXPECT_EQ(Req("K1", "StartAc"), "3");
  EXPECT_EQ(Req("K1", "Action"), "-21|-20|-10");
  EXPECT_EQ(Req("K1", "AcParm0"), std::string(INI_NotFound));
  EXPECT_EQ(Req("K1", "AcParm2"), "Main|SecListHoard|C:\\Velto Data\\param\\Hoarddetl.ini|EZ");
  EXPECT_EQ(Req("K1", "ClientID"), "Hoard");
  EXPECT_EQ(Req("K1", "ChkForeground"), kChkAnyIE);
  EXPECT_EQ(Req("K1", "ShowAppIfErr"), "Velto Hoardix");
  AcReqRec grab;
  DC_TextToAcRec(Req("K1", "AcParm1"), grab);
  EXPECT_EQ(grab.SaveMode, "c");
  EXPECT_EQ(grab.InfoFile, "C:\\Velto Data\\pages\\");
  EXPECT_TRUE(grab.WantSelection);
  EXPECT_EQ(grab.StatusTemplate, "Hoardix Started. Looking for Links. Please Wait.");
  EXPECT_EQ(last_fn, "EZ");

  // BY forced: no parameters.
  CHKKY_ReqAction("BY", false, "-16|-18|-17|121", "BY|True|True", true);
  EXPECT_EQ(Req("K2", "Action"), "-21|-11");
  EXPECT_EQ(Req("K2", "AcParm1"), std::string(INI_NotFound));

  // Any other code queues its key map entry, "|" made ">>".
  CHKKY_ReqAction("EIS", false, "-16|-18|-17|119", "EIS|True", false);
  EXPECT_EQ(Req("K3", "Action"), "-10");
  EXPECT_EQ(CHUNK_Get(4, Req("K3", "AcParm0")), "EIS>>True");

  // Save Page As run now: StartAc 4, no key, the save record saves frames.
  last_fn = "XX";
  CHKKY_ReqAction("EK1", true, "", "", false);
  EXPECT_EQ(Req("K4", "StartAc"), "4");
  EXPECT_EQ(Req("K4", "VKcode"), "");
  AcReqRec save;
  DC_TextToAcRec(Req("K4", "AcParm0"), save);
  EXPECT_EQ(save.WantFrames, "True");
  EXPECT_EQ(save.StatusTemplate, "Save Page Started. Please Wait.");
  EXPECT_EQ(last_fn, "EK");
}

TEST_F(KeyChannelTest, RebuildingTheKeyMapRegistersTheBrowserKeysInOneBatch) {
  prefix_.WriteFile("C:\\Velto Data\\param\\keydef.ini",
                    "[Keys]\r\nReqd Key defns={}|{}|{}|{}|{}\r\nKC120=[EZ|True];[ 0| 4];[ 0]\r\n"
                    "KC118=[EK|True];[ 4];[ 0| 3]\r\nKC119=[EIS|True];[ 0];[ 0]\r\n");
  platform::ProfileClearCache();
  StartScheduler();
  KEYS_State().KeyCodeList = "33|123";
  KEYS_State().AfterBuild = CHKKY_ReRegister;
  KEYS_BuildMap();
  // Posted without waiting: follow flag, drop, three keys.
  EXPECT_EQ(Req("K1", "StartAc"), "2");
  EXPECT_EQ(Req("K2", "StartAc"), "5");
  EXPECT_EQ(Req("K5", "VKcode"), "-16|-18|-17|120");
  EXPECT_EQ(Req("K5", "ChkCnt"), "0");
  EXPECT_EQ(CHKKY_Tables().LastServedReq, 0);
  PumpUntilServed(5);
  EXPECT_EQ(CHKKY_Tables().LastServedReq, 5);
  EXPECT_TRUE(CHKKY_Tables().FollowForegroundIE);
  EXPECT_EQ(CHKKY_Tables().KeyCombos,
            (std::vector<std::string>{"4|-1|-2|-3|4", "4|1|-2|3|4", "4|-1|-2|-3|5"}));
  EXPECT_EQ(CHKKY_Tables().WatchedKeyCodes, (std::vector<std::int32_t>{0, 16, 18, 17, 118, 120}));
  // Rebuilt again: the client's keys are replaced as a whole.
  KEYS_BuildMap();
  PumpUntilServed(10);
  EXPECT_EQ(CHKKY_Tables().KeyCombos.size(), 3u);
  EXPECT_EQ(CHKKY_Tables().ComboRequests[0], "K8");
}

// The set window's Save Page As item hands "EK1" to the channel, which runs
// it now; the last function is "EK" as soon as the request is handed over.
TEST_F(KeyChannelTest, SavePageAsFromTheSetWindowsMenuRunsNowAndLeavesEK) {
  StartScheduler();
  CHKKY_Client().DetlIni = "C:\\Velto Data\\param\\Hoarddetl.ini";
  CHKKY_Client().PagesFolder = "C:\\Velto Data\\pages\\";
  SET_ResetForTest();
  std::string last_fn;
  SET_Hooks().GetLastFnCode = [&] { return last_fn; };
  SET_Hooks().SetLastFnCode = [&](const std::string& code) { last_fn = code; };
  CHKKY_Hooks().SetLastFnCode = SET_Hooks().SetLastFnCode;
  auto set = platform::NewForm<BlocksSetfrm>();
  set->Load();
  SET_SetCurrentWin(set);
  set->Show();
  platform::TestUser user;
  user.PickMenu(*set, "fMnu_EG");
  EXPECT_EQ(last_fn, "EK");
  EXPECT_EQ(Req("K1", "StartAc"), "4");
  AcReqRec save;
  DC_TextToAcRec(Req("K1", "AcParm0"), save);
  EXPECT_EQ(save.WantFrames, "True");
  EXPECT_EQ(save.StatusTemplate, "Save Page Started. Please Wait.");
  set->Unload();
  SET_ResetForTest();
}

}  // namespace
}  // namespace velto::testing
