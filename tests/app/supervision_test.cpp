// The supervision's messages: the warning about too many restarts and the
// report of a silent program, shown through the dialog engine's counted
// message and answered by the test as the user.
#include <gtest/gtest.h>

#include "platform/test_user.h"
#include "tests/app/app_fixture.h"

namespace velto::testing {
namespace {

class SupervisionTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    platform::HeadlessBackend::Instance().SetQuiet(true);
    user_.Reset();
    DC_InitRsltQueue(kParamDir);
    INI_PutV("Main", "WWWGetRESTARTCnt4Msg ", 2, Rslt(), -1);
  }
  void TearDown() override {
    user_.Reset();
    AppFixture::TearDown();
  }
  static const std::string& Rslt() { return DC_State().rslt_queue; }
  platform::TestUser user_;
};

TEST_F(SupervisionTest, RestartWarningComesAtTheCountAndTheAnswerDecides) {
  // Below the count nothing shows: the queued answer stays unused.
  user_.Answer(1);
  DC_Sup().restart_count = 1;
  DC_RestartCountMsg();
  EXPECT_EQ(user_.PendingAnswers(), 1u);
  // At the count: "Yes" starts counting anew.
  DC_Sup().restart_count = 2;
  DC_RestartCountMsg();
  EXPECT_EQ(user_.PendingAnswers(), 0u);
  EXPECT_EQ(DC_Sup().restart_count, 0);
  EXPECT_FALSE(DC_Sup().stopped);
  // "No" stops the checks: no further warning, no further watchdog pass.
  DC_Sup().restart_count = 3;
  user_.Answer(2);
  DC_RestartCountMsg();
  EXPECT_TRUE(DC_Sup().stopped);
  user_.Answer(1);
  DC_RestartCountMsg();
  EXPECT_EQ(user_.PendingAnswers(), 1u);
  LoadScheduler();
  DC_WatchHelpers();
  EXPECT_FALSE(DOAC_IsQueued(MainTmr(), "-42"));
  // The count the user kept is stored back.
  EXPECT_EQ(INI_GetV("Main", "WWWGetRESTARTCnt4Msg", Rslt(), INI_MissingMode::kEmpty), "2");
}

TEST_F(SupervisionTest, SilentProgramIsLoggedAndTheUserToldOnlyWhenTheDiskIsFull) {
  const std::pair<const char*, bool> cases[] = {{"0", false}, {"999999999999999999", true}};
  for (const auto& [limit, told] : cases) {
    SCOPED_TRACE(limit);
    errors_.clear();
    user_.Reset();
    DC_Sup().reset();
    INI_PutV("Main", "WWWGetBytes4RESTARTMsg", limit, Rslt(), -1);
    user_.Answer(1);
    DC_DeadHelperMsg(kLogFetcherDead, "page fetcher [net connection]");
    EXPECT_EQ(user_.PendingAnswers(), told ? 0u : 1u);
    EXPECT_EQ(errors_, std::vector<std::string>{"83445@DC_WatchHelpers"});
    EXPECT_EQ(DC_Sup().restart_count, 1);
  }
}

}  // namespace
}  // namespace velto::testing
