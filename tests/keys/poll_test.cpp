// The hot-key poller on the key-state table: which combinations fire, once
// per press and again at every poll while held, and which requests run with
// which window in front.
#include <gtest/gtest.h>

#include "browse/chkky_state.h"
#include "common/core/host_hooks.h"
#include "common/ini/ini.h"
#include "common/text/txt.h"
#include "common/ui/mse.h"
#include "keys/chkky_poll.h"
#include "keys/chkky_server.h"
#include "keys/chkky_tables.h"
#include "platform/forms/form.h"
#include "platform/headless.h"
#include "platform/key_state.h"
#include "platform/profile.h"
#include "testing/test_user.h"
#include "tests/support/temp_prefix.h"
#include "testing/ie_access_fake.h"

namespace velto::testing {
namespace {

struct Ran {
  std::string section;
  bool found;
  std::int32_t index;
};

class PollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    INI_State().reset();
    TXT_InitConsts();
    platform::ProfileClearCache();
    prefix_.MakeDir("C:\\Velto Data");
    CHKKY_State().reset();
    CHKKY_Tables().reset();
    CHKKY_State().KeyReqIni = req_;
    CHKKY_Tables().RunKeyActions = [this](const std::string& section, bool found, std::int32_t index,
                                         const std::vector<web::BrowserRef>&) {
      ran_.push_back({section, found, index});
    };
    keys_ = &platform::UseTableKeyState();
    web::IE_SetAccess(&fake_);
    first_ = fake_.AddWindow("http://a/", "A");
    second_ = fake_.AddWindow("http://b/", "B");
  }
  void TearDown() override {
    web::IE_SetAccess(nullptr);
    platform::ResetKeyStateForTest();
    CHKKY_State().reset();
    CHKKY_Tables().reset();
    platform::ProfileClearCache();
    INI_State().reset();
  }
  // A request section of the file and its registration.
  void Register(const std::string& section, const std::string& vk, const std::string& foreground) {
    INI_PutV(section, "ChkForeground", foreground, req_, kIniWriteDefault);
    CHKKY_RegisterCombo(vk, section);
  }
  // Key events in order: "+120" F9 goes down, "-120" it goes up.
  void Keys(const std::string& script) {
    std::size_t at = 0;
    while (at < script.size()) {
      std::size_t end = script.find(' ', at);
      if (end == std::string::npos) end = script.size();
      const std::string token = script.substr(at, end - at);
      if (!token.empty()) keys_->SetDown(std::stoi(token.substr(1)), token[0] == '+');
      at = end + 1;
    }
  }
  std::vector<std::string> Sections() const {
    std::vector<std::string> out;
    for (const Ran& r : ran_) out.push_back(r.section);
    return out;
  }

  TempPrefix prefix_;
  ScopedHostHooks hooks_{SilentHostHooks()};
  const std::string req_ = "C:\\Velto Data\\chkky.ini";
  platform::TableKeyState* keys_ = nullptr;
  web::FakeIeAccess fake_;
  web::BrowserRef first_, second_;
  std::vector<Ran> ran_;
};

