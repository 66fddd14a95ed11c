// The status window: where it goes beside the set window, what it shows, and
// that the user can hide it with its button or any key.
#include <gtest/gtest.h>

#include "common/ui/act.h"
#include "common/ui/mse.h"
#include "sets/window/set_status.h"
#include "tests/sets/set_fixture.h"

namespace velto::testing {
namespace {

// Feeds the placement plain numbers, so each edge can be tested without opening a window.
TEST(SetStatusPlace, BesideTheSetWindowAndNeverNegative) {
  struct Case {
    const char* name;
    float set_left, set_width, set_top, pic_h, own_w, own_h;
    float left, top;
  };
  // Work area 15000 x 10000 twips.
  const Case cases[] = {
      {"right of it, below its picture", 1000, 3000, 500, 600, 4000, 2000, 4000, 1100},
      {"right edge: left of it", 9000, 3000, 500, 600, 4000, 2000, 5000, 1100},
      {"right edge exactly reached", 8000, 3000, 500, 600, 4000, 2000, 4000, 1100},
      {"right edge with no room on the left", 2000, 12000, 500, 600, 4000, 2000, 0, 1100},
      {"bottom: above that line", 1000, 3000, 8000, 600, 4000, 2000, 4000, 6600},
      {"bottom with no room above", 1000, 3000, 500, 600, 4000, 9500, 4000, 0},
      {"set window partly off the left and top", -3500, 3000, -900, 600, 4000, 2000, 0, 0},
  };
  for (const Case& c : cases) {
    // The first choice is left + width and top + picture height: 1000 + 3000 = 4000 and 500 + 600
    // = 1100. Reaching the work area's edge already counts as no room: 8000 + 3000 + 4000 = 15000
    // moves it to 8000 - 4000 = 4000. At the bottom, 8600 + 2000 passes 10000, giving 8600 - 2000
    // = 6600. Negative results become 0.
    const SetStatusPlace p =
        SET_StatusPlace(c.set_left, c.set_width, c.set_top, c.pic_h, c.own_w, c.own_h, 15000, 10000);
    EXPECT_EQ(p.left, c.left) << c.name;
    EXPECT_EQ(p.top, c.top) << c.name;
  }
}

class SetStatusTest : public SetWinTest {
 protected:
  Msgbxform& Info() {
    // The state holds the window under a more general type, so the cast is needed to reach its
    // message and button controls.
    auto win = std::dynamic_pointer_cast<Msgbxform>(MSE_State().InfoMsgWin);
    EXPECT_NE(win, nullptr);
    return *win;
  }
};

TEST_F(SetStatusTest, ShowsTheTextBesideTheSetWindowAndAKeyHidesIt) {
  auto set = NewWindow();
  // Leaves room to the right and below, so the position checks further down can expect the first
  // choice of place.
  set->Move(1500, 900);
  set->Show(platform::vbModeless);
  SET_ShowStatusInfo("Starting Velto\xA0 \xA0\r\r");
  Msgbxform& info = Info();
  EXPECT_TRUE(info.IsLoaded());
  EXPECT_TRUE(info.Visible());
  EXPECT_EQ(MSE_State().MSE_InfoShown, kTrue);
  // The no-break spaces and trailing carriage returns must arrive unchanged, not trimmed.
  EXPECT_EQ(info.fMsg.Caption(), "Starting Velto\xA0 \xA0\r\r");
  EXPECT_EQ(info.Caption(), "");
  EXPECT_EQ(info.fButton(1).Caption(), "Hide This Info");
  EXPECT_EQ(info.Left(), set->Left() + set->Width());
  EXPECT_EQ(info.Top(), set->Top() + set->fPicAll.Height());
  EXPECT_EQ(info.fOptions_IN.Tag().find("NoHide"), std::string::npos);
  // Progress lines replace the text in the same window.
  MSE_InfoMsg("Define Keys.", kFalse);
  // Read through the reference taken earlier, which shows that the text changed in place and no
  // second window was made.
  EXPECT_EQ(info.fMsg.Caption(), "Define Keys.");
  // Any key hides it; the scheduler or MSE_HideInfoMsg unloads it later.
  user_.PressKey('A');
  // Hidden is not yet unloaded; MSE_HideInfoMsg then unloads the window and clears the pointer in
  // the state.
  EXPECT_FALSE(info.Visible());
  MSE_HideInfoMsg();
  EXPECT_FALSE(info.IsLoaded());
  EXPECT_EQ(MSE_State().InfoMsgWin, nullptr);
}

TEST_F(SetStatusTest, ANewTextReplacesTheWindowAndItsButtonHidesIt) {
  auto set = NewWindow();
  SET_ShowStatusInfo("first");
  // This shared pointer keeps the first window object alive after the state moves on to the
  // second, so it can still be asked whether it is loaded.
  auto first = MSE_State().InfoMsgWin;
  SET_ShowStatusInfo("second");
  EXPECT_FALSE(first->IsLoaded());
  Msgbxform& info = Info();
  EXPECT_EQ(info.fMsg.Caption(), "second");
  user_.Click(info.fButton(1));
  EXPECT_FALSE(info.Visible());
}

TEST_F(SetStatusTest, NearTheRightEdgeItGoesLeftOfTheSetWindow) {
  auto set = NewWindow();
  float area_w = 0, area_h = 0;
  WRK_AreaSize(area_w, area_h, 1);
  // Leaves a gap of 100 on the right, too narrow for the status window, which forces the place on
  // the left.
  set->Move(area_w - set->Width() - 100, 300);
  SET_ShowStatusInfo("text");
  Msgbxform& info = Info();
  // The same limit as in the placement: if the status window is wider than the space on the left,
  // it starts at 0.
  EXPECT_EQ(info.Left(), std::max(0.0F, set->Left() - info.Width()));
  EXPECT_GE(info.Top(), 0);
}

}  // namespace
}  // namespace velto::testing
