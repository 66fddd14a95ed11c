// The error-list report: its text, the bounded tail of the error log, and
// the rule that nothing is sent before the user has seen the report and
// pressed Send.
#include "options/fb_report.h"

#include "common/core/err.h"
#include "tests/options/opt_fixture.h"
#include "testing/ie_access_fake.h"

namespace velto::testing {
namespace {

using platform::Form;
using web::FakeIeAccess;
using web::JsonValue;

// A browser whose every new page has the feedback form's field.
struct FeedbackBrowser : FakeIeAccess {
  web::PageCall Create(web::BrowserRef& page_OUT) override {
    web::PageCall r = FakeIeAccess::Create(page_OUT);
    if (page_OUT) AddElement(page_OUT, {{"Type", JsonValue::Str("textarea")}, {"Name", JsonValue::Str("ErrorList")}});
    return r;
  }
  std::string Filled() const {
    for (const Window& w : windows) {
      for (const JsonValue& e : w.elements) {
        if (e.Has("Value")) return e.Get("Value").AsString();
      }
    }
    return "(none)";
  }
};

class FbReportTest : public OptionsDlgTest {
 protected:
  void SetUp() override {
    OptionsDlgTest::SetUp();
    INI_PutV("Main", "TTLPg", "4242", settings_);
    web::IE_SetAccess(&fake_);
  }
  void TearDown() override {
    web::IE_SetAccess(nullptr);
    OptionsDlgTest::TearDown();
  }
  FeedbackBrowser fake_;
};

TEST_F(FbReportTest, ReportTextAndTheBoundedLogTail) {
  EXPECT_EQ(FB_ReportText(""), "Velto Version 2.00\rBuild: 060.301.165.6.\rPages: 4242\r");
  EXPECT_EQ(FB_ReportText("E1"), "Velto Version 2.00\rBuild: 060.301.165.6.\rPages: 4242\rE1");
  const std::string big = "A" + std::string(kFbMaxErrorBytes, 'b');
  EXPECT_EQ(FB_ReportText(big).substr(FB_ReportText("").size()), big.substr(1));

  const std::string log = "C:\\Velto Data\\VeltErr.LOG";
  ERR_State().gPAFN_Errorlog = log;
  std::string text;
  ASSERT_TRUE(FB_ErrorLogTail(text));
  EXPECT_EQ(text, "No errors have been recorded.");
  // Up to 100000 bytes whole; 100001 and beyond: the last 100001 bytes.
  for (const std::size_t size : {std::size_t{100000}, std::size_t{100001}, std::size_t{250000}}) {
    std::string content(size, 'x');
    content.front() = 'F';
    content.back() = 'L';
    prefix_.WriteFile(log, content);
    ASSERT_TRUE(FB_ErrorLogTail(text));
    EXPECT_EQ(text, size <= 100001 ? content : content.substr(size - 100001)) << size;
  }
}

TEST_F(FbReportTest, SentOnlyAfterTheUserSawItAndPressedSend) {
  std::string error = "Error 53 in Something";
  std::string shown;
  // Cancel and Esc: no browser window at all.
  for (const bool esc : {false, true}) {
    user_.AnswerWith([&](Form& f) {
      shown = Ctl(Dlg(f).fTextBoxM, 1).Text();
      if (esc) {
        user_.PressKey(platform::vbKeyEscape);
      } else {
        user_.Click(Dlg(f).fButton(2));
      }
    });
    EXPECT_FALSE(FB_ErrListReport(error));
    EXPECT_TRUE(fake_.calls.empty());
    EXPECT_EQ(shown, FB_ReportText(error));
  }
  // Send: the feedback page, its ErrorList holding exactly what was shown.
  user_.AnswerWith([&](Form& f) {
    EXPECT_EQ(Dlg(f).fButton(1).Caption(), "&Send");
    user_.Click(Dlg(f).fButton(1));
  });
  EXPECT_TRUE(FB_ErrListReport(error));
  EXPECT_NE(std::find(fake_.calls.begin(), fake_.calls.end(), "Navigate https://www.velto.example/feedback.htm"),
            fake_.calls.end());
  EXPECT_EQ(fake_.Filled(), FB_ReportText(error));
}

}  // namespace
}  // namespace velto::testing
