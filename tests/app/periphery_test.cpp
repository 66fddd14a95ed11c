// The periphery at start-up: a "/UNINST" start runs the uninstall options
// through the dialog engine and ends; the first start after an installation
// opens the start page once and schedules the first version check.
#include "app/periphery.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/addin_setup.h"
#include "app/startup.h"
#include "dialogs/mb_install.h"
#include "dialogs/msgbxform.h"
#include "options/abt.h"
#include "options/uninst.h"
#include "options/vchk.h"
#include "platform/headless.h"
#include "testing/test_user.h"
#include "runtime/clock.h"
#include "runtime/date.h"
#include "runtime/paths.h"
#include "tests/app/app_fixture.h"
#include "testing/ie_access_fake.h"

namespace velto::testing {
namespace {

class PeripheryTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    platform::HeadlessBackend::Instance().SetQuiet(true);
    user_.Reset();
    web::IE_SetAccess(&fake_);
    ::setenv("VELTO_PREFIX", prefix_.root().c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("VELTO_PREFIX");
    web::IE_SetAccess(nullptr);
    user_.Reset();
    AppFixture::TearDown();
  }
  std::vector<std::string> Navigations() const {
    std::vector<std::string> out;
    for (const std::string& c : fake_.calls) {
      if (c.rfind("Navigate ", 0) == 0) out.push_back(c.substr(9));
    }
    return out;
  }
  std::string Main(const std::string& key) { return INI_GetV("Main", key, MainIni(), INI_MissingMode::kMarker); }

  web::FakeIeAccess fake_;
  platform::TestUser user_;
  runtime::ScopedVirtualClock clock_{runtime::DateSerial(2006, 3, 1) + 0.5};
};

TEST_F(PeripheryTest, UninstallStartAsksDeletesVeltosPagesRemovesTheAddInAndEnds) {
  // The add-in is in the profile, a page Velto fetched and a file of the
  // user's lie in the pages folder.
  prefix_.WriteFile("C:\\Program Files\\Velto\\velto-ietoolbar", "#!/bin/sh\n");
  std::string reason;
  ASSERT_TRUE(ADDIN_SetToolbar(true, reason)) << reason;
  ASSERT_TRUE(ADDIN_SetContext(true, reason)) << reason;
  const std::string fetched = std::string(kDataDir) + "\\pages\\www.example.com\\index.htm";
  const std::string mine = std::string(kDataDir) + "\\pages\\notes.txt";
  prefix_.WriteFile(fetched, "<p>x</p>");
  prefix_.WriteFile(mine, "mine");

  MB_InstallHooks();
  std::string shown;
  user_.AnswerWith([&](platform::Form& f) {
    auto& dlg = static_cast<Msgbxform&>(f);
    shown = dlg.fMsg.Caption();
    user_.Click(dlg.fButton(kUninstDeleteBoth));
  });
  int code = -1;
  try {
    START_Main("/UNINST");
  } catch (const platform::ProgramEnded& e) {
    code = e.code;
  }
  EXPECT_EQ(code, 0);
  EXPECT_EQ(user_.PendingAnswers(), 0u);
  EXPECT_NE(shown.find("Choose whether or not to keep"), std::string::npos) << shown;
  // The start ended before the instance test: no marker was taken.
  EXPECT_EQ(platform::FindWindow("", kMarkerCaption), 0);
  EXPECT_FALSE(prefix_.Exists(fetched));
  EXPECT_TRUE(prefix_.Exists(mine));
  EXPECT_FALSE(ADDIN_ToolbarPresent());
  EXPECT_FALSE(ADDIN_ContextPresent());
  EXPECT_FALSE(std::filesystem::exists(runtime::ToNative(ADDIN_ManifestFile())));
  // The maker's uninstall page is opened last.
  ASSERT_FALSE(Navigations().empty());
  EXPECT_NE(Navigations().back().find(UNINST_PageURL()), std::string::npos) << Navigations().back();
}

TEST_F(PeripheryTest, FirstStartOpensTheStartPageOnceAndSchedulesTheVersionCheck) {
  prefix_.WriteFile(ABT_StartTemplate(), "<a href=\"http://m.example/x.htm?--param--\">go</a>");
  START_InstallPeriphery();
  START_FirstStartStep(true);
  START_StartPagesStep();
  ASSERT_EQ(Navigations().size(), 1u);
  EXPECT_NE(Navigations()[0].find("getstartpagen.htm"), std::string::npos) << Navigations()[0];
  const std::int32_t today = TXT_DayNo(runtime::Variant::FromDate(runtime::Now()));
  EXPECT_EQ(Main("CodesV"), std::to_string(today + 1) + "|" + std::to_string(today + 1 + kVchkNoticeDays));
  // The uninstall's add-in removal is in place.
  EXPECT_TRUE(static_cast<bool>(UNINST_State().remove_toolbar));

  // The next start, the same day: no start page again, no version page yet,
  // the schedule kept.
  START_FirstStartStep(false);
  START_StartPagesStep();
  EXPECT_EQ(Navigations().size(), 1u);
  EXPECT_EQ(Main("CodesV"), std::to_string(today + 1) + "|" + std::to_string(today + 1 + kVchkNoticeDays));
}

}  // namespace
}  // namespace velto::testing