TEST_F(PollTest, APressFiresWithTheModifiersOfItsOwnMoment) {
  Register("K1", "-16|-18|-17|120", kChkAllApps);  // F9 alone
  Register("K2", "16|-18|17|120", kChkAllApps);    // Ctrl+Shift+F9
  EXPECT_EQ(CHKKY_Tables().KeyCombos, (std::vector<std::string>{"4|-1|-2|-3|4", "4|1|-2|3|4"}));
  struct Case {
    const char* name;
    const char* script;  // the events between two polls
    std::vector<std::string> fired;
  };
  const Case cases[] = {
      {"a tap of F9", "+120 -120", {"K1"}},
      {"Shift+F9", "+16 +120 -120 -16", {}},
      {"Ctrl+Alt+F9", "+17 +18 +120 -120 -18 -17", {}},
      {"Ctrl+Shift+F9, released in another order", "+17 +16 +120 -17 -16 -120", {"K2"}},
      {"Shift let go before F9", "+16 -16 +120 -120", {"K1"}},
      {"Shift pressed while F9 is held", "+120 +16 -16 -120", {"K1"}},
      {"F9, then Ctrl+Shift+F9", "+120 -120 +17 +16 +120 -120 -16 -17", {"K1", "K2"}},
      {"F10", "+121 -121", {}},
      {"nothing", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ran_.clear();
    Keys(c.script);
    CHKKY_PollKeys();
    EXPECT_EQ(Sections(), c.fired);
  }
}

TEST_F(PollTest, EveryPressFiresOnceAndAHeldCombinationAtEveryPoll) {
  Register("K1", "-16|-18|-17|120", kChkAllApps);
  // A press over before the poll fires at the poll, and only there.
  Keys("+120 -120");
  CHKKY_PollKeys();
  CHKKY_PollKeys();
  EXPECT_EQ(ran_.size(), 1u);
  // Two presses between two polls fire once: one "pressed since the last
  // read" per key.
  ran_.clear();
  Keys("+120 -120 +120 -120");
  CHKKY_PollKeys();
  EXPECT_EQ(ran_.size(), 1u);
  // Held down, the combination fires at every poll until one of its keys
  // changes state.
  const struct {
    const char* held;
    int polls, fired;
  } held[] = {{"F9 over 1 poll", 1, 1}, {"F9 over 2 polls", 2, 2}, {"F9 over 5 polls", 5, 5}};
  for (const auto& h : held) {
    SCOPED_TRACE(h.held);
    ran_.clear();
    Keys("+120");
    for (int i = 0; i < h.polls; ++i) CHKKY_PollKeys();
    Keys("-120");
    CHKKY_PollKeys();
    EXPECT_EQ(ran_.size(), static_cast<std::size_t>(h.fired));
  }
  // Held, with the keyboard's repeat (no new press): one run per poll.
  ran_.clear();
  Keys("+120 +120");
  CHKKY_PollKeys();
  Keys("+120");
  CHKKY_PollKeys();
  EXPECT_EQ(ran_.size(), 2u);
  // Shift pressed while F9 is held changes the state: F9 alone stops.
  Keys("+16");
  CHKKY_PollKeys();
  EXPECT_EQ(ran_.size(), 2u);
  Keys("-16 -120");
  // The source is read once per poll, whatever the combinations.
  Register("K2", "16|-18|-17|120", kChkAllApps);
  const std::int64_t before = keys_->Takes();
  CHKKY_PollKeys();
  EXPECT_EQ(keys_->Takes() - before, 1);
}

// A key that goes down while a poll runs, after it took the presses, is
// found down by that poll's look at the keys held: it fires once, by its
// press at the next poll, and not as held as well.
TEST_F(PollTest, AKeyPressedWhileAPollRunsFiresOnce) {
  Register("K1", "-16|-18|-17|120", kChkAllApps);
  keys_->DownAfterNextTake(120);
  CHKKY_PollKeys();
  Keys("-120");
  CHKKY_PollKeys();
  CHKKY_PollKeys();
  EXPECT_EQ(Sections(), std::vector<std::string>{"K1"});
  // Held on from there, it fires at every poll again.
  ran_.clear();
  keys_->DownAfterNextTake(120);
  CHKKY_PollKeys();
  CHKKY_PollKeys();
  CHKKY_PollKeys();
  Keys("-120");
  CHKKY_PollKeys();
  EXPECT_EQ(ran_.size(), 2u);
}

// A modal box open: a key pressed runs its request at the poll (a menu code
// it queues closes the box, in the grab and save dispatcher), and the box
// is not brought forward. A box that a key request itself shows keeps the
// poll from running: the modal watch brings it forward, once per press
// that makes a combination.
TEST_F(PollTest, APressWhileAModalBoxIsOpenRunsAndTheWatchBringsARequestsBoxForward) {
  Register("K1", "-16|-18|-17|120", kChkAllApps);  // F9
  Register("K2", "-16|-18|-17|121", kChkAllApps);  // F10 shows a box
  platform::HeadlessBackend& backend = platform::HeadlessBackend::Instance();
  backend.Reset();
  auto box = std::make_shared<platform::Form>("frmWaitingBox");
  auto own_box = std::make_shared<platform::Form>("frmRequestsBox");
  std::vector<std::string> ran_inside, raised_by_poll, raised_by_watch, raised_no_key, raised_own;
  CHKKY_Tables().RunKeyActions = [&](const std::string& section, bool, std::int32_t, const std::vector<web::BrowserRef>&) {
    ran_.push_back({section, false, 0});
    if (section == "K2") MSE_ShowModal(*own_box);
  };
  platform::TestUser user;
  user.AnswerWith([&](platform::Form& shown) {
    Keys("+120 -120");
    CHKKY_PollKeys();
    ran_inside = Sections();
    raised_by_poll = backend.BroughtForward();
    Keys("+120 -120");
    CHKKY_WatchWhileModal();
    raised_by_watch = backend.BroughtForward();
    CHKKY_PollKeys();
    shown.Hide();
  });
  user.AnswerWith([&](platform::Form& shown) {
    // Another key only raises nothing; a tap of F9, once.
    Keys("+122 -122");
    CHKKY_WatchWhileModal();
    raised_no_key = backend.BroughtForward();
    Keys("+120 -120");
    CHKKY_WatchWhileModal();
    CHKKY_WatchWhileModal();
    raised_own = backend.BroughtForward();
    shown.Hide();
  });
  MSE_ShowModal(*box);
  EXPECT_EQ(ran_inside, std::vector<std::string>{"K1"});
  EXPECT_TRUE(raised_by_poll.empty());
  EXPECT_TRUE(raised_by_watch.empty()) << "a box no key request showed";
  // F10's request shows its box; F9 tapped meanwhile runs at the next poll.
  ran_.clear();
  Keys("+121 -121");
  CHKKY_PollKeys();
  EXPECT_TRUE(raised_no_key.empty());
  EXPECT_EQ(raised_own, std::vector<std::string>{"frmRequestsBox"});
  CHKKY_PollKeys();
  EXPECT_EQ(Sections(), (std::vector<std::string>{"K2", "K1"}));
  box->Unload(platform::vbFormCode);
  own_box->Unload(platform::vbFormCode);
  backend.Reset();
}

TEST_F(PollTest, TheWindowInFrontAtThePressDecidesWhichRequestsRun) {
  Register("K1", "-16|-18|-17|120", kChkAnyIE);
  Register("K2", "-16|-18|-17|120", kChkAllApps);
  const platform::ForegroundWindowInfo other{0x1234, 0};
  const platform::ForegroundWindowInfo second{second_->hwnd, 0};
  // Pressed with another program in front, the browser in front by the
  // poll: only the all-programs request runs, without a window.
  keys_->SetForeground(other);
  Keys("+120 -120");
  keys_->SetForeground(second);
  CHKKY_PollKeys();
  ASSERT_EQ(Sections(), (std::vector<std::string>{"K2"}));
  EXPECT_FALSE(ran_[0].found);
  // Pressed with the second browser window in front, another program in
  // front by the poll: both run, in registration order, on that window.
  ran_.clear();
  Keys("+120 -120");
  keys_->SetForeground(other);
  CHKKY_PollKeys();
  EXPECT_EQ(Sections(), (std::vector<std::string>{"K1", "K2"}));
  EXPECT_TRUE(ran_[0].found);
  EXPECT_EQ(ran_[0].index, 1);
  // Two presses in one poll, the first elsewhere, the second on the
  // browser: the combination fires once, on the browser window.
  ran_.clear();
  Keys("+120 -120");
  keys_->SetForeground(second);
  Keys("+120 -120");
  keys_->SetForeground(other);
  CHKKY_PollKeys();
  EXPECT_EQ(Sections(), (std::vector<std::string>{"K1", "K2"}));
  EXPECT_TRUE(ran_[1].found);
}

TEST_F(PollTest, FollowingTheWindowInFrontNeedsNoKey) {
  Register("K1", "-16|-18|-17|120", kChkAnyIE);
  CHKKY_Tables().FollowForegroundIE = true;
  keys_->SetForeground({first_->hwnd, 0});
  CHKKY_PollKeys();
  EXPECT_EQ(CHKKY_State().CurrentIE, first_);
  keys_->SetForeground({second_->hwnd, 0});
  CHKKY_PollKeys();
  EXPECT_EQ(CHKKY_State().CurrentIE, second_);
  // Another program in front leaves the current window.
  keys_->SetForeground({0x999, 0});
  CHKKY_PollKeys();
  EXPECT_EQ(CHKKY_State().CurrentIE, second_);
  EXPECT_TRUE(ran_.empty());
}

TEST_F(PollTest, DroppingAClientKeepsTheOthersOnTheirOwnKeys) {
  INI_PutV("K1", "ClientID", "A", req_, kIniWriteDefault);
  INI_PutV("K2", "ClientID", "B", req_, kIniWriteDefault);
  Register("K1", "17|65", kChkAllApps);   // Ctrl+A
  Register("K2", "16|66", kChkAllApps);   // Shift+B
  CHKKY_DropClient("A");
  EXPECT_EQ(CHKKY_Tables().WatchedKeyCodes, (std::vector<std::int32_t>{0, 16, 66}));
  EXPECT_EQ(CHKKY_Tables().KeyCombos, (std::vector<std::string>{"2|1|2"}));
  // Ctrl+A no longer fires; Shift+B runs B's request.
  Keys("+17 +65 -65 -17");
  CHKKY_PollKeys();
  EXPECT_TRUE(ran_.empty());
  Keys("+16 +66 -66 -16");
  CHKKY_PollKeys();
  EXPECT_EQ(Sections(), (std::vector<std::string>{"K2"}));
  CHKKY_DropClient("B");
  EXPECT_TRUE(CHKKY_Tables().KeyCombos.empty());
  EXPECT_EQ(CHKKY_Tables().WatchedKeyCodes, (std::vector<std::int32_t>{0}));
}

TEST_F(PollTest, RegisteringTwiceKeepsOneCombinationAndEachSectionOnce) {
  Register("K3", "-16|-18|-17|120", kChkAllApps);
  Register("K9", "-16|-18|-17|120", kChkAllApps);
  Register("k3", "-16|-18|-17|120", kChkAllApps);
  Register("K4", "-18|-16|-17|120", kChkAllApps);  // another order: another combination
  EXPECT_EQ(CHKKY_Tables().ComboRequests, (std::vector<std::string>{"K3|K9", "K4"}));
  EXPECT_EQ(CHKKY_Tables().KeyCombos, (std::vector<std::string>{"4|-1|-2|-3|4", "4|-2|-1|-3|4"}));
}

}  // namespace
}  // namespace velto::testing
