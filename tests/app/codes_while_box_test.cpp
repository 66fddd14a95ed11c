// Menu codes that come from outside the set window, on the road a user's key
// or click takes: the F8 request of the key poll (posted to the grab and save
// queue, which hands the code to the set window) and a toolbar command (the
// context command runner). While a dialog of Velto's is open, the dialog
// ends with its cancel number as its answer and the code runs on the set
// window once the dialog's display has returned. A combination held down
// runs its code at every poll; the set window's key delay ([Main] "Key
// Delay Secs") is what holds a repeat back. Time is the virtual clock's.
#include "tests/app/key_channel_fixture.h"

#include <fstream>
#include <iterator>
#include <regex>

#include "common/system/timeout.h"
#include "dialogs/mb_install.h"
#include "dialogs/mb_state.h"
#include "dialogs/mb_wrappers.h"
#include "keys/chkky_poll.h"
#include "keys/chkky_server.h"
#include "platform/key_state.h"
#include "runtime/clock.h"
#include "runtime/convert.h"
#include "sets/window/blockssetfrm.h"
#include "sets/menus/set_defaults.h"
#include "sets/state/set_state.h"
#include "tests/dialogs/dialog_buttons.h"
#include "testing/test_user.h"

namespace velto::testing {
namespace {

constexpr std::int32_t kVkF8 = 119;
constexpr std::int32_t kVkF2 = 113;
constexpr double kPollSecs = 0.3;

class CodesWhileBoxTest : public KeyChannelFixture {
 protected:
  void SetUp() override {
    KeyChannelFixture::SetUp();
    LoadScheduler();
    SET_ResetForTest();
    SET_Ops().ShowNextSelected = [this](BlocksSetfrm&, bool) { ++shown_; };
    win_ = platform::NewForm<BlocksSetfrm>();
    win_->Load();
    SET_SetCurrentWin(win_);
    // F8 in the browser as the key map registers it: a request that posts
    // its forced code to the grab and save queue.
    const std::string& req = START_Paths().chkky;
    CHKKY_State().KeyReqIni = req;
    INI_PutV("K1", "Action", "-10", req);
    INI_PutV("K1", "AcParm0", "Main|SecListHoard|" + START_Paths().detl + "|-ShwNxt>>True", req);
    INI_PutV("K1", "ChkForeground", std::string(kChkAllApps), req);
    CHKKY_RegisterCombo("-16|-18|-17|" + std::to_string(kVkF8), "K1");
    keys_ = &platform::UseTableKeyState();
    fake_.SetForeground(window_->hwnd);
  }
  void TearDown() override {
    platform::ResetKeyStateForTest();
    win_->Unload();
    SET_ResetForTest();
    KeyChannelFixture::TearDown();
  }
  // The set window's timer ticks until its queue is empty.
  void RunSetWindow() {
    for (int i = 0; i < 20 && !win_->fDoActmrArr(0).Tag().empty(); ++i) win_->fDoActmr_Timer(0);
  }
  // A box with OK and Cancel; `meanwhile` runs while it is shown. Its answer.
  std::int32_t Box(const std::function<void()>& meanwhile) {
    platform::TestUser user;
    user.AnswerWith([&](platform::Form& box) {
      meanwhile();
      box_still_shown_ = box.IsLoaded() && box.Visible();
      if (box_still_shown_) box.Hide();
    });
    std::string s1, s2, s3, s4, s5, s6;
    return MB_Msg("Waiting for an answer", runtime::Variant(std::int32_t{1}), runtime::Variant(), "Velto", s1, s2, s3,
                  s4, s5, s6);
  }

