#include <gtest/gtest.h>

#include <utility>

#include "pages/uau_results.h"
#include "pages/uau_table.h"
#include "platform/profile.h"
#include "tests/app/app_fixture.h"

namespace velto::testing {
namespace {

class IntakeTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    DC_InitRsltQueue(kParamDir);
    DC_Sup().locl2velto = std::string(kParamDir) + "DC_locl2velto.ini";
    Q_LoadReader(DC_Sup().locl_reader, DC_Sup().locl2velto);
    DC_State().client_id = "HoardMe";
    DC_Intake().apply = [this](const DCReqRec& rec) { applied_.push_back(rec.ReqId); };
  }
  void Post(std::int32_t req_id, const std::string& client, bool finished) {
    DCReqRec rec;
    rec.ReqId = req_id;
    rec.ClientID = client;
    rec.URL = "http://example.invalid/" + std::to_string(req_id);
    if (finished) rec.State.FollowUp = kDCFollowFinished;
    Q_Append(DC_Sup().locl2velto, DC_RecToText(rec), 2, kQSideFileSize);
  }
  std::vector<std::int32_t> applied_;
};

TEST_F(IntakeTest, OwnAndUnnamedResultsApplyOnceOthersAreOnlyRemoved) {
  Post(1, "HoardMe", true);
  Post(2, "", true);            // the localiser left the client id empty
  Post(3, "HoardOther", true);  // another client: removed, not applied
  Post(4, "HoardMe", false);    // a component the localiser asks for
  Post(1, "HoardMe", true);     // delivered again
  int taken = 0;
  while (DC_TakeLoclResult()) ++taken;
  EXPECT_EQ(taken, 5);
  EXPECT_EQ(applied_, (std::vector<std::int32_t>{1, 2, 4}));
  // Every entry was finished: a reader starting afresh (after a restart)
  // finds none of them again.
  Q_LoadReader(DC_Sup().locl_reader, DC_Sup().locl2velto);
  EXPECT_FALSE(DC_TakeLoclResult());
  EXPECT_EQ(applied_, (std::vector<std::int32_t>{1, 2, 4}));
}

// Results reach the page table through the intake: a finished page leaves
// the pending fetches, and a component the localiser asks for (not finished)
// becomes a page held by it.
TEST_F(IntakeTest, ResultsReachThePageTable) {
  UAU_Init();
  UAU_ResetResults();
  DC_Intake().apply = UAU_TakeResult;
  bool added = false;
  const std::int32_t page = UAU_AppendKey("gPAFN_DirPages", "http://example.invalid/1", added);
  UAU_AddPage("C:\\pages\\1.htm", "HTML", 0, -1, page, added);
  UAU_AddPending(page);
  Post(page, "HoardMe", true);
  DCReqRec comp;
  comp.ReqId = -1;
  comp.ClientID = "HoardMe";
  comp.URL = "http://example.invalid/1.gif";
  comp.State.FollowUp = kDCFollowComponent;
  comp.State.ParentKey = UAU_GetKey(page);
  Q_Append(DC_Sup().locl2velto, DC_RecToText(comp), 2, kQSideFileSize);
  while (DC_TakeLoclResult()) {
  }
  EXPECT_FALSE(UAU_IsPending(page));
  const std::int32_t image = UAU_FindKeyInTable("", comp.URL);
  ASSERT_EQ(image, page + 1);
  L_ListL parents;
  UAU_DirectParents(image, parents, false);
  EXPECT_EQ(parents.Ubound(), 1);
  EXPECT_EQ(parents(1), page);
}

TEST_F(IntakeTest, NestedCallTakesNothing) {
  Post(1, "HoardMe", true);
  Post(2, "HoardMe", true);
  DC_Intake().apply = [this](const DCReqRec& rec) {
    applied_.push_back(rec.ReqId);
    EXPECT_TRUE(DC_TakeLoclResult());  // busy: true, nothing taken
  };
  EXPECT_TRUE(DC_TakeLoclResult());
  EXPECT_EQ(applied_, std::vector<std::int32_t>{1});
  EXPECT_TRUE(DC_TakeLoclResult());
  EXPECT_EQ(applied_, (std::vector<std::int32_t>{1, 2}));
  EXPECT_FALSE(DC_TakeLoclResult());
}

