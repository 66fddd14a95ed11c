// Errors while Velto runs with [Main] "Err_Silent" on: no box, the red "E"
// on the set window, the notice once per run (never during the start-up or
// with "NeverShowPopUpMsg"), and action 10 queued to show the "E" again once
// no dialog is open. With the switch off the error box is still asked.
#include "app/err_indicator.h"
#include "common/ui/err_handler.h"

#include <gtest/gtest.h>

#include <string>

#include "dialogs/mb_install.h"
#include "dialogs/msgbxform.h"
#include "platform/headless.h"
#include "sets/window/blockssetfrm.h"
#include "sets/window/set_err_indicator.h"
#include "sets/state/set_state.h"
#include "tests/app/app_fixture.h"

namespace velto::testing {
namespace {

class ErrIndicatorTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    platform::HeadlessBackend::Instance().SetQuiet(true);
    platform::HeadlessBackend::Instance().Reset();
    MB_InstallHooks();
    main_ = &LoadScheduler();
    set_ = platform::NewForm<BlocksSetfrm>();
    set_->dSetSecName = "1";
    set_->Load();
    SET_SetCurrentWin(set_);
    ERR_State().gPAFN_Errorlog = std::string(kDataDir) + "\\VeltErr.LOG";
    ERR_State().Err_Silent = true;
  }
  void TearDown() override {
    platform::HeadlessBackend::Instance().Reset();
    AppFixture::TearDown();
  }
  // An error as a trapping step reports it, through the real handler.
  void Fail(std::int32_t number) {
    std::string proc = "fButt_Click", extra;
    ERR_ErrorHandler(number, nullptr, proc, extra);
  }
  std::size_t Boxes() const { return platform::HeadlessBackend::Instance().MessageBoxes().size(); }
  std::string NoticeText() const {
    auto* notice = dynamic_cast<Msgbxform*>(ERR_State().ERR_NoticeWin);
    return notice != nullptr && notice->IsLoaded() ? notice->fMsg.Caption() : std::string();
  }

  MainTmrfrm* main_ = nullptr;
  std::shared_ptr<BlocksSetfrm> set_;
};

TEST_F(ErrIndicatorTest, ASilentErrorShowsNoBoxButTheRedEAndTheNoticeOnce) {
  Fail(5);
  Fail(9);
  EXPECT_EQ(Boxes(), 0u) << platform::HeadlessBackend::Instance().MessageBoxes().front().prompt;
  // The "E" at the start of the Purple counter's block, which gives way.
  ASSERT_TRUE(set_->fCnt.Exists(kCntErrIndicator));
  const platform::Label& e = set_->fCnt(kCntErrIndicator);
  EXPECT_EQ(e.Caption(), "E");
  EXPECT_TRUE(e.Visible());
  EXPECT_EQ(e.BackColor(), 0xFFFFFF);
  EXPECT_EQ(e.ForeColor(), 0x0000FF);
  EXPECT_EQ(e.Width(), kErrIndicatorWidth);
  EXPECT_EQ(e.Left(), set_->fCnt(4).Left());
  EXPECT_EQ(e.Top(), set_->fCnt(5).Top());
  EXPECT_EQ(set_->fCnt(5).Left(), set_->fCnt(4).Left() + kErrIndicatorWidth);
  EXPECT_EQ(set_->fCnt(5).Width(), set_->fCnt(4).Width() - kErrIndicatorWidth);
  EXPECT_NE(e.ToolTipText().find("Errors have occurred and details have been logged."), std::string::npos);
  // The notice once, kept apart from the status slot, with its own Tag.
  EXPECT_EQ(NoticeText(), ERRIND_NoticeText());
  EXPECT_NE(NoticeText().find("This message is shown once per session."), std::string::npos);
  EXPECT_EQ(ERR_State().ERR_NoticeWin->Tag().substr(0, 1), "E");
  EXPECT_NE(MSE_State().InfoMsgWin.get(), ERR_State().ERR_NoticeWin);
  // Action 10 waits for the dialogs to close.
  std::int32_t at = -1;
  ASSERT_TRUE(DOAC_IsQueued(*main_, "10", at));
  EXPECT_EQ(main_->fDoAcTmr(at).Tag().rfind(std::string(DOAC_WaitPrefix) + "10", 0), 0u) << main_->fDoAcTmr(at).Tag();
  // A new layout of the counters keeps the "E" in its place.
  SET_Ops().LST_LayoutCounters(*set_);
  EXPECT_EQ(set_->fCnt(kCntErrIndicator).Left(), set_->fCnt(4).Left());
  EXPECT_EQ(set_->fCnt(5).Left(), set_->fCnt(4).Left() + kErrIndicatorWidth);
}

TEST_F(ErrIndicatorTest, TheNoticeWaitsForTheStartUpAndStaysOffWhenTheUserSaidNever) {
  struct Case {
    const char* name;
    bool starting;
    const char* never;
  };
  for (const Case& c : {Case{"during the start-up", true, "False"}, Case{"NeverShowPopUpMsg", false, "True"}}) {
    SCOPED_TRACE(c.name);
    ERRIND_State().reset();
    ERR_State().ERR_NoticeWin = nullptr;
    START_State().gStartupRunning = c.starting;
    INI_PutV("Main", "NeverShowPopUpMsg", c.never, MainIni());
    Fail(5);
    EXPECT_EQ(Boxes(), 0u);
    EXPECT_TRUE(set_->fCnt.Exists(kCntErrIndicator));
    EXPECT_EQ(ERR_State().ERR_NoticeWin, nullptr);
  }
}

TEST_F(ErrIndicatorTest, WithoutTheSilentSwitchTheBoxIsAskedAndNoEAppears) {
  ERR_State().Err_Silent = false;
  // Unanswered, the box takes its default button, OK.
  Fail(5);
  ASSERT_EQ(Boxes(), 1u);
  EXPECT_NE(platform::HeadlessBackend::Instance().MessageBoxes()[0].prompt.find("Press Cancel to End this system."),
            std::string::npos);
  EXPECT_FALSE(set_->fCnt.Exists(kCntErrIndicator));
}

TEST_F(ErrIndicatorTest, ActionTenShowsTheEOnceTheStartUpIsOver) {
  START_State().gStartupRunning = false;
  std::int32_t ac = kMtAcErrIndicator;
  std::string parm;
  main_->pDoAcFromTmr(ac, parm);
  EXPECT_TRUE(set_->fCnt.Exists(kCntErrIndicator));
}

}  // namespace
}  // namespace velto::testing
