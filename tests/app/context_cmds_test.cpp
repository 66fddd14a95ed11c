// Commands from the browser's toolbar and context menu, as the running Velto
// takes them from its queue on the poll tick: menu codes run on the current
// set window, the four save entries become save requests with their fields
// intact, anything else is dropped, and a command waits (once) until the
// browser is in front. Runs on the fake browser with the real scheduler.
#include "tests/app/app_fixture.h"

#include "channel/ctx_record.h"
#include "platform/headless.h"
#include "testing/test_user.h"
#include "testing/ie_access_fake.h"
#include "web/ie_status.h"

namespace velto::testing {
namespace {

// The current set window as the commands see it: records what it is asked
// to run.
class RecordingTarget : public platform::Form, public DoAcHost {
 public:
  RecordingTarget() : Form("CtxTarget") {}
  platform::ControlArray<platform::Timer>& DoAcTimers() override { return fDoAcTmr; }
  std::int32_t& dDoAcTmr_MaxInx() override { return max_inx_; }
  std::int32_t& dDoAcTmr_MaxInxFixed() override { return max_fixed_; }
  void pGetDoAcParms(std::int32_t&) override {}
  void pDoAcFromTmr(std::int32_t& ac, std::string& parm) override {
    if (ac == -1) ran.push_back(parm);
  }
  platform::ControlArray<platform::Timer>& fDoAcTmr = AddArray<platform::Timer>("fDoAcTmr");
  std::vector<std::string> ran;

 private:
  std::int32_t max_inx_ = 0;
  std::int32_t max_fixed_ = 0;
};

class ContextCmdTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    web::IE_SetAccess(&fake_);
    browser_ = fake_.AddWindow("http://example.test/page.html", "Page");
    fake_.SetForeground(browser_->hwnd);
    scheduler_ = &LoadScheduler();
    target_ = std::make_shared<RecordingTarget>();
    IEC_InstallHost(&host_);
  }
  void TearDown() override {
    web::IE_SetAccess(nullptr);
    IEC_InstallHost(nullptr);
    target_.reset();
    AppFixture::TearDown();
  }
  bool StatusActionQueued() { return DOAC_IsQueued(*scheduler_, web::kIeStatusAc); }

  web::FakeIeAccess fake_;
  web::BrowserRef browser_;
  MainTmrfrm* scheduler_ = nullptr;
  std::shared_ptr<RecordingTarget> target_;
  std::vector<IecSaveItem> saved_;
  // Menu codes go to target_, saves to saved_; the scheduler is Velto's own.
  struct RecordingHost : VeltoContextCmdHost {
    explicit RecordingHost(ContextCmdTest& test) : test(test) {}
    DoAcHost* MenuTarget() override { return test.target_.get(); }
    void SaveItem(const IecSaveItem& item) override { test.saved_.push_back(item); }
    ContextCmdTest& test;
  } host_{*this};
};

CtxGrabRecord Record(bool image, bool save_as, std::string target, std::string page, std::string text,
                     std::string title) {
  CtxGrabRecord r;
  r.image = image;
  r.save_as = save_as;
  r.target = std::move(target);
  r.page_url = std::move(page);
  r.link_text = std::move(text);
  r.title = std::move(title);
  return r;
}

