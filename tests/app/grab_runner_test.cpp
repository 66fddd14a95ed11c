// The queued grab and save actions: one run takes every queued entry, a
// failing entry is reported and the next still runs, a repeated key within
// the key delay runs once, and every entry's section is erased.
#include "app/grab_runner.h"

#include <gtest/gtest.h>

#include "common/system/timeout.h"
#include "common/ui/mse.h"
#include "dialogs/msgbxform.h"
#include "sets/window/blockssetfrm.h"
#include "pages/sets_settings.h"
#include "pages/uau_table.h"
#include "sets/grab/grab_links.h"
#include "sets/window/run_msg.h"
#include "sets/saving/sav_forms.h"
#include "sets/state/set_state.h"
#include "tests/app/app_fixture.h"
#include "tests/keys/status_line_recorder.h"
#include "tests/pages/fake_set_win.h"
#include "tests/pages/stand_in_checks.h"
#include "tests/sets/page_check_fixture.h"
#include "tests/sets/save_answers.h"

namespace velto::testing {
namespace {

class GrabRunnerTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    LoadScheduler();
    UAU_Init();
    LCL_State().gPAFN_DirPages = std::string(kDataDir) + "\\pages\\";
    prefix_.MakeDir(LCL_State().gPAFN_DirPages);
    checks_.check = FileCheck;
    checks_.Install();
    SET_State().CurrentSetWin = &win_;
    INI_PutV("Main", "ES", "False", MainIni());
    INI_PutV("Main", "EL", "False", MainIni());
    save_ui_.cancel = true;
  }
  void TearDown() override {
    SET_State().CurrentSetWin = nullptr;
    AppFixture::TearDown();
  }
  // Section `sec` of Hoarddetl.ini lists one capture of a page with one link.
  void Entry(const std::string& sec, const std::string& link, bool write = true) {
    const std::string path = LCL_State().gPAFN_DirPages + sec + ".htm";
    if (write) {
      prefix_.WriteFile(path, "<!--ORL\r\nlocationurl=http://h.test/" + sec + ".htm\r\nORL-->\r\n<a href='" + link +
                                  "'>L</a>");
    }
    INI_PutV(sec, "PList", path, START_Paths().detl);
  }

  FakeSetWin win_{"1"};
  StandInChecks checks_;
  std::vector<std::string> status_;
  StatusLineRecorder status_line_{status_};
  // Every save asked is cancelled.
  AnsweringSaveUi save_ui_;
  ScopedRunMessages run_messages_{[this](const std::string& s) { messages_.push_back(s); }};
};

TEST_F(GrabRunnerTest, EveryEntryRunsOnceAndEverySectionIsErased) {
  const std::string detl = START_Paths().detl;
  Entry("PB1", "/one.htm");
  Entry("PB2", "/two.htm", false);  // its capture is missing: the grab fails
  Entry("PB3", "/three.htm");
  Entry("PB4", "/four.htm");
  Entry("PB5", "/five.htm");
  // The set window ran -GrabAll a moment ago: the key came twice.
  SETW_State().LastKeyCode = "-GrabAll";
  TO_Start(600, SETW_State().KeyDelay);
  INI_PutV("Main", "SecListHoard", "{EZ|PB1}|{EZ|PB2}|{EZ|PB3}|{-GrabAll|PB4}|{EK|PB5}", detl, kIniWriteDefault);
  // Writing the counter runs the queue at once.
  INI_PutV("Main", "SecListHoardMaxSecNo_", 5, detl, kIniWriteDefault);

  // The first and the third grab ran; the second failed and was reported;
  // the repeated key did nothing; the save asked for its options (and was
  // cancelled).
  EXPECT_EQ(status_, (std::vector<std::string>(2, "Found 1 Links. Adding to Lists and Requesting pages.")));
  EXPECT_EQ(errors_, (std::vector<std::string>{"8812@GRAB_RunQueuedAcs"}));
  ASSERT_EQ(save_ui_.asked.size(), 1u);
  EXPECT_TRUE(save_ui_.asked[0].starts_with("SvPg ")) << save_ui_.asked[0];
  EXPECT_EQ(win_.list(kClrBlue), (std::vector<std::string>{"", "1|1|0;2", "2|2|1;2"}));
  // The queue is empty and every section is gone.
  EXPECT_EQ(INI_GetV("Main", "SecListHoard", detl, INI_MissingMode::kEmpty), "");
  for (const char* sec : {"PB1", "PB2", "PB3", "PB4", "PB5"}) {
    EXPECT_EQ(INI_GetV(sec, "PList", detl, INI_MissingMode::kEmpty), "") << sec;
  }
}

