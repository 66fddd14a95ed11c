// The set window as a form: what a new window holds, presses and drags on
// its surface, keys, and the close box inside and outside a guarded pump.
#include <gtest/gtest.h>

#include "common/text/chunk.h"
#include "common/ui/mse.h"
#include "sets/window/blockssetfrm.h"
#include "sets/window/set_drag.h"
#include "tests/sets/set_fixture.h"

namespace velto::testing {
namespace {

using platform::vbLeftButton;
using platform::vbRightButton;
using platform::vbShiftMask;

class SetWindowTest : public SetWinTest {};

TEST_F(SetWindowTest, ANewWindowHasAUniqueTagEmptyColouredCountersAndEmptyLists) {
  WriteSettings("");
  prefix_.WriteFile(settings_, "[Main]\r\nCntColorsBRAGY=11|22|33|44\r\n");
  platform::ProfileClearCache();
  auto a = NewWindow();
  auto b = NewWindow();
  // Made within one clock tick, the two still differ by their third chunk.
  EXPECT_EQ(CHUNK_Get(1, a->Tag()), "BLOCKSSETFRM");
  EXPECT_EQ(CHUNK_Get(3, a->Tag()), "1");
  EXPECT_EQ(CHUNK_Get(3, b->Tag()), "2");
  EXPECT_NE(a->Tag(), b->Tag());
  // Counters 0 to 5, empty; the four colours given, then 0.
  const std::int32_t expected[] = {11, 22, 33, 44, 0, 0};
  for (std::int32_t i = 0; i <= 5; ++i) {
    EXPECT_EQ(a->fCnt(i).Caption(), "");
    EXPECT_EQ(a->fCnt(i).BackColor(), expected[i]) << i;
  }
  for (std::int16_t c : {0, 1, 2, 3, 5, -1}) EXPECT_EQ(a->pUbndLst(c), 0) << c;
  EXPECT_EQ(a->ColourList(kColGreen)->Ubound(), 0);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"LST_LayoutCounters",
                                               "SET_LoadMenuChecks(Main|" + settings_ + ")",
                                               "LST_LayoutCounters",
                                               "SET_LoadMenuChecks(Main|" + settings_ + ")"}));
}

TEST_F(SetWindowTest, TheNonMenuCodeListHasItsDebugTailOnlyInDebugMode) {
  auto normal = NewWindow();
  EXPECT_TRUE(normal->NonMnuCodeList().ends_with("|-K|FA|-SelSvdForms|-GrabByNmr|"));
  debug_ = true;
  auto debug = NewWindow();
  EXPECT_EQ(debug->NonMnuCodeList(), normal->NonMnuCodeList() + "LookUnder|Dummy add split at End list|");
}

TEST_F(SetWindowTest, ARightPressPopsUpTheMenuAndALeftPressDragsTheWindow) {
  auto w = NewWindow();
  w->Show();
  Calls();
  // A right press: fresh check marks and the menu, no drag.
  user_.AnswerPopup("");
  user_.PressMouse(w->fPicAll, vbRightButton, 0, 100, 100);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"IE_QueueStatusMsg(|True)", "SetUserMnuChecks",
                                               "fMnu_HoardixMenu_Click"}));
  EXPECT_EQ(platform::DragSource(), nullptr);
  EXPECT_EQ(main_->Queued(), "");
  // A left press on the form drags the picture box; the scheduler is asked
  // to keep the window under the pointer.
  w->Move(3000, 3000);
  user_.PressForm(*w, vbLeftButton, 0, 600, 300);
  EXPECT_EQ(platform::DragSource(), &w->fPicAll);
  EXPECT_EQ(main_->Queued(), "8");
  EXPECT_EQ(w->LastPressMode(), 1);
  // The window follows the pointer by what it moved from the anchor.
  user_.MoveOver(*w, 750, 200);
  EXPECT_EQ(w->Left(), 3150);
  EXPECT_EQ(w->Top(), 2900);
  EXPECT_EQ(SETW_State().LastLeftTop, "3150|2900");
  // Far off the screen it stops with half of the window still on it.
  user_.MoveOver(*w, -100000, 300, &w->fPicAll);
  EXPECT_EQ(w->Left(), -w->Width() / 2);
  user_.Release(*w, 0, 0);
  EXPECT_EQ(platform::DragSource(), nullptr);
  EXPECT_EQ(INI_GetV("Main", "LeftTop", settings_, INI_MissingMode::kEmpty), SETW_State().LastLeftTop);
  // A move the window manager made is saved on the scheduler's next tick.
  SET_SetCurrentWin(w);
  w->Move(4500, 1500);
  SET_SavePosIfMoved();
  EXPECT_EQ(INI_GetV("Main", "LeftTop", settings_, INI_MissingMode::kEmpty), "4500|1500");
}

TEST_F(SetWindowTest, KeysHandTheFocusBackToTheBrowserExceptModifiersAlone) {
  auto w = NewWindow();
  w->Show();
  Calls();
  user_.PressKey(platform::vbKeyShift, vbShiftMask);
  user_.PressKey(platform::vbKeyControl, 2);
  EXPECT_TRUE(Calls().empty());
  user_.PressKey(platform::vbKeyEscape);
  user_.PressKey('A');
  // Esc hands the focus back whatever AlwaysOnTop says.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"IE_QueueStatusMsg(|False)", "IE_QueueStatusMsg(|True)"}));
}

TEST_F(SetWindowTest, TheCloseBoxRunsTheExitItemAndInsideAGuardedPumpComesAgainAfterIt) {
  auto w = NewWindow();
  w->Show();
  Calls();
  {
    MseEventsOff off;
    // Inside the pump the exit item would return at once: the window stays.
    EXPECT_FALSE(user_.CloseBox(*w));
    EXPECT_FALSE(user_.CloseBox(*w));
    platform::DoEvents();
    EXPECT_TRUE(Calls().empty());
  }
  platform::DoEvents();
  // Once, although the close box was pressed twice.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"fMnu_X_Click"}));
  EXPECT_FALSE(w->IsLoaded());
  // Unloading from code does nothing extra.
  auto other = NewWindow();
  Calls();
  EXPECT_TRUE(platform::Unload(*other));
  EXPECT_TRUE(Calls().empty());
}

}  // namespace
}  // namespace velto::testing
