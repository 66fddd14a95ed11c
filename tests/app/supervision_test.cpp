// The supervision's messages: the warning about too many restarts and the
// report of a silent program, shown through the dialog engine's counted
// message and answered by the test as the user.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "app/fetcher_diag.h"
#include "dialogs/msgbxform.h"
#include "platform/headless.h"
#include "platform/profile.h"
#include "testing/test_user.h"
#include "platform/user_input.h"
#include "common/text/chunk.h"
#include "runtime/clock.h"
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
    INI_PutV("Main", "WWWGetRESTARTCnt4Msg ", 2, Rslt(), kIniWriteDefault);
  }
  void TearDown() override {
    user_.Reset();
    AppFixture::TearDown();
  }
  static const std::string& Rslt() { return DC_State().rslt_queue; }
  // The watchdog against stand-in programs whose fetcher is killed or falls
  // silent (below).
  void WatchAFetcherThatGoes(bool killed);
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
    INI_PutV("Main", "WWWGetBytes4RESTARTMsg", limit, Rslt(), kIniWriteDefault);
    user_.Answer(1);
    DC_DeadHelperMsg(kErrFetcherDead, "page fetcher [net connection]");
    EXPECT_EQ(user_.PendingAnswers(), told ? 0u : 1u);
    EXPECT_EQ(errors_, std::vector<std::string>{"83445@DC_WatchHelpers"});
    EXPECT_EQ(DC_Sup().restart_count, 1);
  }
}

// A ping that could not be written (a full disk) reached no program: the
// next pass sends it again instead of restarting the program that never saw
// it, for the fetcher's ping and the localiser's alike; the round goes on
// once the pings are answered.
TEST_F(SupervisionTest, APingThatCouldNotBeWrittenIsSentAgainAndBlamesNoOne) {
  INI_PutV("Main", "ShellTimeout", "0.01", Rslt(), kIniWriteDefault);
  DCSupState& sup = DC_Sup();
  sup.get2locl = std::string(kParamDir) + "DC_get2locl.ini";
  LoadScheduler();
  platform::CreateWindow("Test", kFetcherCaption);
  platform::CreateWindow("Test", kLocaliserCaption);
  std::string ping_file = Q_SideFileName(1, 1, DC_State().req_queue, kQSideFileSize);
  ping_file = ping_file.substr(ping_file.rfind('\\') + 1);
  auto answer = [&] { Q_Append(Rslt(), std::string(kQReply) + "|" + sup.awaited_key, 1, kQSideFileSize); };
  for (std::string_view letter : {kQLetterFetcher, kQLetterLocaliser}) {
    SCOPED_TRACE(std::string(letter));
    // The file of the pings cannot be written for one pass.
    platform::ProfileTesting().unwritable_name = ping_file;
    DC_WatchHelpers();
    platform::ProfileTesting().unwritable_name.clear();
    EXPECT_EQ(sup.awaited_key, "");
    DC_WatchHelpers();
    ASSERT_EQ(CHUNK_Get(1, sup.awaited_key), letter);
    EXPECT_TRUE(errors_.empty()) << ::testing::PrintToString(errors_);
    answer();
    if (letter == kQLetterFetcher) {
      // Answered: the localiser is pinged through the fetcher; its answer
      // ends the round before the localiser's ping is made to fail.
      DC_WatchHelpers();
      ASSERT_EQ(CHUNK_Get(1, sup.awaited_key), kQLetterLocaliser);
      answer();
      DC_WatchHelpers();
      // The next round's fetcher ping, answered at once.
      DC_WatchHelpers();
      ASSERT_EQ(CHUNK_Get(1, sup.awaited_key), kQLetterFetcher);
      answer();
    }
  }
  DC_WatchHelpers();
  EXPECT_FALSE(sup.phase);
  EXPECT_EQ(sup.answers, 4);
  EXPECT_TRUE(errors_.empty()) << ::testing::PrintToString(errors_);
}

// A program that does not come up raises its own number, and the text the
// log shows with it says which program did not come up and why, not just
// "Application-defined or object-defined error".
TEST_F(SupervisionTest, AStartThatFailsSaysWhichProgramDidNotComeUpAndWhy) {
  INI_PutV("Main", "ShellTimeout", "0.01", Rslt(), kIniWriteDefault);
  const struct {
    void (*start)(std::int32_t);
    std::int32_t number;
    const char* said;
  } cases[] = {
      {DC_StartFetcher, kErrFetcherNoStart, "The page fetcher did not come up: "},
      {DC_StartLocaliser, kErrLocaliserNoStart, "The background localiser did not come up: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    try {
      c.start(1);
      ADD_FAILURE() << "no program here, yet the start succeeded";
    } catch (const runtime::VbError& e) {
      EXPECT_EQ(e.Number(), c.number);
      EXPECT_EQ(e.Description().rfind(c.said, 0), 0u) << e.Description();
      // The program's path and the cause are named.
      EXPECT_NE(e.Description().find("velto-"), std::string::npos) << e.Description();
      EXPECT_TRUE(e.Description().find("could not be started (error ") != std::string::npos ||
                  e.Description().find("did not appear within 0.01 seconds") != std::string::npos)
          << e.Description();
    }
  }
}

