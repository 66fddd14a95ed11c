// The page-fetcher, general and Hoardix options: what each button saves,
// what reaches the page fetcher's request queue, the restart prompt, and the
// media-type rules as the page fetcher reads them back.
#include "options/opt_fetcher.h"

#include "channel/lcl_state.h"
#include "fetcher/media_types.h"
#include "options/opt_hooks.h"
#include "tests/options/opt_fixture.h"
#include "tests/support/error_of.h"

namespace velto::testing {
namespace {

using platform::Form;
using Map = std::map<std::string, std::string>;

class FetcherOptsTest : public OptionsDlgTest {
 protected:
  void SetUp() override {
    OptionsDlgTest::SetUp();
    INI_PutV("Main", "TimeOutSecs", "60", settings_);
    INI_PutV("Main", "18", "True", settings_);
    INI_PutV("Main", "TimeOutSecs", "60", queue_);
    INI_PutV("Main", "DirPages", "pages\\", settings_);
    PAFN_State().gPAFN_MainDataDir = "C:\\Velto Data";
    LCL_State().gPAFN_DirPages = PAFN_DataPath("pages\\", "", kFalse);
    // The folder in use exists (the start-up makes it); the dialogs refuse
    // a cache folder that does not.
    prefix_.MakeDir("C:\\Velto Data\\pages");
  }
  // Answers the restart prompt with No and keeps its text.
  void ExpectRestartPrompt() {
    user_.AnswerWith([&](Form& f) {
      restart_text_ = Dlg(f).fMsg.Caption();
      user_.Click(Dlg(f).fButton(2));
    });
  }
  std::string restart_text_;
};

TEST_F(FetcherOptsTest, PgFetchRoundTrip) {
  const Map main_before = Entries(settings_);
  const Map queue_before = Entries(queue_);
  // Cancel and Esc: nothing written anywhere, no restart prompt.
  for (const bool esc : {false, true}) {
    user_.AnswerWith([&](Form& f) {
      EXPECT_EQ(Ctl(Dlg(f).fTextBox, 3).Text(), "60");
      Ctl(Dlg(f).fTextBox, 3).SetText("90");
      Ctl(Dlg(f).fCheck, 4).SetValue(1);
      if (esc) {
        user_.PressKey(platform::vbKeyEscape);
      } else {
        user_.Click(Dlg(f).fButton(5));
      }
    });
    OPT_PgFetchDlg();
    EXPECT_EQ(Changed(main_before, Entries(settings_)), Map{});
    EXPECT_EQ(Changed(queue_before, Entries(queue_)), Map{});
  }
  // OK: the time-out and the re-request switch; the untouched missing
  // entries ("AutoRereqMaxNo" shown as the marker, "17") stay missing.
  user_.AnswerWith([&](Form& f) {
    EXPECT_EQ(Dlg(f).fButton(4).Caption(), "&OK");
    Ctl(Dlg(f).fTextBox, 3).SetText("90");
    Ctl(Dlg(f).fCheck, 4).SetValue(1);
    user_.Click(Dlg(f).fButton(4));
  });
  ExpectRestartPrompt();
  OPT_PgFetchDlg();
  EXPECT_EQ(Changed(main_before, Entries(settings_)), (Map{{"[Main] TimeOutSecs", "90"}, {"[Main] AutoRereq", "True"}}));
  EXPECT_EQ(Changed(queue_before, Entries(queue_)), (Map{{"[Main] TimeOutSecs", "90"}}));
  EXPECT_NE(restart_text_.find("You have changed the std timeout seconds for all page requests."), std::string::npos);
  EXPECT_NE(restart_text_.find("You have changed the auto-rerequest options."), std::string::npos);
  EXPECT_EQ(restart_text_.find("media type"), std::string::npos);
}

TEST_F(FetcherOptsTest, ButtonsOfTheVersionCheckAndTheProxy) {
  int cleared = 0;
  OPT_Hooks().ClearPendingNotice = [&] { ++cleared; };
  // The last inline button switches the notices off.
  user_.AnswerWith([&](Form& f) { user_.Click(Dlg(f).fButton(3)); });
  OPT_PgFetchDlg();
  EXPECT_EQ(INI_GetV("Main", "CodesV4", settings_, INI_MissingMode::kMarker), "True");
  EXPECT_EQ(cleared, 1);
  // Proxy Setup, cancelled there: the restart prompt still names it.
  user_.AnswerWith([&](Form& f) { user_.Click(Dlg(f).fButton(6)); });
  user_.AnswerWith([&](Form& f) {
    EXPECT_EQ(f.Caption().find("Proxy Options") != std::string::npos, true) << f.Caption();
    user_.Click(Dlg(f).fButton(2));
  });
  ExpectRestartPrompt();
  OPT_GeneralDlg();
  EXPECT_NE(restart_text_.find("You may have changed the Proxy Options."), std::string::npos) << restart_text_;
  OPT_Hooks().reset();
}

TEST_F(FetcherOptsTest, InlineButtonCountMustBeWholeNumber) {
  for (const char* bad : {"", "x", "2.5"}) {
    SCOPED_TRACE(bad);
    INI_PutV("Options", "PgFetchCntInlineButts", bad, screens_);
    EXPECT_EQ(ErrorOf([] { OPT_PgFetchDlg(); }), 13);
  }
}

TEST_F(FetcherOptsTest, GeneralDialogNormalisesCacheFolderOnlyAfterSaving) {
  // Cancel writes nothing, not even the missing "\".
  INI_PutV("Main", "DirPages", "pages", settings_);
  const Map before = Entries(settings_);
  user_.AnswerWith([&](Form&) { user_.PressKey(platform::vbKeyEscape); });
  OPT_GeneralDlg();
  EXPECT_EQ(Changed(before, Entries(settings_)), Map{});
  // OK: the folder in use gains its "\" and needs no restart ...
  user_.AnswerWith([&](Form& f) { user_.Click(Dlg(f).fButton(4)); });
  OPT_GeneralDlg();
  EXPECT_EQ(Changed(before, Entries(settings_)), (Map{{"[Main] DirPages", "pages\\"}}));
  // ... another folder does.
  prefix_.MakeDir("C:\\Velto Data\\other");
  user_.AnswerWith([&](Form& f) {
    Ctl(Dlg(f).fTextBox, 8).SetText("other");
    user_.Click(Dlg(f).fButton(4));
  });
  ExpectRestartPrompt();
  OPT_GeneralDlg();
  EXPECT_EQ(INI_GetV("Main", "DirPages", settings_, INI_MissingMode::kMarker), "other\\");
  EXPECT_NE(restart_text_.find("You have changed the main directory for the Velto Cache."), std::string::npos);
}

// A cache folder that does not exist is refused with the field and the
// reason, and the dialog comes back; one typed as a Linux path is kept in its
// drive form.
TEST_F(FetcherOptsTest, GeneralDialogRefusesAMissingCacheFolder) {
  std::string notice;
  user_.AnswerWith([&](Form& f) {
    Ctl(Dlg(f).fTextBox, 8).SetText("nowhere");
    user_.Click(Dlg(f).fButton(4));
  });
  user_.AnswerWith([&](Form& f) {
    notice = Dlg(f).fValiPic.Visible() ? Dlg(f).fValiLabel(0).Caption() : "(none)";
    if (Dlg(f).fValiPic.Visible()) user_.PressKey(platform::vbKeyReturn);
    Ctl(Dlg(f).fTextBox, 8).SetText(prefix_.drive_c() + "/Velto Data/pages/");
    user_.Click(Dlg(f).fButton(4));
  });
  OPT_GeneralDlg();
  EXPECT_EQ(user_.PendingAnswers(), 0u);
  EXPECT_EQ(notice, "Main cache folder (pages): " + prefix_.drive_c() + "/Velto Data/nowhere/\r\rDir does not exist.");
  EXPECT_EQ(INI_GetV("Main", "DirPages", settings_, INI_MissingMode::kMarker), "C:\\Velto Data\\pages\\");
}

TEST_F(FetcherOptsTest, MediaTypesAsTheFetcherReadsThem) {
  struct Case {
    const char* all;        // [Main] "18"; nullptr: missing
    const char* subtypes;   // [Main] "17"; nullptr: missing
    const char* exceptions; // [application] CDSSubTypeExcpns after the run
    std::vector<std::pair<const char*, bool>> allowed;
  } cases[] = {
      {"False", "PDF|pdf|Zip", "pdf|zip",
       {{"application/pdf", true}, {"application/zip", true}, {"application/octet-stream", false}, {"text/html", true}}},
      {"False", nullptr, "", {{"application/pdf", false}, {"text/html", true}}},
      {"True", "pdf", "", {{"application/octet-stream", true}}},
      {nullptr, "pdf", "", {{"application/octet-stream", true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.all ? c.all : "(missing)") + " " + (c.subtypes ? c.subtypes : "(missing)"));
    prefix_.WriteFile(queue_, "[Media Types Dflt]\r\ndownload=True\r\nCDSTypes=image\r\n[image]\r\ndownload=True\r\n");
    c.all ? INI_PutV("Main", "18", c.all, settings_) : (void)INI_EraseEntry("Main", "18", settings_);
    c.subtypes ? INI_PutV("Main", "17", c.subtypes, settings_) : (void)INI_EraseEntry("Main", "17", settings_);
    OPT_ApplyMediaTypes();
    OPT_ApplyMediaTypes();  // a second run changes nothing
    const std::string types = INI_GetV("Media Types Dflt", "CDSTypes", queue_, INI_MissingMode::kMarker);
    const bool restricted = c.all && std::string(c.all) == "False";
    EXPECT_EQ(types, restricted ? "image|application" : "image");
    if (restricted) {
      EXPECT_EQ(INI_GetV("application", "CDSSubTypeExcpns", queue_, INI_MissingMode::kMarker), c.exceptions);
    }
    DCS_LoadMediaTypes(queue_);
    for (const auto& [type, ok] : c.allowed) EXPECT_EQ(DCS_MediaTypeAllowed(DCS_MediaTypeRules(), type), ok) << type;
  }
}

}  // namespace
}  // namespace velto::testing
