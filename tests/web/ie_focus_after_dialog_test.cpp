// Bringing the browser forward after a dialog, on the headless forms and the
// fake browser with a virtual clock: an action of the set window shows a
// dialog, answered by OK, then waits for the browser (the loop runs on) and
// ends by bringing the browser's page forward. A user who clicks or types on
// the set window during that wait keeps the focus there: the bring-forward
// is dropped. Without such input, and for the user's next action, the page
// comes forward.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/command_button.h"
#include "platform/dialog_focus.h"
#include "platform/loop.h"
#include "testing/ie_access_fake.h"
#include "testing/test_user.h"
#include "tests/platform/forms_fixture.h"
#include "web/ie_objs.h"

namespace velto::web {
namespace {

using platform::CommandButton;
using platform::Form;

// The time the action waits for the browser after its dialog, and when in
// that wait the user acts (virtual milliseconds).
constexpr std::int32_t kActionWaitMs = 300;
constexpr std::int32_t kUserActsAtMs = 120;

class OkDialog : public Form {
 public:
  OkDialog() : Form("OkDialog") {
    SetCaption("Grab URL");
    fOK.SetCaption("&OK");
    fOK.Click = [this] { Hide(); };
  }
  CommandButton& fOK = Add<CommandButton>("fOK");
};

class SetWindow : public Form {
 public:
  SetWindow() : Form("SetWindow") { SetCaption(" Velto - 1/1"); }
  CommandButton& fGrab = Add<CommandButton>("fGrab");
  CommandButton& fCounter = Add<CommandButton>("fCounter");
};

class FocusAfterDialogTest : public velto::testing::HeadlessFormsTest {
 protected:
  void SetUp() override {
    HeadlessFormsTest::SetUp();
    platform::ResetDialogFocusForTest();
    IE_SetAccess(&fake_);
    page_ = fake_.AddWindow("http://example.test/", "Example");
    set_ = platform::NewForm<SetWindow>();
    set_->Show(platform::vbModeless);
  }
  void TearDown() override {
    IE_SetAccess(nullptr);
    platform::ResetDialogFocusForTest();
    HeadlessFormsTest::TearDown();
  }

  // The set window's action: with `dialog` a dialog answered by OK first,
  // then a wait for the browser during which `during` (when set) acts as the
  // user, then the bring-forward.
  void ActionOnClick(bool dialog, std::function<void()> during) {
    set_->fGrab.Click = [this, dialog, during] {
      if (dialog) {
        user_.Answer("OK");
        platform::NewForm<OkDialog>()->Show(platform::vbModal);
      }
      platform::LoopTimer act([&during, this] {
        if (during) during();
        acted_ = true;
      });
      act.SetInterval(kUserActsAtMs);
      act.SetEnabled(static_cast<bool>(during));
      platform::RunNestedUntil([] { return false; }, kActionWaitMs);
      act.SetEnabled(false);
      IE_Focus(page_);
    };
  }

  std::size_t Focused() const { return std::count(fake_.calls.begin(), fake_.calls.end(), "Focus"); }

  FakeIeAccess fake_;
  BrowserRef page_;
  std::shared_ptr<SetWindow> set_;
  platform::TestUser user_;
  bool acted_ = false;
};

TEST_F(FocusAfterDialogTest, InputOnTheSetWindowAfterTheDialogKeepsTheBrowserBack) {
  struct Case {
    const char* name;
    bool dialog;
    std::function<void(SetWindow&, platform::TestUser&)> during;  // null: the user does nothing
    bool brought_forward;
  };
  const std::vector<Case> cases = {
      {"dialog, no input", true, nullptr, true},
      {"dialog, a click on a counter", true, [](SetWindow& w, platform::TestUser& u) { u.Click(w.fCounter); }, false},
      {"dialog, F8 pressed", true, [](SetWindow&, platform::TestUser& u) { u.Keys("{F8}"); }, false},
      {"no dialog, a click", false, [](SetWindow& w, platform::TestUser& u) { u.Click(w.fCounter); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::ResetDialogFocusForTest();
    fake_.calls.clear();
    acted_ = false;
    std::function<void()> during;
    if (c.during) during = [this, &c] { c.during(*set_, user_); };
    ActionOnClick(c.dialog, during);
    user_.Click(set_->fGrab);
    EXPECT_EQ(acted_, static_cast<bool>(c.during));
    EXPECT_EQ(Focused(), c.brought_forward ? 1u : 0u);
  }
}

TEST_F(FocusAfterDialogTest, TheUsersNextActionBringsTheBrowserForwardAgain) {
  // 1. The user clicks on the set window while the dialog's action waits:
  // its bring-forward is dropped.
  ActionOnClick(true, [this] { user_.Click(set_->fCounter); });
  user_.Click(set_->fGrab);
  EXPECT_EQ(Focused(), 0u);
  // 2. The next action, started by the user once the first has ended, brings
  // the page forward as it asks.
  ActionOnClick(false, nullptr);
  user_.Click(set_->fGrab);
  EXPECT_EQ(Focused(), 1u);
}

}  // namespace
}  // namespace velto::web
