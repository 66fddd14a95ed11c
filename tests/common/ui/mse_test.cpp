/*
 * Checks the busy pointer and the flags that go with it: events off, modal form open, popup
 * active. The state is shared through MSE_State, which the form handlers, the helpers and the
 * tests all read. Work given to RunOnLoop or to the test user's answers is queued first and runs
 * inside the later call that processes events or shows a form or menu. A test must therefore
 * register its answer before that call, and what the answer records describes the state in the
 * middle of it.
 */
#include "common/ui/mse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/core/err.h"
#include "common/core/host_hooks.h"
#include "platform/controls/menu.h"
#include "platform/forms/errors.h"
#include "platform/forms/screen.h"
#include "tests/common/ui/forms_fixture.h"

namespace velto {
namespace {

using platform::Form;
using platform::Menu;
using platform::Screen;

// A set window in miniature: its menu item follows the handler frame and
// returns at once while events are off.
class SetWin : public Form {
 public:
  SetWin() : Form("SetWin") {
    mnuGo.SetCaption("Go");
    mnuPop.SetCaption("Pop");
    mnuPopItem.SetCaption("Item");
    mnuPopItem.SetParentMenu(&mnuPop);
    mnuGo.Click = [this] {
      // Returns before the count, so clicks holds only the picks that were really handled.
      if (MSE_State().MSE_EventsOff) return;
      const std::int16_t saved = MSE_State().MSE_CurPtr;
      MSE_Busy();
      ++clicks;
      MSE_SetPtr(saved);
    };
    // Records the flag during the click, because it is already cleared when MSE_PopupMenu returns.
    mnuPopItem.Click = [this] { popup_active_seen = MSE_State().MSE_PopupActive; };
  }
  Menu& mnuGo = Add<Menu>("mnuGo");
  Menu& mnuPop = Add<Menu>("mnuPop");
  Menu& mnuPopItem = Add<Menu>("mnuPopItem");
  int clicks = 0;
  VbBool popup_active_seen = kFalse;
};

class Dialog : public Form {
 public:
  Dialog() : Form("Dialog") {}
};

using MseTest = testing::FormsFixture;

TEST_F(MseTest, ClicksDuringGuardedEventProcessingAreSwallowed) {
  auto win = platform::NewForm<SetWin>();
  win->Show();
  std::vector<VbBool> flags_seen;
  platform::RunOnLoop([&] {
    flags_seen.push_back(MSE_State().MSE_EventsOff);
    user_.PickMenu(*win, "mnuGo");
    // A nested guarded pass keeps the flag for the outer one.
    MSE_DoEvents();
    // Read after the nested pass has ended. If that pass cleared the flag instead of putting back
    // what it found, this entry would be false.
    flags_seen.push_back(MSE_State().MSE_EventsOff);
  });
  // Runs the queued work above with events off, so the menu pick in it reaches the handler but is
  // not counted.
  MSE_DoEvents();
  EXPECT_EQ(win->clicks, 0);
  EXPECT_EQ(flags_seen, (std::vector<VbBool>{kTrue, kTrue}));
  EXPECT_EQ(MSE_State().MSE_EventsOff, kFalse);

  // Plain processing (and no processing) lets the handler work.
  platform::RunOnLoop([&] { user_.PickMenu(*win, "mnuGo"); });
  std::int16_t ptr = 0;
  MSE_PtrDoEvents(ptr);
  EXPECT_EQ(win->clicks, 1);
  // The hourglass is up after the call, although the pointer passed in was 0.
  EXPECT_EQ(Screen().MousePointer(), kMsePtrHourglass);
}

TEST_F(MseTest, PointerIsNotTouchedWhileAButtonIsHeldOrUnchanged) {
  Screen().SetMousePointer(0);
  // Counts the writes, since setting the same pointer again would not show in its value.
  const auto writes = Screen().MousePointerWrites();
  MSE_Normal();
  EXPECT_EQ(Screen().MousePointerWrites(), writes);  // already the default
  Screen().SetMouseButtons(platform::vbLeftButton);
  MSE_Busy();
  // The wish is recorded at once even though the screen is left alone while the button is down.
  EXPECT_EQ(MSE_State().MSE_CurPtr, kMsePtrHourglass);
  EXPECT_EQ(Screen().MousePointer(), 0);
  Screen().SetMouseButtons(platform::vbRightButton);
  MSE_Busy();
  EXPECT_EQ(Screen().MousePointer(), 0);
  Screen().SetMouseButtons(0);
  // MSE_CurPtr already holds the hourglass from the calls above. The pointer must still be written
  // now, so comparing with the recorded value alone would not do.
  MSE_Busy();
  EXPECT_EQ(Screen().MousePointer(), kMsePtrHourglass);
}

TEST_F(MseTest, NestedModalFormsRestoreTheOuterStateAndThePointer) {
  std::vector<std::pair<HookForm, std::int16_t>> marks;
  HostHookSet hooks = SilentHostHooks();
  hooks.SET_ShowErrIndicator = [&](HookForm f, std::int16_t on) { marks.emplace_back(f, on); };
  ScopedHostHooks scoped(hooks);

  auto outer = platform::NewForm<Dialog>();
  auto inner = platform::NewForm<Dialog>();
  struct Seen {
    VbBool open, nested;
    std::int16_t pointer;
  };
  std::vector<Seen> seen;
  // Called three times: with the outer form up, with the inner one up, and after the inner one has
  // closed.
  auto look = [&] {
    seen.push_back({MSE_State().MSE_ModalOpen, MSE_State().MSE_ModalNested, Screen().MousePointer()});
  };
  user_.AnswerWith([&](Form& f) {
    look();
    // Registered from within the outer answer and before the inner form is shown, because the
    // inner modal call returns only once this answer hides the form.
    user_.AnswerWith([&](Form& g) {
      look();
      // The click that closes the form is still held when it closes.
      Screen().SetMouseButtons(platform::vbLeftButton);
      g.Hide();
    });
    MSE_ShowModal(*inner);
    look();
    f.Hide();
  });
  Screen().SetMousePointer(kMsePtrHourglass);
  MSE_ShowModal(*outer);

  // Asserted rather than expected, as the lines below index into the list.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].open, kTrue);
  EXPECT_EQ(seen[0].nested, kFalse);
  EXPECT_EQ(seen[0].pointer, 0);  // the normal pointer while the form is up
  EXPECT_EQ(seen[1].open, kTrue);
  EXPECT_EQ(seen[1].nested, kTrue);
  EXPECT_EQ(seen[2].open, kTrue);  // the outer form is still open
  EXPECT_EQ(MSE_State().MSE_ModalOpen, kFalse);
  EXPECT_EQ(MSE_State().MSE_AfterModal, kFalse);
  // Restored although the button is held.
  EXPECT_EQ(Screen().MousePointer(), kMsePtrHourglass);
  // The marks nest like the forms: each is switched on before its form is up and off after it
  // closes, the inner pair inside the outer.
  const std::vector<std::pair<HookForm, std::int16_t>> expected = {
      {outer.get(), kTrue}, {inner.get(), kTrue}, {inner.get(), kFalse}, {outer.get(), kFalse}};
  EXPECT_EQ(marks, expected);
}

TEST_F(MseTest, FailedModalShowRaisesItsErrorAndRestoresTheFlag) {
  auto visible = platform::NewForm<Dialog>();
  visible->Show();
  // The failing call is made with the flag set and then with it clear. Writing back a fixed value
  // instead of the saved one would fail one of the two.
  MSE_State().MSE_ModalOpen = kTrue;
  EXPECT_EQ(ErrOf([&] { MSE_ShowModal(*visible); }), platform::kErrFormAlreadyShown);
  EXPECT_EQ(MSE_State().MSE_ModalOpen, kTrue);
  MSE_State().MSE_ModalOpen = kFalse;
  EXPECT_EQ(ErrOf([&] { MSE_ShowModal(*visible); }), platform::kErrFormAlreadyShown);
  EXPECT_EQ(MSE_State().MSE_ModalOpen, kFalse);
}

TEST_F(MseTest, StatusWindowIsRemovedBeforeAModalForm) {
  auto info = platform::NewForm<Dialog>();
  info->Show();
  // The window and the flag are set by hand, as if a status message were showing.
  MSE_State().InfoMsgWin = info;
  MSE_State().MSE_InfoShown = kTrue;
  auto dlg = platform::NewForm<Dialog>();
  user_.AnswerWith([](Form& f) { f.Hide(); });
  MSE_ShowModal(*dlg);
  EXPECT_FALSE(info->IsLoaded());
  EXPECT_EQ(MSE_State().InfoMsgWin, nullptr);
  EXPECT_EQ(MSE_State().MSE_InfoShown, kFalse);
  MSE_HideInfoMsg();  // nothing shown: nothing happens
  // Nothing is checked afterwards; the call only has to return without raising an error.
  MSE_InfoMsg("text", kTrue);
}

TEST_F(MseTest, PopupMenuKeepsOnlyTheHourglass) {
  auto win = platform::NewForm<SetWin>();
  win->Show();
  // Two starting pointers: the hourglass comes back after the menu, while pointer 1 ends as the
  // default 0.
  for (std::int16_t before : {kMsePtrHourglass, std::int16_t{1}}) {
    Screen().SetMousePointer(before);
    // Set again in each pass, because showing the menu uses the position up.
    MSE_State().MSE_PopupX = 300;
    MSE_State().MSE_PopupY = 200;
    user_.AnswerPopup("mnuPopItem");
    MSE_PopupMenu(*win, win->mnuPop);
    EXPECT_EQ(win->popup_active_seen, kTrue);
    EXPECT_EQ(MSE_State().MSE_PopupActive, kFalse);
    EXPECT_EQ(MSE_State().MSE_PopupX, 0);  // the stored position is used once
    EXPECT_EQ(Screen().MousePointer(), before == kMsePtrHourglass ? kMsePtrHourglass : 0);
  }
}

TEST_F(MseTest, HandlerFrameReportsErrorsUnderTheHandlersName) {
  std::vector<std::string> reported;
  HostHookSet hooks = SilentHostHooks();
  hooks.ErrorHandler = [&](std::int32_t n, HookForm, std::string& proc, std::string&) {
    reported.push_back(proc + " " + std::to_string(n));
  };
  ScopedHostHooks scoped(hooks);
  ERR_State().reset();
  Screen().SetMousePointer(1);
  // Screen and recorded pointer are given the same value, so that the frame has a consistent state
  // to return to.
  MSE_State().MSE_CurPtr = 1;
  int runs = 0;
  MSE_Handler(nullptr, "fButt_Click", true, [&] {
    EXPECT_EQ(Screen().MousePointer(), kMsePtrHourglass);
    ++runs;
  });
  EXPECT_EQ(Screen().MousePointer(), 1);
  MSE_State().MSE_EventsOff = kTrue;
  MSE_Handler(nullptr, "fButt_Click", true, [&] { ++runs; });
  MSE_Handler(nullptr, "Dialog_Click", false, [&] { ++runs; });
  MSE_State().MSE_EventsOff = kFalse;
  // One run came from the first call and one from the call with false. The call with true was
  // skipped because events were off.
  EXPECT_EQ(runs, 2);
  ERR_State().Err_ResumeNext = true;
  // The error raised in the body does not leave the frame: it reaches the hook with the handler's
  // name, and the pointer is back at 1 afterwards.
  MSE_Handler(nullptr, "fList_KeyDown", true, [] { runtime::Raise(5); });
  EXPECT_EQ(reported, (std::vector<std::string>{"fList_KeyDown 5"}));
  EXPECT_EQ(Screen().MousePointer(), 1);
  // Clears Err_ResumeNext again, so that the setting ends with this test.
  ERR_State().reset();
}

}  // namespace
}  // namespace velto
