// The status text for the browser: IE_QueueStatusMsg keeps one pending text
// and queues the scheduler's action 4; action 4 waits while other work is
// queued or a dialog or menu is open, then hands the text to the key-check
// channel, whose server puts it into the current browser window's status
// line. Runs on the fake browser with the real scheduler and channel.
#include "tests/app/key_channel_fixture.h"

#include "keys/chkky_tables.h"
#include "pages/pg_show.h"
#include "web/ie_status.h"

namespace velto::testing {
namespace {

const std::string kStatusAc = std::to_string(kMtAcStatusText);

class StatusTextTest : public KeyChannelFixture {
 protected:
  void SetUp() override {
    KeyChannelFixture::SetUp();
    MainTmrfrm& m = LoadScheduler();
    web::IE_StatusState().scheduler = &m;
    web::IE_StatusState().context_pending = [this] { return context_pending_; };
  }
  // The scheduler's timers and the channel's server running, as after start.
  void Run() {
    MainTmrfrm& m = MainTmr();
    CHKKY_Configure(m, START_Paths().chkky);
    m.fDoAcTmr(0).SetEnabled(true);
  }
  std::string Status() { return fake_.windows[0].members["StatusText"].AsString(); }
  std::vector<std::string> StatusWrites() const {
    std::vector<std::string> out;
    for (const std::string& c : fake_.calls) {
      if (c.rfind("Set StatusText", 0) == 0) out.push_back(c);
    }
    return out;
  }

  bool context_pending_ = false;
};

// Each row starts from nothing queued and a stale pending text, then queues
// the texts in order (the scheduler does not run in between).
TEST_F(StatusTextTest, QueueingKeepsOnePendingTextAndOneAction) {
  struct Row {
    const char* name;
    std::vector<std::pair<std::string, bool>> texts;  // text, on-top check
    const char* always_on_top;                        // nullptr: entry missing
    bool context_pending;
    bool queued;
    std::string pending;
  };
  const std::vector<Row> rows{
      {"one text", {{"a", false}}, "False", false, true, "a"},
      {"the second of two wins", {{"a", true}, {"b", true}}, nullptr, false, true, "b"},
      {"an empty text behind a pending one keeps it", {{"a", false}, {"", false}}, nullptr, false, true, "a"},
      {"an empty text alone forgets the stale one", {{"", true}}, "True", false, true, ""},
      {"on-top check with AlwaysOnTop off", {{"a", true}}, "False", false, false, "stale"},
      {"on-top check with AlwaysOnTop missing", {{"a", true}}, nullptr, false, true, "a"},
      {"a pending context command", {{"a", false}}, "True", true, false, "stale"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DOAC_Cancel(MainTmr(), kStatusAc);
    web::IE_StatusState().PendingStatusText = "stale";
    if (row.always_on_top) {
      INI_PutV("Main", "AlwaysOnTop", row.always_on_top, MainIni(), kIniWriteDefault);
    } else {
      platform::WritePrivateProfileStringA("Main", "AlwaysOnTop", std::nullopt, MainIni());
    }
    context_pending_ = row.context_pending;
    for (const auto& [text, check] : row.texts) web::IE_QueueStatusMsg(text, check);
    EXPECT_EQ(DOAC_IsQueued(MainTmr(), kStatusAc), row.queued);
    EXPECT_EQ(web::IE_StatusState().PendingStatusText, row.pending);
    // Never more than one action 4 at a time.
    int count = 0;
    for (std::int32_t i = 0; i <= MainTmr().dDoAcTmr_MaxInx(); ++i) {
      if (DOAC_AcCode(MainTmr().fDoAcTmr(static_cast<std::int16_t>(i)).Tag()) == kStatusAc) ++count;
    }
    EXPECT_EQ(count, row.queued ? 1 : 0);
  }
}

TEST_F(StatusTextTest, ActionFourPostsOnlyTheLastTextToTheBrowser) {
  web::IE_QueueStatusMsg("first", false);
  web::IE_QueueStatusMsg("Done. 1/5 from green list.", false);
  Run();
  // Until the text is shown and action 4 has finished.
  ASSERT_TRUE(platform::RunNestedUntil(
      [&] { return Status() == "Done. 1/5 from green list." && !DOAC_IsQueued(MainTmr(), kStatusAc); }, 20000));
  EXPECT_EQ(StatusWrites().size(), 1u);
  EXPECT_EQ(web::IE_StatusState().PendingStatusText, "");
  EXPECT_FALSE(DOAC_IsQueued(MainTmr(), kStatusAc));
}

TEST_F(StatusTextTest, ActionFourWaitsWhileOtherWorkIsUnderWay) {
  web::IE_QueueStatusMsg("later", false);
  MSE_State().MSE_PopupActive = kTrue;  // a pop-up menu is open
  Run();
  // It keeps coming back while the menu is open, and posts nothing.
  platform::RunNestedUntil([] { return false; }, 300);
  EXPECT_TRUE(DOAC_IsQueued(MainTmr(), kStatusAc));
  EXPECT_EQ(web::IE_StatusState().PendingStatusText, "later");
  EXPECT_TRUE(StatusWrites().empty());
  MSE_State().MSE_PopupActive = kFalse;
  ASSERT_TRUE(platform::RunNestedUntil([&] { return Status() == "later"; }, 20000));
  EXPECT_EQ(errors_, std::vector<std::string>{});
}

// Showing a page drops the queued text: it would land on the new page.
TEST_F(StatusTextTest, ShowingAPageDropsTheQueuedText) {
  web::IE_QueueStatusMsg("old", false);
  web::BrowserRef used;
  ASSERT_TRUE(IE_OpenURL("http://b/", false, false, used));
  EXPECT_FALSE(DOAC_IsQueued(MainTmr(), kStatusAc));
}

}  // namespace
}  // namespace velto::testing
