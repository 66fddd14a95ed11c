// The add-in setup dialogs answered by a user: the buttons offer Add or
// Remove by what the profile holds, each change reports its result, the
// context dialog adds or skips, and only Done (or Esc) ends the main dialog.
#include "app/iesetup_dlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/addin_setup.h"
#include "app/set_host_velto.h"
#include "dialogs/mb_install.h"
#include "platform/headless.h"
#include "testing/test_user.h"
#include "sets/window/blockssetfrm.h"
#include "sets/state/set_host.h"
#include "sets/state/set_state.h"
#include "tests/app/app_fixture.h"
#include "tests/dialogs/dialog_buttons.h"

namespace velto::testing {
namespace {

class IESetupDlgTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    platform::HeadlessBackend::Instance().SetQuiet(true);
    user_.Reset();
    MB_InstallHooks();
    LoadScheduler();
  }
  void TearDown() override {
    user_.Reset();
    AppFixture::TearDown();
  }
  void InstallHostProgram() { prefix_.WriteFile("C:\\Program Files\\Velto\\velto-ietoolbar", "#!/bin/sh\n"); }

  // Answers the next dialog: keeps its title, message, visible buttons and
  // labels, then presses the button captioned `caption` ("Esc": the key).
  void Press(const std::string& caption) {
    user_.AnswerWith([this, caption](platform::Form& f) {
      Msgbxform& d = Dlg(f);
      std::string text = f.Caption() + " / " + d.fMsg.Caption() + " /";
      for (std::int32_t i : d.fButton.Indexes()) {
        if (d.fButton(i).Visible()) text += " [" + d.fButton(i).Caption() + "]";
      }
      for (std::int32_t i : d.fLabel.Indexes()) {
        if (d.fLabel(i).Visible()) text += " {" + d.fLabel(i).Caption() + "}";
      }
      shown_.push_back(text);
      if (caption == "Esc") {
        user_.PressKey(platform::vbKeyEscape);
      } else {
        try {
          user_.Click(Button(f, caption));
        } catch (const std::exception&) {
          ADD_FAILURE() << "no button " << caption << " in " << text;
          user_.PressKey(platform::vbKeyEscape);
        }
      }
    });
  }
  bool Shows(std::size_t i, const std::string& part) const {
    return i < shown_.size() && shown_[i].find(part) != std::string::npos;
  }

  platform::TestUser user_;
  std::vector<std::string> shown_;
};

TEST_F(IESetupDlgTest, ButtonsFollowTheProfileAndEachChangeReportsDone) {
  InstallHostProgram();
  // The IE Setup item's call opens the dialog with an empty message.
  START_InstallSetHost();
  IESETUP_InstallHooks();
  Press("Add IE &Toolbar Now");
  Press("&OK");  // the report
  Press("R&emove IE Toolbar Now");
  Press("&OK");
  Press("Screenshot  / More info - IE Conte&xt Menu");
  Press("&Add Now");  // the context dialog
  Press("&OK");
  Press("Screenshot  / More info - IE Conte&xt Menu");
  Press("S&kip");  // the context dialog with the items present
  Press("&Remove IE Context Menu Items Now");
  Press("&OK");
  Press("Esc");
  SET_Host().AddinSetupDlg();
  EXPECT_EQ(user_.PendingAnswers(), 0u);
  ASSERT_EQ(shown_.size(), 12u);
  for (std::size_t i : {0u, 2u, 4u, 7u, 9u, 11u}) {
    EXPECT_TRUE(Shows(i, "- Internet Explorer Add-In Setup /  /")) << shown_[i];
    EXPECT_TRUE(Shows(i, "[D&one]")) << shown_[i];
  }
  EXPECT_TRUE(Shows(0, "[&Add IE Context Menu Items Now] [Screenshot  / More info - IE Conte&xt Menu] "
                       "[Add IE &Toolbar Now] [D&one]"))
      << shown_[0];
  EXPECT_TRUE(Shows(1, "Add IE Toolbar Now Done.\r\rChanges will apply to NEW Internet Explorer Windows.")) << shown_[1];
  EXPECT_TRUE(Shows(2, "[R&emove IE Toolbar Now]")) << shown_[2];
  EXPECT_TRUE(Shows(3, "Remove IE Toolbar Now Done.")) << shown_[3];
  // The context dialog shows its description and its three buttons.
  EXPECT_TRUE(Shows(5, "- Options /  / [&Back] [&Add Now] [S&kip]")) << shown_[5];
  EXPECT_TRUE(Shows(5, "{Velto Save will always be available from any IE window")) << shown_[5];
  EXPECT_TRUE(Shows(6, "Add Now Done.")) << shown_[6];
  EXPECT_TRUE(Shows(7, "[&Remove IE Context Menu Items Now]")) << shown_[7];
  EXPECT_TRUE(Shows(8, "[&Back] [&Remove Now] [S&kip]")) << shown_[8];
  EXPECT_TRUE(Shows(9, "[&Remove IE Context Menu Items Now]")) << "Skip changed nothing: " << shown_[9];
  EXPECT_TRUE(Shows(10, "Remove IE Context Menu Items Now Done.")) << shown_[10];
  EXPECT_TRUE(Shows(11, "[&Add IE Context Menu Items Now]")) << shown_[11];
  EXPECT_FALSE(ADDIN_ToolbarPresent());
  EXPECT_FALSE(ADDIN_ContextPresent());
  EXPECT_EQ(START_State().LastFnCode, kIESetupFnCode);
  EXPECT_EQ(INI_GetV("Options", kIEContextDesc, START_Paths().screens, INI_MissingMode::kEmpty),
            IESETUP_ContextDesc());
}