// Take, apply, then finish: a result whose applying could not write (a full
// disk) stays in its queue and is applied on a later take, once; the results
// behind it wait and are not lost either.
TEST_F(IntakeTest, AResultWhoseApplyingCouldNotWriteIsAppliedLater) {
  const std::string table = std::string(kParamDir) + "table.ini";
  bool disk_full = true;
  DC_Intake().apply = [&](const DCReqRec& rec) {
    applied_.push_back(rec.ReqId);
    platform::ProfileTesting().size_limit = std::exchange(disk_full, false) ? 0 : -1;
    INI_PutV("Pages", std::to_string(rec.ReqId), "done", table, 1);
    platform::ProfileTesting().size_limit = -1;
  };
  Post(1, "HoardMe", true);
  Post(2, "HoardMe", true);
  EXPECT_FALSE(DC_TakeLoclResult());  // given back: this pass takes no more
  EXPECT_EQ(INI_GetV("Pages", "1", table, INI_MissingMode::kEmpty), "");
  // Writing works again: the same result first, then the next.
  while (DC_TakeLoclResult()) {
  }
  EXPECT_EQ(applied_, (std::vector<std::int32_t>{1, 1, 2}));
  EXPECT_EQ(INI_GetV("Pages", "1", table, INI_MissingMode::kEmpty), "done");
  // Both finished: a reader starting afresh finds neither.
  Q_LoadReader(DC_Sup().locl_reader, DC_Sup().locl2velto);
  EXPECT_FALSE(DC_TakeLoclResult());
  EXPECT_EQ(applied_.size(), 3u);
}

class StartFilesTest : public AppFixture {};

TEST_F(StartFilesTest, MissingOrDamagedParameterFilesAreRestored) {
  const std::string install = START_Paths().install_folder;
  const std::string detl = START_Paths().detl;
  prefix_.WriteFile("C:\\Velto Data\\param\\Hoarddetl.ini", std::string("\0\0", 2));
  EXPECT_TRUE(START_ChkParmFile(detl, install));
  EXPECT_EQ(prefix_.ReadFile("C:\\Velto Data\\param\\Hoarddetl.ini"),
            prefix_.ReadFile("C:\\Velto Data\\param\\install\\Hoarddetl.ini"));
  EXPECT_TRUE(prefix_.Exists("C:\\Velto Data\\param\\Hoarddetl.ini.damaged"));
  EXPECT_TRUE(messages_.empty());
  // No install copy: the message, and the file stays missing.
  EXPECT_FALSE(START_ChkParmFile(std::string(kParamDir) + "nothere.ini", install));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_TRUE(messages_[0].starts_with("Velto Installation Problem."));
}

TEST_F(StartFilesTest, SetupParmListTakesTheFirstCandidateThatYieldsAValue) {
  const std::string ini = MainIni();
  prefix_.WriteFile("C:\\tools\\ff.exe", "x");
  INI_PutV("Setup", "Parm", "Browser", ini, kIniWriteDefault);
  INI_PutV("Setup", "Browser", "Main|BrowserPath|3", ini, kIniWriteDefault);
  INI_PutV("Browser", "1", "R|3|SOFTWARE\\Nothing\\Here\\Path|", ini, kIniWriteDefault);
  INI_PutV("Browser", "2", "P|C:\\tools\\missing.exe", ini, kIniWriteDefault);
  INI_PutV("Browser", "3", "P|C:\\tools\\ff.exe", ini, kIniWriteDefault);
  START_SetupParmList(ini);
  EXPECT_EQ(INI_GetV("Main", "BrowserPath", ini, INI_MissingMode::kEmpty), "C:\\tools\\ff.exe");
}

TEST_F(StartFilesTest, FirstUseWaitsForTheAddInDialogAndRecordsTheUser) {
  START_FirstUseOfUser();
  EXPECT_TRUE(START_PendingReached(PendingStep::kAddInSetup));
  EXPECT_EQ(INI_GetV("Main", "Setupusers", MainIni(), INI_MissingMode::kEmpty), "");
  std::vector<std::string> shown;
  FU_State().addin_setup = [&](const std::string& msg) { shown.push_back(msg); };
  START_FirstUseOfUser();
  START_FirstUseOfUser();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("This is your first use of Velto as user >>> "), std::string::npos);
  EXPECT_FALSE(INI_GetV("Main", "Setupusers", MainIni(), INI_MissingMode::kEmpty).empty());
}

}  // namespace
}  // namespace velto::testing
