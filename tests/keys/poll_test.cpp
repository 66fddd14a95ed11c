// The hot-key poller on the key-state table: which combinations fire, once
// per press, and which requests run with which window in front.
#include <gtest/gtest.h>

#include "browse/chkky_state.h"
#include "common/core/host_hooks.h"
#include "common/ini/ini.h"
#include "common/text/txt.h"
#include "keys/chkky_poll.h"
#include "keys/chkky_server.h"
#include "keys/chkky_tables.h"
#include "platform/key_state.h"
#include "platform/profile.h"
#include "tests/support/temp_prefix.h"
#include "web/ie_access.h"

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
    INI_PutV(section, "ChkForeground", foreground, req_, -1);
    CHKKY_RegisterCombo(vk, section);
  }
  void Press(std::initializer_list<std::int32_t> down) {
    for (std::int32_t vk : {16, 17, 18, 120, 121}) keys_->SetDown(vk, false);
    for (std::int32_t vk : down) keys_->SetDown(vk, true);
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

TEST_F(PollTest, ACombinationNeedsEveryKeyInItsState) {
  Register("K1", "-16|-18|-17|120", kChkAllApps);
  EXPECT_EQ(CHKKY_Tables().KeyCombos, (std::vector<std::string>{"4|-1|-2|-3|4"}));
  struct Case {
    const char* name;
    std::initializer_list<std::int32_t> down;
    bool fires;
  };
  const Case cases[] = {{"F9 alone", {120}, true},
                        {"Shift+F9", {16, 120}, false},
                        {"Ctrl+Alt+F9", {17, 18, 120}, false},
                        {"nothing", {}, false},
                        {"F10", {121}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ran_.clear();
    Press({});
    CHKKY_PollKeys();
    Press(c.down);
    CHKKY_PollKeys();
    EXPECT_EQ(ran_.size(), c.fires ? 1u : 0u);
  }
}

TEST_F(PollTest, AHeldKeyFiresOncePerPress) {
  Register("K1", "-16|-18|-17|120", kChkAllApps);
  Press({120});
  for (int i = 0; i < 5; ++i) CHKKY_PollKeys();
  EXPECT_EQ(ran_.size(), 1u);
  Press({});
  CHKKY_PollKeys();
  Press({120});
  CHKKY_PollKeys();
  CHKKY_PollKeys();
  EXPECT_EQ(ran_.size(), 2u);
  // Each watched key is read once per poll, whatever the combinations.
  Register("K2", "16|-18|-17|120", kChkAllApps);
  const std::int64_t before = keys_->Reads();
  CHKKY_PollKeys();
  EXPECT_EQ(keys_->Reads() - before, 4);
}

TEST_F(PollTest, TheWindowInFrontDecidesWhichRequestsRun) {
  Register("K1", "-16|-18|-17|120", kChkAnyIE);
  Register("K2", "-16|-18|-17|120", kChkAllApps);
  // Another program in front: only the all-programs request runs, without a window.
  keys_->SetForeground({0x1234, 0});
  Press({120});
  CHKKY_PollKeys();
  ASSERT_EQ(ran_.size(), 1u);
  EXPECT_EQ(ran_[0].section, "K2");
  EXPECT_FALSE(ran_[0].found);
  // The second browser window in front: both run, in registration order.
  ran_.clear();
  keys_->SetForeground({second_->hwnd, 0});
  Press({});
  CHKKY_PollKeys();
  Press({120});
  CHKKY_PollKeys();
  EXPECT_EQ(Sections(), (std::vector<std::string>{"K1", "K2"}));
  EXPECT_TRUE(ran_[0].found);
  EXPECT_EQ(ran_[0].index, 1);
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
  INI_PutV("K1", "ClientID", "A", req_, -1);
  INI_PutV("K2", "ClientID", "B", req_, -1);
  Register("K1", "17|65", kChkAllApps);   // Ctrl+A
  Register("K2", "16|66", kChkAllApps);   // Shift+B
  CHKKY_DropClient("A");
  EXPECT_EQ(CHKKY_Tables().WatchedKeyCodes, (std::vector<std::int32_t>{0, 16, 66}));
  EXPECT_EQ(CHKKY_Tables().KeyCombos, (std::vector<std::string>{"2|1|2"}));
  // Ctrl+A no longer fires; Shift+B runs B's request.
  keys_->SetDown(17, true);
  keys_->SetDown(65, true);
  CHKKY_PollKeys();
  EXPECT_TRUE(ran_.empty());
  keys_->SetDown(17, false);
  keys_->SetDown(65, false);
  keys_->SetDown(16, true);
  keys_->SetDown(66, true);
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