// The running total has one home: a link counted outside the queue (an
// entered URL) stays counted when the next queued grab adds its links.
TEST_F(GrabRunnerTest, QueuedGrabsAddToTheTotalThatOtherGrabsKeep) {
  const std::string detl = START_Paths().detl;
  INI_PutV("Main", "TTLPg", "7", MainIni());
  GRAB_State().gTotalLinks = 7;
  GRAB_AddTotal(1);  // an entered URL
  Entry("PB1", "/one.htm");
  INI_PutV("Main", "SecListHoard", "{EZ|PB1}", detl, kIniWriteDefault);
  INI_PutV("Main", "SecListHoardMaxSecNo_", 1, detl, kIniWriteDefault);
  EXPECT_EQ(INI_GetV("Main", "TTLPg", MainIni(), INI_MissingMode::kEmpty), "9");
}

// With a real set window current, each code is described in the status
// window: its text is read from the message label (an object, not text),
// cut after its last character 160, and the description follows. Reading
// the label as text once failed every grab with a type mismatch.
TEST_F(GrabRunnerTest, TheStatusWindowKeepsItsTextUpToTheMarkAndGainsTheDescription) {
  auto set = platform::NewForm<BlocksSetfrm>();
  set->dSetSecName = "1";
  set->Load();
  SET_SetCurrentWin(set);
  auto status = platform::NewForm<Msgbxform>();
  status->Show();
  status->fMsg.SetCaption("Saving\xA0old description");
  MSE_State().InfoMsgWin = status;
  Entry("PB1", "/one.htm");
  INI_PutV("Main", "SecListHoard", "{EZ|PB1}", START_Paths().detl, kIniWriteDefault);
  INI_PutV("Main", "SecListHoardMaxSecNo_", 1, START_Paths().detl, kIniWriteDefault);

  EXPECT_TRUE(errors_.empty()) << ::testing::PrintToString(errors_);
  EXPECT_EQ(status_, (std::vector<std::string>{"Found 1 Links. Adding to Lists and Requesting pages."}));
  EXPECT_EQ(set->pUbndLst(kClrBlue), 1);
  const std::string shown = status->fMsg.Caption();
  const std::string kept = "Saving\xA0" + gCRCR();
  EXPECT_TRUE(shown.starts_with(kept)) << shown;
  EXPECT_GT(shown.size(), kept.size()) << shown;
  EXPECT_EQ(shown.find("old description"), std::string::npos) << shown;
  MSE_State().InfoMsgWin.reset();
  SET_State().CurrentSetWin = nullptr;
}

// FA files the capture's form contents under its page and tells the browser.
TEST_F(GrabRunnerTest, SaveFormContentsRunsTheFormDataStore) {
  const std::string path = LCL_State().gPAFN_DirPages + "PF.txt";
  prefix_.WriteFile(path, "<!--ORL\r\nlocationurl=http://h.test/f.htm\r\n[FormContents]\r\nV#q=word\r\n"
                          "AllUQID={V#q}\r\nORL-->\r\n");
  INI_PutV("PF", "PList", path, START_Paths().detl);
  std::vector<std::string> told;
  SAV_FormsState().reset();
  StatusLineRecorder told_line(told);
  INI_PutV("Main", "SecListHoard", "{FA|PF}", START_Paths().detl, kIniWriteDefault);
  INI_PutV("Main", "SecListHoardMaxSecNo_", 1, START_Paths().detl, kIniWriteDefault);
  const std::string index = SAV_FormsState().IndexIni;
  SAV_FormsState().reset();
  EXPECT_EQ(told, std::vector<std::string>{"Form Data Saved."});
  EXPECT_EQ(START_State().LastFnCode, "FA");
  EXPECT_EQ(INI_GetV("http://h.test/f.htm", "LastData", index, INI_MissingMode::kEmpty).substr(0, 2), "1|");
  EXPECT_FALSE(prefix_.Exists(path));
}

}  // namespace
}  // namespace velto::testing
