// The supervision's messages: the warning about too many restarts and the
// report of a silent program, shown through the dialog engine's counted
// message and answered by the test as the user.
#include <gtest/gtest.h>

#include <functional>

#include "app/fetcher_diag.h"
#include "dialogs/mb_state.h"
#include "dialogs/msgbxform.h"
#include "platform/test_user.h"
#include "platform/user_input.h"
#include "tests/app/app_fixture.h"

namespace velto::testing {
namespace {

class SupervisionTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    platform::HeadlessBackend::Instance().SetQuiet(true);
    user_.Reset();
    DC_InitRsltQueue(kParamDir);
    INI_PutV("Main", "WWWGetRESTARTCnt4Msg ", 2, Rslt(), -1);
  }
  void TearDown() override {
    user_.Reset();
    AppFixture::TearDown();
  }
  static const std::string& Rslt() { return DC_State().rslt_queue; }
  platform::TestUser user_;
};

TEST_F(SupervisionTest, RestartWarningComesAtTheCountAndTheAnswerDecides) {
  // Below the count nothing shows: the queued answer stays unused.
  user_.Answer(1);
  DC_Sup().restart_count = 1;
  DC_RestartCountMsg();
  EXPECT_EQ(user_.PendingAnswers(), 1u);
  // At the count: "Yes" starts counting anew.
  DC_Sup().restart_count = 2;
  DC_RestartCountMsg();
  EXPECT_EQ(user_.PendingAnswers(), 0u);
  EXPECT_EQ(DC_Sup().restart_count, 0);
  EXPECT_FALSE(DC_Sup().stopped);
  // "No" stops the checks: no further warning, no further watchdog pass.
  DC_Sup().restart_count = 3;
  user_.Answer(2);
  DC_RestartCountMsg();
  EXPECT_TRUE(DC_Sup().stopped);
  user_.Answer(1);
  DC_RestartCountMsg();
  EXPECT_EQ(user_.PendingAnswers(), 1u);
  LoadScheduler();
  DC_WatchHelpers();
  EXPECT_FALSE(DOAC_IsQueued(MainTmr(), "-42"));
  // The count the user kept is stored back.
  EXPECT_EQ(INI_GetV("Main", "WWWGetRESTARTCnt4Msg", Rslt(), INI_MissingMode::kEmpty), "2");
}

TEST_F(SupervisionTest, SilentProgramIsLoggedAndTheUserToldOnlyWhenTheDiskIsFull) {
  const std::pair<const char*, bool> cases[] = {{"0", false}, {"999999999999999999", true}};
  for (const auto& [limit, told] : cases) {
    SCOPED_TRACE(limit);
    errors_.clear();
    user_.Reset();
    DC_Sup().reset();
    INI_PutV("Main", "WWWGetBytes4RESTARTMsg", limit, Rslt(), -1);
    user_.Answer(1);
    DC_DeadHelperMsg(kLogFetcherDead, "page fetcher [net connection]");
    EXPECT_EQ(user_.PendingAnswers(), told ? 0u : 1u);
    EXPECT_EQ(errors_, std::vector<std::string>{"83445@DC_WatchHelpers"});
    EXPECT_EQ(DC_Sup().restart_count, 1);
  }
}

// Runs `act` on the diagnostics dialog once it shows and `ready` holds
// (checked on every pass of the loop), as a user would.
void WhenDiagShows(std::function<void(Msgbxform&)> act, std::function<bool()> ready = [] { return true; }) {
  platform::RunOnLoop([act, ready] {
    for (platform::Form& f : platform::Forms()) {
      auto* d = dynamic_cast<Msgbxform*>(&f);
      if (d != nullptr && d->Visible() && d->Caption().find(kDiagTitle) != std::string::npos && ready()) {
        act(*d);
        return;
      }
    }
    WhenDiagShows(act, ready);
  });
}

int OpenDialogs() {
  int n = 0;
  for (platform::Form& f : platform::Forms()) n += dynamic_cast<Msgbxform*>(&f) != nullptr ? 1 : 0;
  return n;
}

// The page fetcher's answer to the ping the dialog sent.
void FetcherAnswers() {
  Q_Append(DC_State().rslt_queue, std::string(kQReply) + "|" + DC_Sup().awaited_key, 1, kQSideFileSize);
}

TEST_F(SupervisionTest, DiagnosticsWaitsForTheFetcherAndReportsItsAnswer) {
  LoadScheduler();
  std::string waiting, report;
  WhenDiagShows([&](Msgbxform& d) {
    waiting = d.fMsg.Caption();
    FetcherAnswers();
  });
  user_.AnswerWith([&](platform::Form& f) {
    auto& d = dynamic_cast<Msgbxform&>(f);
    report = d.fMsg.Caption();
    platform::UserClick(d.fButton(1));
  });
  DC_FetcherDiagDlg();
  EXPECT_NE(waiting.find("Message sent to Velto page fetcher. Waiting for response. Secs Since sent: "),
            std::string::npos)
      << waiting;
  EXPECT_NE(waiting.find("PageFetcher Exe: "), std::string::npos) << waiting;
  EXPECT_NE(report.find("Velto page fetcher responded in less than "), std::string::npos) << report;
  EXPECT_EQ(user_.PendingAnswers(), 0u);
  // Every message dialog is gone.
  EXPECT_EQ(OpenDialogs(), 0);
}

TEST_F(SupervisionTest, DiagnosticsButtonsActAndLeaveTheDialogOpen) {
  LoadScheduler();
  const std::string dir_ini = "C:\\Program Files\\Velto\\Dir.ini";
  // "Main Data Dir" asks for the folder and keeps the dialog; Esc ends it.
  user_.AnswerWith([](platform::Form& f) {
    auto& box = dynamic_cast<Msgbxform&>(f);
    box.fTextBox(0).SetText("C:\\Other Data");
    platform::UserClick(box.fButton(1));
  });
  bool pressed_again = false;
  WhenDiagShows([&](Msgbxform& d) {
    platform::UserClick(d.fButton(3));
    WhenDiagShows(
        [&](Msgbxform& again) {
          pressed_again = true;
          platform::UserClick(again.fButton(1));
        },
        [&] { return user_.PendingAnswers() == 0; });
  });
  DC_FetcherDiagDlg();
  EXPECT_TRUE(pressed_again);
  EXPECT_EQ(user_.PendingAnswers(), 0u);
  EXPECT_EQ(INI_GetV("Main", "Main Data Dir", dir_ini, INI_MissingMode::kEmpty), "C:\\Other Data");
  EXPECT_EQ(OpenDialogs(), 0);
}

}  // namespace
}  // namespace velto::testing
