// The state texts of check-mark menu items on a real set window.
#include "options/opt_menu_texts.h"

#include "sets/window/blockssetfrm.h"
#include "sets/menus/set_defaults.h"
#include "sets/state/set_state.h"
#include "tests/options/opt_fixture.h"
#include "tests/sets/set_stand_ins.h"

namespace velto::testing {
namespace {

class MenuTextsTest : public OptionsDlgTest {
 protected:
  void SetUp() override {
    OptionsDlgTest::SetUp();
    SET_ResetForTest();
    for (const char* name : {"SET_Caption", "LST_CntLabel", "LST_LayoutCounters", "SET_ApplyAlwaysOnTop"}) {
      testing::SetStandIn(name, [](BlocksSetfrm*, const std::string&) {});
    }
  }
  void TearDown() override {
    win_.reset();
    SET_ResetForTest();
    OptionsDlgTest::TearDown();
  }
  std::shared_ptr<BlocksSetfrm> win_;
};

TEST_F(MenuTextsTest, ItemStatesOfTheCurrentSetWindow) {
  EXPECT_EQ(OPT_NewOptsText(), "New options -");
  INI_PutV("Main", "CntColorsBRAGY", "16711680|255|33023|65280|65535|16711935", settings_);
  win_ = platform::NewForm<BlocksSetfrm>();
  win_->Load();
  SET_SetCurrentWin(win_);
  win_->MenuOf("EM")->SetChecked(true);
  win_->MenuOf("EP")->SetChecked(false);
  win_->MenuOf("EN")->SetChecked(true);
  EXPECT_EQ(OPT_NewOptsText(),
            "New options - Show Images: Y, Enable Scripts: N, Enable Plug Ins (media player, flash, etc.): Y");
  platform::Menu& efk = *win_->MenuOf("EFK");
  for (const bool on : {true, false}) {
    efk.SetChecked(on);
    EXPECT_EQ(OPT_MnuCheckText(efk), std::string(" Show Info for each Link: ") + (on ? "Y" : "N"));
  }
}

}  // namespace
}  // namespace velto::testing
