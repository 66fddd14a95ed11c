// The version text, the About box, the maker's pages with their version
// query, and the schedule of the start and version pages: pages open in a
// new browser window and nothing is filled into them.
#include "options/abt.h"

#include "runtime/clock.h"
#include "runtime/date.h"
#include "tests/options/opt_fixture.h"
#include "testing/ie_access_fake.h"

namespace velto::testing {
namespace {

using platform::Form;
using web::FakeIeAccess;

class AbtTest : public OptionsDlgTest {
 protected:
  void SetUp() override {
    OptionsDlgTest::SetUp();
    PAFN_State().gPAFN_MainDataDir = "C:\\Velto Data";
    prefix_.MakeDir("C:\\Velto Data\\help");
    web::IE_SetAccess(&fake_);
  }
  void TearDown() override {
    web::IE_SetAccess(nullptr);
    OptionsDlgTest::TearDown();
  }
  std::string Main(const std::string& key) { return INI_GetV("Main", key, settings_, INI_MissingMode::kMarker); }
  std::vector<std::string> Navigations() const {
    std::vector<std::string> out;
    for (const std::string& c : fake_.calls) {
      if (c.rfind("Navigate ", 0) == 0) out.push_back(c.substr(9));
    }
    return out;
  }
  bool AnyFill() const {
    for (const std::string& c : fake_.calls) {
      if (c.rfind("SetElement", 0) == 0 || c.rfind("Elements", 0) == 0) return true;
    }
    return false;
  }
  std::int32_t Today() { return static_cast<std::int32_t>(runtime::Now()); }
  FakeIeAccess fake_;
  runtime::ScopedVirtualClock clock_{runtime::DateSerial(2006, 3, 1) + 0.5};
};

TEST_F(AbtTest, VersionTextAndAboutBoxLines) {
  EXPECT_EQ(ABT_RawVersion(), "0603011656");
  EXPECT_EQ(ABT_VersionText(true), "060.301.165.6");
  INI_PutV("Main", "Parm", "7", settings_);
  EXPECT_EQ(ABT_RawVersion(), "06030116567");
  INI_EraseEntry("Main", "Parm", settings_);

  std::string shown;
  user_.AnswerWith([&](Form& f) {
    shown = Dlg(f).fMsg.Caption();
    user_.Click(Dlg(f).fButton(1));
  });
  ABT_About("", "", "", "");
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t cr; (cr = shown.find('\r', at)) != std::string::npos; at = cr + 1) lines.push_back(shown.substr(at, cr - at));
  lines.push_back(shown.substr(at));
  const std::vector<std::pair<std::size_t, std::string>> want = {
      {0, "Velto  Version 2.00"},
      {1, "Build: 060.301.165.6"},
      {2, ""},
      {4, ""},
      {5, "Program exe in Directory: "},
      {8, "Parameters from Directory: "},
      // The folders are named as the Linux paths they are.
      {9, prefix_.drive_c() + "/Velto Data/"},
      {11, "This product is part of a range of software with consistent shortcut keys and style."},
  };
  ASSERT_GT(lines.size(), 14u) << shown;
  for (const auto& [n, text] : want) EXPECT_EQ(lines[n], text) << "line " << n;
  EXPECT_EQ(lines[6].find(":\\"), std::string::npos) << lines[6];
  EXPECT_EQ(ABT_AboutText("Pro", "My ", "<end>", "param\\").substr(0, 20), "My Velto Pro Version");
  EXPECT_NE(ABT_AboutText("", "", "<end>", "param\\").find(prefix_.drive_c() + "/Velto Data/param/"), std::string::npos);
  EXPECT_EQ(ABT_AboutText("", "", "<end>", "").substr(ABT_AboutText("", "", "<end>", "").size() - 5), "<end>");
}

TEST_F(AbtTest, PageAddressCarriesTheVersionOnly) {
  INI_PutV("Main", "InstallDay", "38000", settings_);
  INI_PutV("Main", kAbtFirstDateKey, "20040114", settings_);
  INI_PutV("Main", kAbtFirstTimeKey, "101010", settings_);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"http://x.example/a.htm", "http://x.example/a.htm?0603011656"},
      {"http://x.example/a.htm?q=1&", "http://x.example/a.htm?q=1&0603011656"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(ABT_PageAddress(in), want);
  const std::string file = ABT_PageAddress("C:\\Velto Data\\help\\getstartpagen.htm");
  EXPECT_EQ(file.rfind("file:///", 0), 0u) << file;
  EXPECT_EQ(file.find("20040114"), std::string::npos);
  EXPECT_EQ(file.find("101010"), std::string::npos);
}

TEST_F(AbtTest, StartPageOnceThenVersionPageEvery30Days) {
  // The first start after installation builds the start page; its links to
  // the maker carry the version, not the dates of first use.
  prefix_.WriteFile(ABT_StartTemplate(), "<a href=\"http://m.example/x.htm?--param--\">go</a>");
  ABT_FirstStartPage();
  EXPECT_EQ(prefix_.ReadFile(ABT_StartPage()), "<a href=\"http://m.example/xhoard2003n.htm?0603011656\">go</a>");
  EXPECT_EQ(Main(kAbtFirstDateKey), "|20060301");

  // That start opens the start page, unfilled, and unmarks the date.
  ABT_StartPages(nullptr);
  ASSERT_EQ(Navigations().size(), 1u);
  EXPECT_NE(Navigations()[0].find("getstartpagen.htm?0603011656"), std::string::npos);
  EXPECT_FALSE(AnyFill());
  EXPECT_EQ(Main(kAbtFirstDateKey), "20060301");
  EXPECT_EQ(Main(kAbtVersionDueKey), std::to_string(Today() + 14));

  // Before the day: nothing.
  clock_.clock().AdvanceSeconds(13 * 86400.0);
  ABT_StartPages(nullptr);
  EXPECT_EQ(Navigations().size(), 1u);

  // Due, but the browser is dead: tried again at the next start.
  clock_.clock().AdvanceSeconds(86400.0);
  fake_.SetSwitch(FakeIeAccess::Switch::kDead);
  ABT_StartPages(nullptr);
  EXPECT_EQ(Main(kAbtVersionDueKey), std::to_string(Today()));
  fake_.SetSwitch(FakeIeAccess::Switch::kNone);
  ABT_StartPages(nullptr);
  ASSERT_FALSE(Navigations().empty());
  EXPECT_EQ(Navigations().back(), "https://www.velto.example/chkversion-veltohoard2003.htm?0603011656");
  EXPECT_FALSE(AnyFill());
  EXPECT_EQ(Main(kAbtVersionDueKey), std::to_string(Today() + 30));
}

}  // namespace
}  // namespace velto::testing
