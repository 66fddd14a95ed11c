// The keys help screen through TestUser: the rows it shows for a screen, the
// show-unavailable and sort buttons, and the notice that hot keys in the
// browser cannot be seen without an X display.
#include "tests/keys/keys_fixture.h"

#include <cstdlib>

#include "keys/keys_help.h"
#include "platform/key_state.h"

namespace velto::testing {
namespace {

using platform::Form;

Msgbxform& Dlg(Form& f) { return static_cast<Msgbxform&>(f); }

// Every row of the dialog's grid, its data columns joined by tabs.
std::vector<std::string> GridRows(Form& f) {
  const platform::FlexGrid& g = Dlg(f).fGrid(0);
  std::vector<std::string> rows;
  for (std::int32_t r = 0; r < g.Rows(); ++r) {
    std::string row;
    for (std::int32_t c = 1; c < g.Cols(); ++c) row += (c > 1 ? "\t" : "") + g.TextMatrix(r, c);
    rows.push_back(row);
  }
  return rows;
}

const std::string kHeader = "Key\tFunction Group / Menu\tAction (Menu Item):\tShift Keys:\t+\t";

class HelpScreenTest : public KeysTest {
 protected:
  void SetUp() override {
    KeysTest::SetUp();
    platform::UseTableKeyState();
    WriteKeys(
        "Reqd Key defns={|DblClick|88|}|{}|{}|{}|{}\r\nProcess Alt for Std keys=4\r\n"
        "KC65=[EK|True];[ 0];[ 0| 1| 2| 3| 5]~<[EG|True];[ 0];[ 4]>\r\n"
        "KC66=[{EM|True}|{EP|True}];[ 0];[ 2]\r\n"
        "KC67=[EN];[ 0];[ 0]\r\n"
        "KC68=[EW|True];[ 4];[ 0]\r\n"
        "KC113=[DblClick|True];[ 0];[ 0]\r\n"
        "KC119=[ES|True];[ 0];[ 0| 1| 2| 3]~<[EL|True];[ 0];[ 4| 5| 6| 7]>\r\n"
        "KC120=[EZ|True];[ 0];[ 0| 1| 2| 3| 4| 5| 6| 7]\r\n",
        "[Main]\r\nKeys HelpAll sort col=999\r\n");
    KEYS_BuildMap();
    screen_ = std::make_shared<MenuScreen>();
    // EG has no parent menu; EN is neither visible nor enabled.
    screen_->rows["EG"] = "&Caption EG|-1|0|-1|-1||||False";
    screen_->rows["EN"] = "&Caption EN|-1|0|0|0||Menu|False|False";
  }
  void TearDown() override {
    screen_.reset();
    platform::ResetKeyStateForTest();
    KeysTest::TearDown();
  }
  std::string SortSetting() { return INI_GetV("Main", "Keys HelpAll sort col", keydef_, INI_MissingMode::kEmpty); }
  std::shared_ptr<MenuScreen> screen_;
};

TEST_F(HelpScreenTest, RowsOfEachScreen) {
  struct Case {
    std::int32_t screen;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {0,
       {kHeader,
        // Five states: the combinations three to a row.
        "A\tMenu\tCaption EK\tA |Shift+A |Ctrl+A \t\t65", "\t\t\tShift+Ctrl+A |Shift+Alt+A \t\t65",
        // No parent menu sorts last.
        "\tz\tCaption EG\tAlt+A \t\t65", "\t\t\t\t\t",
        "B\tMenu\t**Multi: 0. Caption EM, 1. Caption EP\tCtrl+B \t\t66",
        // C (EN, not available) is left out; the standard key is marked.
        "F2*\tMenu\tCaption DblClick\t(all except Alt)\t\t113",
        // Two actions split by Alt.
        "**F8\tMenu\tCaption ES\tNo Shift, Shift, Ctrl, Shift+Ctrl\t\t119",
        "**Alt+F8\tMenu\tCaption EL\tAlt, Shift+Alt, Ctrl+Alt, Shift+Ctrl+Alt\t\t119", "\t\t\t\t\t",
        "F9\tMenu\tCaption EZ\t(all)\t\t120"}},
      {2, {kHeader}},
      {4, {kHeader, "D\tMenu\tCaption EW\tD \t\t68"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    std::vector<std::string> shown;
    std::string message;
    user_.AnswerWith([&](Form& f) {
      shown = GridRows(f);
      message = Dlg(f).fMsg.Caption();
      user_.Click(Dlg(f).fButton(1));
    });
    KEYS_HelpScreen(*screen_, c.screen, false, false);
    EXPECT_EQ(shown, c.rows);
    EXPECT_EQ(message, "Keys defined for screen  >>" + KEYS_FormDescs()[static_cast<std::size_t>(c.screen)] + "<<  are:");
  }
  EXPECT_EQ(user_.PendingAnswers(), 0u);
}

TEST_F(HelpScreenTest, ShowUnavailableAndSortButtons) {
  std::vector<std::vector<std::string>> shown;
  std::vector<std::string> messages;
  // Show the unavailable keys, sort by group, sort back, leave with Esc.
  for (const char* button : {"S&how Unavail.", "&Sort By Func", "&Sort By Key", ""}) {
    user_.AnswerWith([&, b = std::string(button)](Form& f) {
      shown.push_back(GridRows(f));
      messages.push_back(Dlg(f).fMsg.Caption());
      if (b.empty()) {
        user_.PressKey(27);
        return;
      }
      for (std::int32_t i = 1; i <= 3; ++i) {
        if (Dlg(f).fButton(i).Caption() == b) user_.Click(Dlg(f).fButton(i));
      }
    });
  }
  KEYS_HelpScreen(*screen_, 0, false, false);
  ASSERT_EQ(shown.size(), 4u);
  // The unavailable key appears, and the message says so.
  const std::string c_row = "C\tMenu\tCaption EN\tC \t\t67";
  EXPECT_EQ(std::count(shown[0].begin(), shown[0].end(), c_row), 0);
  EXPECT_EQ(std::count(shown[1].begin(), shown[1].end(), c_row), 1);
  EXPECT_NE(messages[1].find("(Showing All Keys Even Those Not Currently available.)"), std::string::npos);
  // Sorted by group: the row without a parent menu comes last, the empty rows go.
  EXPECT_EQ(shown[2].back(), "\tz\tCaption EG\tAlt+A \t\t65");
  EXPECT_EQ(std::count(shown[2].begin(), shown[2].end(), "\t\t\t\t\t"), 0);
  // Two presses of the sort button give the first setting back.
  EXPECT_EQ(shown[3], shown[1]);
  EXPECT_EQ(SortSetting(), "999");
}

TEST_F(HelpScreenTest, TheTwoFlagsAddTheirButtonsAndListByFunctionSortsByGroup) {
  struct Case {
    bool define, by_function;
    std::vector<std::string> buttons;
  };
  const Case cases[] = {
      {false, false, {"&OK", "S&how Unavail.", "&Sort By Func"}},
      {true, false, {"&OK", "Define &Key", "S&how Unavail.", "&Sort By Func"}},
      {false, true, {"&OK", "List By F&unction", "S&how Unavail.", "&Sort By Func"}},
      {true, true, {"&OK", "Define &Key", "List By F&unction", "S&how Unavail.", "&Sort By Func"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.define) + std::to_string(c.by_function));
    std::vector<std::string> buttons;
    user_.AnswerWith([&](Form& f) {
      for (std::int32_t i : Dlg(f).fButton.Indexes()) {
        if (i > 0 && Dlg(f).fButton(i).Visible()) buttons.push_back(Dlg(f).fButton(i).Caption());
      }
      user_.PressKey(27);
    });
    KEYS_HelpScreen(*screen_, 0, c.define, c.by_function);
    EXPECT_EQ(buttons, c.buttons);
  }
  // List By Function shows the rows by group again; OK ends.
  std::vector<std::vector<std::string>> shown;
  user_.AnswerWith([&](Form& f) {
    shown.push_back(GridRows(f));
    user_.Click(Dlg(f).fButton(2));
  });
  user_.AnswerWith([&](Form& f) {
    shown.push_back(GridRows(f));
    user_.Click(Dlg(f).fButton(1));
  });
  KEYS_HelpScreen(*screen_, 0, false, true);
  EXPECT_EQ(user_.PendingAnswers(), 0u);
  EXPECT_EQ(SortSetting(), "2");
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NE(shown[0].back(), "\tz\tCaption EG\tAlt+A \t\t65");
  EXPECT_EQ(shown[1].back(), "\tz\tCaption EG\tAlt+A \t\t65");
}

TEST_F(HelpScreenTest, BrowserScreenSaysWhenHotKeysCannotBeSeen) {
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display != nullptr ? display : "";
  unsetenv("DISPLAY");
  platform::ResetKeyStateForTest();
  std::vector<std::string> messages;
  for (std::int32_t screen : {4, 0}) {
    user_.AnswerWith([&](Form& f) {
      messages.push_back(Dlg(f).fMsg.Caption());
      user_.Click(Dlg(f).fButton(1));
    });
    KEYS_HelpScreen(*screen_, screen, false, false);
  }
  if (display != nullptr) setenv("DISPLAY", saved.c_str(), 1);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_NE(messages[0].find("without an X display"), std::string::npos) << messages[0];
  // Velto's own screens need no display.
  EXPECT_EQ(messages[1].find("X display"), std::string::npos);
}

}  // namespace
}  // namespace velto::testing