  std::shared_ptr<BlocksSetfrm> win_;
  platform::TableKeyState* keys_ = nullptr;
  int shown_ = 0;
  bool box_still_shown_ = false;
};

TEST_F(CodesWhileBoxTest, AMenuCodeWhileABoxIsOpenCancelsTheBoxAndRuns) {
  const struct {
    const char* road;
    std::function<void()> arrive;
  } cases[] = {
      {"F8 in the browser", [this] {
         keys_->Tap(kVkF8);
         CHKKY_PollKeys();
       }},
      {"Show Next on the toolbar", [] {
         IEC_PostContextCmd("-ShwNxt");
         IEC_RunContextCmd();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.road);
    shown_ = 0;
    int shown_inside = -1;
    const std::int32_t answer = Box([&] {
      c.arrive();
      shown_inside = shown_;
    });
    EXPECT_FALSE(box_still_shown_) << "the box waited for the user";
    EXPECT_EQ(answer, MB_State().MB_InxCancel);
    EXPECT_EQ(shown_inside, 0) << "the code ran inside the box";
    RunSetWindow();
    EXPECT_EQ(shown_, 1);
    EXPECT_EQ(MSE_State().MSE_ModalOpen, kFalse);
  }
}

// Save Set on a key held down: the repeat that arrives while Save Set asks
// whether to replace the saved set closes the question as cancelled, and
// the one that arrives at the folder question closes that too. Save Set
// ends quietly as cancelled: no error, nothing written.
TEST_F(CodesWhileBoxTest, SaveSetOnAHeldKeyEndsQuietlyWhenItsQuestionsAreCancelled) {
  const std::string& req = START_Paths().chkky;
  INI_PutV("K2", "Action", "-10", req);
  INI_PutV("K2", "AcParm0", "Main|SecListHoard|" + START_Paths().detl + "|EA>>True", req);
  INI_PutV("K2", "ChkForeground", std::string(kChkAllApps), req);
  CHKKY_RegisterCombo(std::to_string(kVkF2), "K2");
  INI_PutV("Main", "Key Delay Secs", "0", MainIni());
  const std::string saved = "C:\\Saves\\old.velts";
  prefix_.WriteFile(saved, "[Main]\r\nold=1\r\n");
  win_->dSetSecName = "1";
  win_->dFromPAFN_Set = saved;
  // Save Set's questions are real dialogs.
  MB_InstallHooks();
  // Every question is answered by the next poll with the key still down.
  platform::TestUser user;
  std::vector<std::string> asked;
  for (int i = 0; i < 4; ++i) {
    user.AnswerWith([&](platform::Form& box) {
      asked.push_back(Dlg(box).fMsg.Caption());
      CHKKY_PollKeys();
      if (box.IsLoaded() && box.Visible()) {
        ADD_FAILURE() << "the box waited for the user";
        box.Hide();
      }
    });
  }
  keys_->SetDown(kVkF2, true);
  CHKKY_PollKeys();
  RunSetWindow();
  keys_->SetDown(kVkF2, false);
  for (int i = 0; i < 3; ++i) {
    CHKKY_PollKeys();
    RunSetWindow();
  }
  // Both questions came and went without the user.
  ASSERT_GE(asked.size(), 2u);
  EXPECT_EQ(asked[0].rfind("This set was loaded from saved set:", 0), 0u) << asked[0];
  EXPECT_EQ(asked[1], "Folder [directory] to save all pages selected:");
  EXPECT_TRUE(errors_.empty()) << ::testing::PrintToString(errors_);
  EXPECT_EQ(win_->dFromPAFN_Set, saved);
  EXPECT_EQ(INI_GetV("Main", "old", saved, INI_MissingMode::kEmpty), "1");
}

// The shipped key delay, as the shipped settings hold it.
double ShippedKeyDelay() {
  std::ifstream in(std::string(VELTO_SOURCE_DIR) + "/data/param/Hoardix.ini");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::smatch m;
  if (!std::regex_search(text, m, std::regex("\nKey Delay Secs=([0-9.]+)"))) return -1;
  return std::stod(m[1].str());
}

TEST_F(CodesWhileBoxTest, AHeldKeyRunsAtEveryPollUnlessTheKeyDelayHoldsItBack) {
  runtime::ScopedVirtualClock clock;
  const double shipped = ShippedKeyDelay();
  ASSERT_GE(shipped, 0);
  const struct {
    double delay;
    int polls, runs;
  } cases[] = {
      {0, 1, 1}, {0, 2, 2}, {0, 5, 5},
      {shipped, 1, 1}, {shipped, 2, shipped < kPollSecs ? 2 : 1}, {shipped, 5, shipped < kPollSecs ? 5 : -1},
      // One second: the polls at 0.3, 0.6 and 0.9 s are skipped, 1.2 s runs.
      {1, 1, 1}, {1, 2, 1}, {1, 5, 2},
  };
  for (const auto& c : cases) {
    if (c.runs < 0) continue;  // a shipped delay of 0.3 s or more is pinned by the 1 s rows
    SCOPED_TRACE("delay " + std::to_string(c.delay) + ", held over " + std::to_string(c.polls) + " polls");
    INI_PutV("Main", "Key Delay Secs", runtime::CStr(c.delay), MainIni());
    SETW_State().LastKeyCode.clear();
    shown_ = 0;
    keys_->SetDown(kVkF8, true);
    for (int p = 0; p < c.polls; ++p) {
      CHKKY_PollKeys();
      RunSetWindow();
      clock.clock().AdvanceSeconds(kPollSecs);
    }
    keys_->SetDown(kVkF8, false);
    CHKKY_PollKeys();
    RunSetWindow();
    EXPECT_EQ(shown_, c.runs);
    clock.clock().AdvanceSeconds(5);
  }
}

}  // namespace
}  // namespace velto::testing