// The watchdog on the virtual clock, against two stand-in programs: windows
// with the programs' captions, and a fake page fetcher that answers a ping
// of its own and passes one for the localiser on while it runs and reads its
// queue. The fetcher is killed (its window goes) or falls silent (its window
// stays, no ping is read; only a quit request ends it) just after it
// answered its own ping, so the localiser's ping goes to a fetcher that is
// gone or reads nothing. The fetcher is reported and started again within the
// ping interval plus a few seconds; the live localiser is never blamed.
void SupervisionTest::WatchAFetcherThatGoes(bool killed) {
  constexpr double kAnswerWait = 30, kPingAfter = 60;
  runtime::ScopedVirtualClock clock;
  DC_InitRsltQueue(kParamDir);
  INI_PutV("Main", "WWWGetBytes4RESTARTMsg", 0, Rslt(), kIniWriteDefault);
  INI_PutV("Main", "WWWGetRESTARTCnt4Msg ", 1000, Rslt(), kIniWriteDefault);
  // A start of a program (there is none in this prefix) fails at once.
  INI_PutV("Main", "ShellTimeout", "0.01", Rslt(), kIniWriteDefault);
  DCSupState& sup = DC_Sup();
  sup.answer_wait = kAnswerWait;
  sup.ping_interval = kPingAfter;
  sup.get2locl = std::string(kParamDir) + "DC_get2locl.ini";
  MainTmrfrm& m = LoadScheduler();
  m.fDoAcTmr(0).SetEnabled(true);
  platform::Hwnd fetcher = platform::CreateWindow("Test", kFetcherCaption);
  const platform::Hwnd localiser = platform::CreateWindow("Test", kLocaliserCaption);
  bool hung = false, armed = false;
  double gone_at = 0;
  std::vector<std::pair<std::string, double>> log;
  // The start, which fails here (no program file), stands for a new
  // fetcher coming up.
  HostHooks().ErrorHandler = [&](std::int32_t n, HookForm, std::string& proc, std::string&) {
    log.emplace_back(std::to_string(n) + "@" + proc, runtime::MonoSeconds());
    if (n != kErrFetcherDead && n != kErrLocaliserDead) {
      if (platform::FindWindow("", kFetcherCaption) == 0) fetcher = platform::CreateWindow("Test", kFetcherCaption);
      hung = false;
    }
  };
  std::set<std::string> passed;
  platform::LoopTimer fake_fetcher([&] {
    const std::string key = sup.awaited_key;
    // A silent fetcher still ends when it is asked to quit.
    const bool quit = CHUNK_Get(kQCtlExit - 1, key) == "True";
    if (key.empty() || passed.count(key) != 0 || (hung && !quit) ||
        platform::FindWindow("", kFetcherCaption) == 0) {
      return;
    }
    std::string maxno, section;
    const std::string& queue = DC_State().req_queue;
    const std::int32_t next = Q_NextNo(queue, 1, maxno, section);
    for (std::int32_t n = 1; n < next; ++n) {
      const std::string file = Q_SideFileName(n, 1, queue, kQSideFileSize);
      if (INI_GetV(section, std::to_string(n), file, INI_MissingMode::kEmpty) == std::string(kQPing) + "|" + key) {
        Q_EraseEntry(queue, n, 1, kQSideFileSize);
      }
    }
    passed.insert(key);
    Q_Append(Rslt(), std::string(kQReply) + "|" + key, 1, kQSideFileSize);
    if (quit) platform::DestroyWindow(fetcher);
    // Armed, the fetcher goes just after answering its own ping.
    if (armed && CHUNK_Get(1, key) == kQLetterFetcher && !quit) {
      armed = false;
      gone_at = runtime::MonoSeconds();
      if (killed) {
        platform::DestroyWindow(fetcher);
      } else {
        hung = true;
      }
    }
  });
  fake_fetcher.SetInterval(500);
  fake_fetcher.SetEnabled(true);

  DC_WatchHelpers();
  // A round is answered; then the fetcher goes after its next answer.
  ASSERT_TRUE(platform::RunNestedUntil([&] { return sup.answers >= 2; }, 600'000));
  armed = true;
  // Ten minutes of watching from there.
  platform::RunNestedUntil([] { return false; }, 600'000);
  ASSERT_GT(gone_at, 0);
  int fetcher_reports = 0;
  for (const auto& [what, at] : log) {
    EXPECT_NE(what, std::to_string(kErrLocaliserDead) + "@DC_WatchHelpers");
    if (what != std::to_string(kErrFetcherDead) + "@DC_WatchHelpers") continue;
    ++fetcher_reports;
    EXPECT_LE(at - gone_at, kPingAfter + 5);
  }
  EXPECT_EQ(fetcher_reports, 1) << ::testing::PrintToString(log);
  EXPECT_EQ(platform::FindWindow("", kLocaliserCaption), localiser);
  // Rounds go on being answered after the restart.
  const std::int32_t answers = sup.answers;
  platform::RunNestedUntil([] { return false; }, 300'000);
  EXPECT_GE(sup.answers, answers + 4);
}

TEST_F(SupervisionTest, AKilledFetcherIsRestartedAtOnceAndTheLocaliserIsNeverBlamed) { WatchAFetcherThatGoes(true); }

TEST_F(SupervisionTest, ASilentFetcherIsBlamedForTheLocalisersMissingAnswer) { WatchAFetcherThatGoes(false); }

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
