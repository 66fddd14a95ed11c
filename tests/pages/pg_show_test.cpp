// Showing cached files: pages go as they are; other files needing a page get
// Velto's own page (the file embedded by its file URL with the fragment, or
// a text type escaped), never a byte copy; a page that cannot be written is
// reported and the file itself shown; the own window closed by the user is
// replaced.
#include "pages/pg_show.h"

#include <gtest/gtest.h>

#include "common/core/host_hooks.h"
#include "common/text/url.h"
#include "runtime/module_state.h"
#include "testing/ie_access_fake.h"
#include "tests/support/temp_prefix.h"

namespace velto::testing {
namespace {

class PgShowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime::ResetModuleStates();
    web::IE_SetAccess(&fake_);
    HostHooks().MB_Msg = [this](const std::string& msg, const std::string&, const std::string&, const std::string&,
                           std::string&, std::string&, std::string&, std::string&, std::string&, std::string&) {
      messages_.push_back(msg);
      return 1;
    };
    prefix_.WriteFile(dir_ + "x.pdf", "%PDF-1.4 <script>alert(1)</script>");
    prefix_.WriteFile(dir_ + "a.htm", "<p>a</p>");
    prefix_.WriteFile(dir_ + "n.txt", "<script>alert(1)</script> & more");
  }
  void TearDown() override {
    web::IE_SetAccess(nullptr);
    runtime::ResetModuleStates();
  }
  static std::string Slashed(std::string path) {
    for (char& c : path) {
      if (c == '\\') c = '/';
    }
    return path;
  }
  TempPrefix prefix_;
  web::FakeIeAccess fake_;
  ScopedHostHooks hooks_{HostHooks()};
  std::vector<std::string> messages_;
  const std::string dir_ = "C:\\Velto Data\\pages\\a.com\\";
};

TEST_F(PgShowTest, WhichFilesGetAPageAndWhatItHolds) {
  PG_ShowState().CDSFTypRename2Show = "|txt|";
  const struct {
    const char* file;
    const char* fragment;
    bool page;
  } cases[] = {
      {"a.htm", "#f", false},  // pages never get one
      {"x.pdf", "", false},    // not listed, no fragment, no association
      {"x.pdf", "#page=3", true},
      {"n.txt", "", true},     // listed type
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + c.fragment);
    const std::string file = dir_ + c.file;
    const std::string url = Slashed(file) + c.fragment;
    const std::string temp = dir_ + "~.temp." + c.file + ".htm";
    EXPECT_EQ(PG_ShowAddress(file, url), c.page ? Slashed(temp) + c.fragment : url);
    EXPECT_EQ(prefix_.Exists(temp), c.page);
  }
  // The pdf is embedded by its file URL, fragment kept; none of its bytes are in the page.
  const std::string pdf_page = prefix_.ReadFile(dir_ + "~.temp.x.pdf.htm");
  EXPECT_NE(pdf_page.find("<embed src=\"" + H_PathToFileURL(dir_ + "x.pdf") + "#page=3\""), std::string::npos)
      << pdf_page;
  EXPECT_EQ(pdf_page.find("alert"), std::string::npos);
  // The text is shown escaped: its markup is text, not a script.
  const std::string txt_page = prefix_.ReadFile(dir_ + "~.temp.n.txt.htm");
  EXPECT_NE(txt_page.find("<pre>&lt;script&gt;alert(1)&lt;/script&gt; &amp; more</pre>"), std::string::npos);
  EXPECT_EQ(txt_page.find("<script"), std::string::npos);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(PgShowTest, APageThatCannotBeWrittenIsReportedAndTheFileShown) {
  // A folder in the way of the page's name.
  prefix_.MakeDir(dir_ + "~.temp.x.pdf.htm");
  const std::string url = Slashed(dir_ + "x.pdf") + "#page=2";
  EXPECT_EQ(PG_ShowAddress(dir_ + "x.pdf", url), url);
  EXPECT_EQ(messages_, std::vector<std::string>{std::string(kPgCopyFailed)});
}

TEST_F(PgShowTest, ShownInTheOwnWindowUntilTheUserClosesIt) {
  ASSERT_TRUE(PG_ShowCached(dir_ + "a.htm", Slashed(dir_ + "a.htm") + "#top", false, 7));
  const web::BrowserRef first = PG_ShowState().OwnIE;
  ASSERT_TRUE(first != nullptr);
  EXPECT_EQ(PG_ShowState().LastShownPage.page, 7);
  EXPECT_EQ(PG_ShowState().OwnIEShownPage.page, 7);
  EXPECT_EQ(PG_ShowState().LastShownPage.url, H_PathToFileURL(dir_ + "a.htm") + "#top");
  // The window works offline and shows no address bar once the page is up.
  EXPECT_TRUE(fake_.Get(first, "Offline").result.AsBool());
  EXPECT_FALSE(fake_.Get(first, "AddressBar").result.AsBool());
  // The browser was given the file URL with the fragment.
  bool navigated = false;
  for (const auto& call : fake_.calls) {
    navigated |= call.find("Navigate " + H_PathToFileURL(dir_ + "a.htm") + "#top") != std::string::npos;
  }
  EXPECT_TRUE(navigated);
  // Shown again: the same window.
  ASSERT_TRUE(PG_ShowCached(dir_ + "a.htm", Slashed(dir_ + "a.htm"), false, 8));
  EXPECT_EQ(PG_ShowState().OwnIE, first);
  // Closed by the user: a new own window.
  fake_.CloseWindow(first);
  ASSERT_TRUE(PG_ShowCached(dir_ + "a.htm", Slashed(dir_ + "a.htm"), false, 9));
  EXPECT_NE(PG_ShowState().OwnIE, first);
  EXPECT_EQ(PG_ShowState().OwnIEShownPage.page, 9);
}

}  // namespace
}  // namespace velto::testing