TEST_F(ContextCmdTest, EachCommandRunsAsItsEntryMeansOrIsDropped) {
  struct Row {
    const char* name;
    std::string command;
    const char* ran;  // the code the set window runs, or nullptr
    bool saves;
    IecSaveItem want;
  };
  const std::vector<Row> rows = {
      {"a context-menu page entry", "EK", "EK|True", false, {}},
      {"a toolbar grab", "-GrabAll", "-GrabAll|True", false, {}},
      {"Save Image", CTX_BuildRecord(Record(true, false, "http://example.test/a.png", "http://example.test/p.html", "", "My Page")),
       nullptr, true, {"http://example.test/a.png", "My Page", "http://example.test/p.html", "Saved From My Page", false, "GrabIMG"}},
      {"Save Image As", CTX_BuildRecord(Record(true, true, "http://example.test/a.png", "http://example.test/p.html", "", "T")),
       nullptr, true, {"http://example.test/a.png", "T", "http://example.test/p.html", "Saved From T", true, "GrabIMG"}},
      {"Save Link with separators in its text and title",
       CTX_BuildRecord(Record(false, false, "http://example.test/b.html", "http://example.test/p.html", "a :: b | c", "x::y")),
       nullptr, true, {"http://example.test/b.html", "x::y", "http://example.test/p.html", "a :: b | c", false, ""}},
      {"Save Link As to an IPv6 host from a file page without a title",
       CTX_BuildRecord(Record(false, true, "http://[::1]:8080/d.html", "file://C:/docs/report.final.htm", "", "")),
       nullptr, true, {"http://[::1]:8080/d.html", "", "file:///C:/docs/report.final.htm", "Saved From C:-docs-report.final", true, ""}},
      {"a record split on raw \"::\" (five fields)", "Grab||http://a/b::http://a/::x::y::z", nullptr, false, {}},
      {"a code no toolbar or context entry sends", "EOXX9", nullptr, false, {}},
      {"a command line", "EK & rm -rf /", nullptr, false, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    target_->ran.clear();
    saved_.clear();
    IEC_PostContextCmd(row.command);
    IEC_RunContextCmd();
    IEC_RunContextCmd();
    if (row.ran != nullptr) {
      EXPECT_EQ(target_->ran, std::vector<std::string>{row.ran});
    } else {
      EXPECT_TRUE(target_->ran.empty());
    }
    ASSERT_EQ(saved_.size(), row.saves ? 1u : 0u);
    if (!row.saves) continue;
    const IecSaveItem& got = saved_[0];
    EXPECT_EQ(got.url, row.want.url);
    EXPECT_EQ(got.title, row.want.title);
    EXPECT_EQ(got.page_url, row.want.page_url);
    EXPECT_EQ(got.link_text, row.want.link_text);
    EXPECT_EQ(got.save_as, row.want.save_as);
    EXPECT_EQ(got.kind, row.want.kind);
  }
}

TEST(ContextCmdSaveItem, LinkTextFromALongDocumentAddressIsCut) {
  const IecSaveItem item = IEC_SaveItemOf("http://h/x.png", "http://www.example.test/a/very/long/path/to/some/page/index.html",
                                          "", "", false, true);
  EXPECT_EQ(item.link_text, "Saved From www.example.test-a-very-long-path-to-some-page----");
}

TEST_F(ContextCmdTest, ACommandWaitsForTheBrowserInFrontAndRunsOnce) {
  fake_.SetForeground(0);
  IEC_PostContextCmd("-GrabAll");
  // While the program starts, the command is left in the queue.
  START_State().gStartupRunning = true;
  IEC_RunContextCmd();
  EXPECT_FALSE(StatusActionQueued());
  START_State().gStartupRunning = false;
  // No browser in front: each tick asks for it (action 4) and nothing runs.
  for (int i = 0; i < 3; ++i) {
    IEC_RunContextCmd();
    EXPECT_TRUE(StatusActionQueued());
    DOAC_Cancel(*scheduler_, web::kIeStatusAc);
  }
  EXPECT_TRUE(target_->ran.empty());
  // Velto itself started by the command: the first tick in front gives the
  // browser the focus, the next runs the command, later ticks nothing.
  START_State().gContextStartIE = true;
  fake_.SetForeground(browser_->hwnd);
  fake_.calls.clear();
  IEC_RunContextCmd();
  EXPECT_TRUE(target_->ran.empty());
  EXPECT_NE(std::find(fake_.calls.begin(), fake_.calls.end(), "Focus"), fake_.calls.end());
  for (int i = 0; i < 3; ++i) IEC_RunContextCmd();
  EXPECT_EQ(target_->ran, std::vector<std::string>{"-GrabAll|True"});
  EXPECT_FALSE(StatusActionQueued());
}

// The user clicks a toolbar button while a box of Velto's is open: the
// command goes to the set window at once (which runs it once the box has
// closed, see codes_while_box_test), and the box is not brought forward.
TEST_F(ContextCmdTest, ACommandWhileABoxIsOpenGoesToTheSetWindowAtOnce) {
  platform::HeadlessBackend& backend = platform::HeadlessBackend::Instance();
  backend.Reset();
  auto box = std::make_shared<platform::Form>("frmWaitingBox");
  std::vector<std::string> ran_inside;
  platform::TestUser user;
  user.AnswerWith([&](platform::Form& shown) {
    IEC_PostContextCmd("-GrabAll");
    for (int i = 0; i < 3; ++i) IEC_RunContextCmd();
    ran_inside = target_->ran;
    shown.Hide();
  });
  MSE_ShowModal(*box);
  EXPECT_EQ(ran_inside, std::vector<std::string>{"-GrabAll|True"});
  EXPECT_TRUE(backend.BroughtForward().empty());
  for (int i = 0; i < 3; ++i) IEC_RunContextCmd();
  EXPECT_EQ(target_->ran, std::vector<std::string>{"-GrabAll|True"});
  box->Unload(platform::vbFormCode);
  backend.Reset();
}

}  // namespace
}  // namespace velto::testing