TEST_F(IESetupDlgTest, FailedAddsReportNotCompleted) {
  // No host program: nothing can be added.
  Press("&Add IE Context Menu Items Now");
  Press("&OK");
  Press("Add IE &Toolbar Now");
  Press("&OK");
  Press("Screenshot  / More info - IE Conte&xt Menu");
  Press("&Back");  // the context dialog's inline button changes nothing
  Press("D&one");
  IESETUP_Dlg("Welcome");
  EXPECT_EQ(user_.PendingAnswers(), 0u);
  ASSERT_EQ(shown_.size(), 7u);
  EXPECT_TRUE(Shows(0, "- Internet Explorer Add-In Setup / Welcome /")) << shown_[0];
  // Each report says why, in plain words, before the usual text.
  const std::string why = "\r\rThe add-in's helper program velto-ietoolbar is not installed in " + prefix_.drive_c() +
                          "/Program Files/Velto. Install it beside Velto";
  EXPECT_TRUE(Shows(1, "Add IE Context Menu Items Now NOT completed successfully." + why)) << shown_[1];
  EXPECT_TRUE(Shows(1, "\r\rSome IE context menu items may have been added")) << shown_[1];
  EXPECT_TRUE(Shows(3, "Add IE Toolbar Now NOT completed successfully." + why)) << shown_[3];
  EXPECT_TRUE(Shows(3, "\r\rNB Some changes")) << shown_[3];
  // A failed add is not recorded: Add is offered again.
  EXPECT_TRUE(Shows(4, "[&Add IE Context Menu Items Now]")) << shown_[4];
  EXPECT_TRUE(Shows(4, "[Add IE &Toolbar Now]")) << shown_[4];
  EXPECT_TRUE(Shows(5, "[&Back] [&Add Now] [S&kip]")) << shown_[5];
  EXPECT_FALSE(ADDIN_ToolbarPresent());
  EXPECT_FALSE(ADDIN_ContextPresent());
}

// Building the dialogs writes nothing to standard error (each build with the
// context items absent runs the installer step, which has nothing to do
// here); a failed add still goes to the error handler.
TEST_F(IESetupDlgTest, BuildingTheDialogsIsQuietAndFailuresAreLogged) {
  Press("Screenshot  / More info - IE Conte&xt Menu");
  Press("S&kip");
  Press("D&one");
  ::testing::internal::CaptureStderr();
  IESETUP_Dlg("");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(user_.PendingAnswers(), 0u);
  EXPECT_EQ(err, "");
  errors_.clear();
  EXPECT_FALSE(IESETUP_AddToolbar());
  EXPECT_EQ(errors_, std::vector<std::string>{"0@IESETUP_SetPart"});
}

// The scheduler window shows under the setup and goes back, hidden and under
// its own caption, when the user is done (a first start once left it shown,
// captioned after the dialog).
TEST_F(IESetupDlgTest, TheSchedulerWindowIsHiddenAgainUnderItsOwnCaption) {
  auto set = platform::NewForm<BlocksSetfrm>();
  set->dSetSecName = "1";
  set->Load();
  SET_SetCurrentWin(set);
  MainTmrfrm& main = *MT_State().main;
  ASSERT_FALSE(main.Visible());
  bool shown_under = false;
  user_.AnswerWith([&](platform::Form&) {
    shown_under = main.Visible();
    user_.PressKey(platform::vbKeyEscape);
  });
  IESETUP_Dlg("Welcome");
  EXPECT_TRUE(shown_under);
  EXPECT_FALSE(main.Visible());
  EXPECT_EQ(main.Caption(), kMainTmrCaption);
}

}  // namespace
}  // namespace velto::testing
