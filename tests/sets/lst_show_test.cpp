// Show Next through the user: a Green list of five walked item by item in
// the own window (each moved to the end of Purple, Viewed written, the status
// text set, DisplayInx stored with the final index), the end-of-list
// messages, Restart at top, and a new window once the user navigated away.
#include "sets/lists/lst_show.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "dialogs/msgbxform.h"
#include "keys/keys_dispatch.h"
#include "pages/pg_show.h"
#include "pages/sets_settings.h"
#include "sets/window/set_shownext.h"
#include "tests/dialogs/dialog_buttons.h"
#include "tests/sets/list_items_fixture.h"
#include "testing/ie_access_fake.h"

namespace velto::testing {
namespace {

using platform::Form;


class LstShowTest : public ListItemsTest {
 protected:
  void SetUp() override {
    ListItemsTest::SetUp();
    WriteSettings("CntRows=3\r\nMinWd=300\r\n");
    web::IE_SetAccess(&fake_);
    PG_ShowState().reset();
    SET_State().HoardSetsIni = sets_;
    // Five Green items.
    for (std::int32_t i = L_UbndS(*win_->ColourList(kColGreen), 0); i > 5; --i) {
      win_->pMoveListItem(i, kColGreen, -1);
    }
    win_->dSetSecName = "S1";
    for (int n = 1; n <= 8; ++n) prefix_.WriteFile("C:\\Velto Data\\pages\\" + std::to_string(n) + ".htm", "<p>x</p>");
  }
  void TearDown() override {
    web::IE_SetAccess(nullptr);
    PG_ShowState().reset();
    ListItemsTest::TearDown();
  }
  std::string DisplayInx() { return INI_GetV("S1", "DisplayInx", sets_, INI_MissingMode::kEmpty); }
  std::string Status() { return PG_ShowState().OwnIE ? PG_ShowState().OwnIE->status_text : ""; }
  // The next message: its text and buttons are recorded, `button` pressed.
  void AnswerMessage(const std::string& button) {
    user_.AnswerWith([this, button](Form& f) {
      Msgbxform& d = Dlg(f);
      message_ = d.fMsg.Caption();
      buttons_.clear();
      platform::CommandButton* press = nullptr;
      for (std::int32_t i : d.fButton.Indexes()) {
        if (i == 0 || !d.fButton(i).Visible()) continue;
        buttons_.push_back(d.fButton(i).Caption());
        if (d.fButton(i).Caption().rfind(button, 0) == 0) press = &d.fButton(i);
      }
      ASSERT_NE(press, nullptr) << button;
      user_.Click(*press);
    });
  }
  web::FakeIeAccess fake_;
  const std::string sets_ = "C:\\Velto Data\\param\\HoardSets.ini";
  std::string message_;
  std::vector<std::string> buttons_;
};

TEST_F(LstShowTest, GreenWalkMovesEachShownItemToPurpleAndStoresTheFinalIndex) {
  std::size_t windows = 0;
  for (int k = 1; k <= 5; ++k) {
    SCOPED_TRACE(k);
    ShowNextByCode(*win_, "EOG", false);
    if (k == 1) windows = fake_.windows.size();
    const auto purple = ListOf(kColPurple);
    ASSERT_EQ(purple.size(), static_cast<std::size_t>(k));
    EXPECT_EQ(purple.back().substr(0, 2), "#" + std::to_string(k));
    EXPECT_EQ(ListOf(kColGreen).size(), static_cast<std::size_t>(5 - k));
    EXPECT_EQ(Status(), "Done. 1/" + std::to_string(6 - k) + " from green list. Link Was: Link &amp; Text");
    // The Green index is back at 1 (the next item moved up), and so is what
    // a restart would read.
    EXPECT_EQ(win_->dNxtInxGtoShow, 1);
    EXPECT_EQ(CHUNK_Get(3, DisplayInx()), "1");
    EXPECT_EQ(fake_.windows.size(), windows);  // always the own window
  }
  EXPECT_EQ(INI_GetV("1", "Viewed", "C:\\req\\r0.ini", INI_MissingMode::kEmpty), "True");
  EXPECT_EQ(PG_ShowState().LastShownPage.colour, kColPurple);
  EXPECT_EQ(PG_ShowState().LastShownPage.item, 5);
  // Green is empty: OK and Show Next Purple only.
  AnswerMessage("&OK");
  ShowNextByCode(*win_, "EOG", false);
  EXPECT_EQ(message_, "No items in green list.");
  ASSERT_EQ(buttons_.size(), 2u);
  EXPECT_EQ(buttons_[1].rfind("Show Next &Purple ", 0), 0u);
}

TEST_F(LstShowTest, RestartAtTopAndANewWindowAfterTheUserNavigated) {
  // Purple holds three items; they stay where they are when shown.
  for (int k = 0; k < 3; ++k) win_->pMoveListItem(1, kColGreen, kColPurple);
  for (int k = 1; k <= 3; ++k) ShowNextByCode(*win_, "EOP", false);
  const std::size_t windows = fake_.windows.size();
  EXPECT_EQ(win_->dNxtInxPtoShow, 4);
  EXPECT_EQ(CHUNK_Get(5, DisplayInx()), "4");
  // The user types another address into the own window.
  for (auto& w : fake_.windows) {
    if (w.page == PG_ShowState().OwnIE) w.members["Document.location.href"] = web::JsonValue::Str("http://elsewhere.test/");
  }
  AnswerMessage("&Restart at top");
  ShowNextByCode(*win_, "EOP", false);
  EXPECT_EQ(message_, "All purple items have been viewed.");
  EXPECT_EQ(buttons_.size(), 4u);  // OK, Restart, List, Show Next Green
  EXPECT_EQ(win_->dNxtInxPtoShow, 2);
  EXPECT_EQ(CHUNK_Get(5, DisplayInx()), "2");
  EXPECT_EQ(fake_.windows.size(), windows + 1);
  EXPECT_EQ(Status(), "Done. 1/3 from purple list. Link Was: Link &amp; Text");
}

TEST_F(LstShowTest, ShowNextsKeyInsideTheEndOfListMessageRestartsTheList) {
  WriteKeys("KC118=[-ShwNxt|True];[ 0];[ 0]\r\n");
  KEYS_BuildMap();
  auto screen = std::make_shared<RecordingScreen>();
  screen->Show();
  KEYS_CurrentScreenForm() = screen.get();
  Record("VCHK_CheckDue");
  for (int k = 0; k < 3; ++k) win_->pMoveListItem(1, kColGreen, kColPurple);
  for (int k = 1; k <= 3; ++k) ShowNextByCode(*win_, "EOP", false);
  // Every item shown gave the version check its chance; a position past the
  // end shows nothing and gives none.
  const auto checks = [this] {
    const auto c = Calls();
    return std::count(c.begin(), c.end(), "VCHK_CheckDue");
  };
  EXPECT_EQ(checks(), 3);
  std::int32_t past = 4;
  EXPECT_FALSE(LST_ShowItem(*win_, past, kColPurple, false));
  EXPECT_EQ(checks(), 0);
  // The user presses the Show Next key while the all-viewed message is open.
  bool open_after = true;
  std::string restart_caption, key_text;
  user_.AnswerWith([&](Form& f) {
    Msgbxform& d = Dlg(f);
    restart_caption = d.fButton(2).Caption();
    key_text = KEYS_ShowNextKey().text;
    user_.PressKey(118);
    open_after = f.IsLoaded() && f.Visible();
    if (open_after) user_.Click(d.fButton(1));
  });
  bool new_win = false;
  EXPECT_FALSE(LST_ShowNext(*win_, kColPurple, new_win));
  EXPECT_FALSE(open_after);
  EXPECT_EQ(restart_caption, "&Restart at top  [F7]");
  EXPECT_EQ(key_text, "118|0");
  EXPECT_EQ(win_->dNxtInxPtoShow, 1);
  EXPECT_TRUE(KEYS_ShowNextKey().text.empty());
  // The key itself runs Show Next on the set window, which starts at item 1.
  platform::RunNestedUntil([&] { return !screen->ran.empty(); }, 2000);
  EXPECT_EQ(screen->ran, (std::vector<std::string>{"-ShwNxt|True"}));
  ShowNextByCode(*win_, "EOP", false);
  EXPECT_EQ(Status(), "Done. 1/3 from purple list. Link Was: Link &amp; Text");
  EXPECT_EQ(win_->dNxtInxPtoShow, 2);
  // Another key inside the message leaves the list where it is.
  for (int k = 2; k <= 3; ++k) ShowNextByCode(*win_, "EOP", false);
  AnswerMessage("&OK");
  EXPECT_FALSE(LST_ShowNext(*win_, kColPurple, new_win));
  EXPECT_EQ(win_->dNxtInxPtoShow, 4);
  KEYS_CurrentScreenForm() = nullptr;
  screen->Unload();
}

}  // namespace
}  // namespace velto::testing
