/*
 * Drives the form helpers on headless forms and reads the results back from the forms' own
 * properties. The tests cover placement on the screen and in the work area, lookup by tag,
 * recolouring and greying out, and window handles. The simulated Screen supplies the work area and
 * the cursor in pixels while forms are measured in twips, so many expected values are pixel counts
 * times 15. Several tests make a chain of calls on one form, where each expectation depends on the
 * state the previous call left.
 */
#include "common/ui/frm.h"

#include <gtest/gtest.h>

#include <string>

#include "common/ui/act.h"
#include "platform/controls/command_button.h"
#include "platform/controls/label.h"
#include "platform/controls/text_box.h"
#include "platform/controls/timer.h"
#include "platform/forms/screen.h"
#include "tests/common/ui/forms_fixture.h"

namespace velto {
namespace {

using platform::Form;
using platform::Screen;

// A form with nothing on it but the tag it is given, which is enough for the placement, tag and
// window tests.
class Plain : public Form {
 public:
  explicit Plain(std::string tag = {}) : Form("Plain") { SetTag(tag); }
};

// Holds one control for each outcome of greying out. The control references have default
// initialisers, so they are bound in declaration order before the constructor's body runs, and the
// body can set their colours.
class Panel : public Form {
 public:
  Panel() : Form("Panel") {
    text.SetBackColor(static_cast<std::int32_t>(0x80000005u));
    label.SetForeColor(static_cast<std::int32_t>(0x80000008u));
    label.SetBackColor(kColorLightGrey);
    black.SetForeColor(0);
    black.SetBackColor(kColorLightGrey);
    button.SetForeColor(static_cast<std::int32_t>(0x80000008u));
  }
  platform::TextBox& text = Add<platform::TextBox>("fText");
  platform::Label& label = Add<platform::Label>("fLabel");
  platform::Label& black = Add<platform::Label>("fBlack");
  platform::CommandButton& button = Add<platform::CommandButton>("fButt");
  platform::ListBox& list = Add<platform::ListBox>("fList");
  platform::Timer& timer = Add<platform::Timer>("fTimer");
};

using FrmTest = testing::FormsFixture;

TEST_F(FrmTest, KeepInAreaLeavesAtMostTheRestOutside) {
  const float sw = Screen().Width(), sh = Screen().Height();
  struct Case {
    float width, left, top, start_left, start_top;
    float want_left, want_top;
  } cases[] = {
      {4000, -3000, 0, 0, 0, -2000, 0},
      {4000, sw - 1000, 0, 0, 0, sw - 2000, 0},
      {4000, 500, -5000, 0, 0, 500, -1800},             // height 3600: half may go above
      {4000, kPosNotGivenF, kPosNotGivenF, 100, 200, 100, 200},  // inside: stays
      {4000, kPosNotGivenF, kPosNotGivenF, sw, sh, sw - 2000, sh - 1800},
      {3001, -2000, 0, 0, 0, -1500, 0},                 // -1500.5 rounds half to even
  };
  // The allowance of 50 is a percentage of the form's own size. At width 4000 up to 2000 may lie
  // outside, so a wanted left of -3000 becomes -2000 and one of sw - 1000 becomes sw - 2000.
  for (const auto& c : cases) {
    Plain f;
    // The starting position matters where the wanted one is kPosNotGivenF: the helper then works
    // from where the form stands. From 100, 200 it stays; from sw, sh it is pulled back by half
    // its width and height.
    f.Move(c.start_left, c.start_top, c.width, 3600);
    POS_KeepOnScreen(f, 50, c.left, c.top);
    EXPECT_EQ(f.Left(), c.want_left) << c.width << " " << c.left;
    EXPECT_EQ(f.Top(), c.want_top) << c.width << " " << c.top;
  }
}

TEST_F(FrmTest, CentringAndCornersFollowTheWorkArea) {
  Plain f;
  f.Move(0, 0, 3000, 1500);
  // The area is 1000 by 700 pixels, which is 15000 by 10500 twips, so the form belongs at 6000,
  // 4500.
  Screen().SetWorkArea({0, 0, 1000, 700});
  POS_CenterInWorkArea(f);
  EXPECT_EQ(f.Left(), (15000 - 3000) / 2);
  EXPECT_EQ(f.Top(), (10500 - 1500) / 2);
  // A task bar of 30 pixels at the top moves the form 30 pixels down.
  Screen().SetWorkArea({0, 30, 1000, 730});
  POS_CenterInWorkArea(f);
  // The area is still 700 pixels high, so only its top edge adds to the result: 30 pixels are 450
  // twips.
  EXPECT_EQ(f.Top(), (10500 - 1500) / 2 + 450);
  // A form larger than the work area starts at its corner.
  f.Move(0, 0, 20000, 20000);
  POS_CenterInWorkArea(f);
  EXPECT_EQ(f.Left(), 0);
  EXPECT_EQ(f.Top(), 450);

  f.Move(0, 0, 3000, 1500);
  const float w = 15000, h = 10500;
  // The round from the top left: top right, bottom right, bottom left and back. Each call takes
  // its corner from the one the form is in, so the order of these entries matters.
  const std::pair<float, float> tour[] = {{w - 3000, 0}, {w - 3000, h - 1500}, {0, h - 1500}, {0, 0}};
  for (const auto& [left, top] : tour) {
    POS_NextCorner(f);
    EXPECT_EQ(f.Left(), left);
    EXPECT_EQ(f.Top(), top);
  }
  f.Move(700, 900);
  POS_NextCorner(f);  // anywhere else: bottom-left first
  EXPECT_EQ(f.Left(), 0);
  EXPECT_EQ(f.Top(), h - 1500);
}

TEST_F(FrmTest, WorkAreaInPixelsAndTwips) {
  struct Case {
    platform::WorkArea area;
    std::int16_t unit;
    // The area is given by its edges, not its size: 40 to 1024 is 984 wide and 30 to 768 is 738
    // high. Unit 1 gives twips, and units 0 and 2 give pixels. Note that top comes before left
    // here.
    float width, height, top, left;
  } cases[] = {
      {{0, 0, 1024, 738}, 0, 1024, 738, 0, 0},
      {{0, 0, 1024, 738}, 1, 15360, 11070, 0, 0},
      {{40, 30, 1024, 768}, 1, 984 * 15, 738 * 15, 450, 600},
      {{40, 30, 1024, 768}, 2, 984, 738, 30, 40},
  };
  for (const auto& c : cases) {
    Screen().SetWorkArea(c.area);
    float w = 0, h = 0;
    WRK_AreaSize(w, h, c.unit);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    EXPECT_EQ(WRK_AreaWidth(c.unit), c.width);
    EXPECT_EQ(WRK_AreaTop(c.unit), c.top);
    EXPECT_EQ(WRK_AreaLeft(c.unit), c.left);
  }
}

TEST_F(FrmTest, FindByTagMatchesTheKindExactlyInLoadOrder) {
  // The kind is the part before the bar. The next two tags differ from it by one more letter and
  // by case only, and neither may be found.
  auto a = platform::NewForm<Plain>("BLOCKSSETFRM|30123.45");
  auto x = platform::NewForm<Plain>("BLOCKSSETFRMX|1");
  auto lower = platform::NewForm<Plain>("blockssetfrm|1");
  auto b = platform::NewForm<Plain>("BLOCKSSETFRM|40000");
  for (auto& f : {a, x, lower, b}) f->Load();
  L_ListO found;
  FRM_FindByTag("BLOCKSSETFRM", found);
  ASSERT_EQ(found.Ubound(), 2);
  // Slot 0 stays empty and the finds start at 1, so the upper bound is also the number found.
  EXPECT_EQ(found(0), nullptr);
  EXPECT_EQ(found(1).get(), a.get());
  EXPECT_EQ(found(2).get(), b.get());
  // The list still holds two forms from the last search, so this also shows that a search without
  // a match empties it.
  FRM_FindByTag("MsgBxForm", found);
  EXPECT_EQ(found.Ubound(), 0);

  // The reference outlives the unloading, so the helpers must tell a form that is no longer loaded
  // from an empty reference and cope with both.
  runtime::ObjectRef held = a->Ref();
  EXPECT_TRUE(FRM_IsLoaded(held));
  EXPECT_EQ(FRM_GetTag(held), "BLOCKSSETFRM|30123.45");
  a->Unload();
  EXPECT_FALSE(FRM_IsLoaded(held));
  EXPECT_EQ(FRM_GetTag(held), "");
  EXPECT_FALSE(FRM_IsLoaded(runtime::ObjectRef()));
  EXPECT_EQ(OBJ_HWnd(runtime::ObjectRef(), -7), -7);
}

TEST_F(FrmTest, RecolourAndGreyOut) {
  Panel p;
  p.Load();
  // Not const, because the call changes it: the names come back with a bar at both ends.
  std::string exclusion = "TextBox|CommandButton";
  L_ListL back(0, 1), fore(0, 1);
  back(0) = 0x111111;
  back(1) = static_cast<std::int32_t>(0x8000000Fu);
  fore(0) = 0x222222;
  fore(1) = static_cast<std::int32_t>(0x80000008u);
  FRM_Recolour(p, back, fore, exclusion, kFalse);
  EXPECT_EQ(exclusion, "|TextBox|CommandButton|");
  // This colour does stand in the fore list, so it is the exclusion that keeps it.
  EXPECT_EQ(p.button.ForeColor(), static_cast<std::int32_t>(0x80000008u));  // excluded
  EXPECT_EQ(p.label.BackColor(), kColorLightGrey);  // back colour not in the list
  EXPECT_NE(p.BackColor(), 0x111111);

  // The outcome depends on both kind and colours. The text box is disabled but keeps its
  // background, the button is disabled and darkened, and the list stays enabled.
  FRM_GreyOut(p, kTrue, kTrue);
  EXPECT_EQ(p.BackColor(), kColorDarkGrey);
  EXPECT_EQ(p.text.BackColor(), static_cast<std::int32_t>(0x80000005u));
  EXPECT_FALSE(p.text.Enabled());
  EXPECT_EQ(p.label.ForeColor(), kColorLightGrey);
  EXPECT_EQ(p.label.BackColor(), kColorDarkGrey);
  // This label differs from the other one only in its fore colour, a plain 0 instead of the system
  // colour, and that is enough to leave both its colours alone.
  EXPECT_EQ(p.black.ForeColor(), 0);
  EXPECT_EQ(p.black.BackColor(), kColorLightGrey);
  EXPECT_FALSE(p.button.Enabled());
  EXPECT_EQ(p.button.BackColor(), kColorDarkGrey);  // window text on button face
  EXPECT_TRUE(p.list.Enabled());
}

TEST_F(FrmTest, MouseOutsideCountsTheBorderAsInside) {
  Plain f;
  f.Move(1500, 1500, 3000, 1500);
  std::int32_t x = 0, y = 0;
  // The form spans 1500 to 4500 twips across. Pixel 300 falls exactly on 4500, and pixel 301 is
  // 4515 and so outside. The position comes back in twips.
  Screen().SetCursorPos(300, 150);  // 4500, 2250 twips: the right border
  EXPECT_FALSE(FRM_IsMouseOutside(f, x, y));
  EXPECT_EQ(x, 4500);
  EXPECT_EQ(y, 2250);
  Screen().SetCursorPos(301, 150);
  EXPECT_TRUE(FRM_IsMouseOutside(f, x, y));
  EXPECT_EQ(FRM_TextWidth(f, ""), 0);
  EXPECT_GT(FRM_TextWidth(f, "abc"), 0);
}

TEST_F(FrmTest, WindowLookupAndForeground) {
  // Starts at a value other than zero so that the failed search is seen to clear it.
  platform::Hwnd h = 5;
  EXPECT_FALSE(HvWinWithCap("Velto.nothing", h));
  EXPECT_EQ(h, 0);
  auto f = platform::NewForm<Plain>();
  f->SetCaption("Velto.frmtest caption");
  f->Show();
  EXPECT_TRUE(HvWinWithCap("Velto.frmtest caption", h));
  EXPECT_EQ(h, f->hWnd());
  EXPECT_FALSE(HvWinWithCap("Velto.frmtest", h));  // only the beginning

  // Shown after the first form, so that the first has to be brought forward again.
  auto g = platform::NewForm<Plain>();
  g->Show();
  WIN_ToForeground(f->hWnd());  // same process, same thread: no attachment
  EXPECT_EQ(FRM_State().attach_calls, 0);
  EXPECT_EQ(Screen().ActiveForm(), f.get());
}

// Carries a label registered as fMsg, the control that FRM_GetMsgCtl is expected to return.
class WithMsg : public Form {
 public:
  WithMsg() : Form("WithMsg") {}
  platform::Label& fMsg = Add<platform::Label>("fMsg");
};

TEST_F(FrmTest, MessageControlAndWindowPosition) {
  auto f = platform::NewForm<WithMsg>();
  const runtime::Variant fallback = std::string("none");
  EXPECT_TRUE(runtime::Equals(FRM_GetMsgCtl(f->Ref(), fallback), fallback));  // not loaded yet
  f->Show();
  runtime::Variant msg = FRM_GetMsgCtl(f->Ref(), fallback);
  ASSERT_TRUE(msg.IsObject());
  EXPECT_EQ(msg.Obj().get(), static_cast<runtime::Object*>(&f->fMsg));

  // Position and size go in as pixels and are read back as twips: 10, 20 and 100 become 150, 300
  // and 1500.
  EXPECT_EQ(WND_SetPos(f->hWnd(), 0, 10, 20, 100, 50, 0), 1);
  EXPECT_EQ(f->Left(), 150);
  EXPECT_EQ(f->Top(), 300);
  EXPECT_EQ(f->Width(), 1500);
  EXPECT_EQ(WND_SetPos(f->hWnd(), 0, 0, 0, 10, 10, 0x0001 /* no size */), 1);
  EXPECT_EQ(f->Left(), 0);
  EXPECT_EQ(f->Width(), 1500);
  // A handle that belongs to no window gives 0 instead of 1.
  EXPECT_EQ(WND_SetPos(987654, 0, 0, 0, 1, 1, 0), 0);

  // The window to follow: -1 topmost, -2 not; others and "no order" keep it.
  struct Case {
    platform::Hwnd insert_after;
    std::int32_t flags;
    bool top_most;
  } cases[] = {{-1, 0x0003, true}, {0, 0x0003, true}, {-2, 0x0007, true}, {-2, 0x0003, false}, {-1, 0x0007, false}};
  // The rows run in order on one form and build on each other. The second is topmost only because
  // the first made it so, the third keeps that because bit 0x0004 means no change of order, and
  // the fourth finally clears it.
  for (const Case& c : cases) {
    EXPECT_EQ(WND_SetPos(f->hWnd(), c.insert_after, 0, 0, 0, 0, c.flags), 1);
    EXPECT_EQ(f->TopMost(), c.top_most) << c.insert_after << " " << c.flags;
  }
  // The loop passed a size of 0 throughout, but bit 0x0001 was set in each row, so the width is
  // still the earlier 1500.
  EXPECT_EQ(f->Width(), 1500);
}

}  // namespace
}  // namespace velto
