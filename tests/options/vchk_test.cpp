// The version check: the answer parser on well-formed and hostile answers,
// taking an answer in (notice shown, days stored, failures put to the user),
// and the periodic trigger that stays off until the user switches it on and
// asks for nothing but the version.
#include "options/vchk.h"

#include "channel/fetcherr.h"
#include "channel/lcl_state.h"
#include "channel/queue.h"
#include "options/abt.h"
#include "options/opt_fetcher.h"
#include "options/opt_hooks.h"
#include "pages/uau_results.h"
#include "pages/uau_table.h"
#include "runtime/clock.h"
#include "runtime/date.h"
#include "tests/options/opt_fixture.h"

namespace velto::testing {
namespace {

using platform::Form;

// Whole day number on the scale of the stored days: 1 March 2006 is 38777 and 15 March is 38791.
std::int32_t DayNo(std::int32_t y, std::int32_t m, std::int32_t d) {
  return static_cast<std::int32_t>(runtime::DateSerial(y, m, d));
}

TEST(VchkParse, AnswersWellFormedAndMalformed) {
  struct Case {
    std::string info;
    VchkParse want;
    char kind;
    std::int32_t until;
    bool at_once;
    std::string text;
    std::int32_t repeat;
  };
  // An answer holds a kind, yymmdd, an optional 1 for "at once", the text and the repeat minutes.
  // "U0603151|New version|30" is kind U, 15 March 2006, at once, every 30 minutes; the O row is at
  // once without the digit. A negative, missing or non-numeric repeat gives 0, and a huge one is
  // capped at 10080 minutes, one week. Dates must exist: 060229 fails because 2006 is no leap
  // year. The row with \0 is split into two literals because \0315 would start with the octal
  // escape \031.
  const std::vector<Case> cases = {
      {"U0603151|New version|30", VchkParse::kOk, 'U', DayNo(2006, 3, 15), true, "New version", 30},
      {"U060310|text|0", VchkParse::kOk, 'U', DayNo(2006, 3, 10), false, "text", 0},
      {"O991231|once", VchkParse::kOk, 'O', DayNo(1999, 12, 31), true, "once", 0},
      {"U0603151|a|-5", VchkParse::kOk, 'U', DayNo(2006, 3, 15), true, "a", 0},
      {"U0603151|a|ten", VchkParse::kOk, 'U', DayNo(2006, 3, 15), true, "a", 0},
      {"U0603151|a|99999999999", VchkParse::kOk, 'U', DayNo(2006, 3, 15), true, "a", 7 * 24 * 60},
      {"", VchkParse::kEmpty, 0, 0, false, "", 0},
      {"U", VchkParse::kTooShort, 0, 0, false, "", 0},
      {"U06031", VchkParse::kTooShort, 0, 0, false, "", 0},
      {"X0603151|text|1", VchkParse::kUnknownKind, 0, 0, false, "", 0},
      {"u0603151|text|1", VchkParse::kUnknownKind, 0, 0, false, "", 0},
      {"U061315|text|1", VchkParse::kBadDate, 0, 0, false, "", 0},
      {"U060431|text|1", VchkParse::kBadDate, 0, 0, false, "", 0},
      {"U060229|text|1", VchkParse::kBadDate, 0, 0, false, "", 0},
      {"U060300|text|1", VchkParse::kBadDate, 0, 0, false, "", 0},
      {"U0a0315|text|1", VchkParse::kBadDate, 0, 0, false, "", 0},
      {"U 60315|text|1", VchkParse::kBadDate, 0, 0, false, "", 0},
      {"U-60315|text|1", VchkParse::kBadDate, 0, 0, false, "", 0},
      {std::string("U06\0" "315|t", 10), VchkParse::kBadDate, 0, 0, false, "", 0},
      {"U0603151|" + std::string(10 * 1024 * 1024, 'x'), VchkParse::kTooLong, 0, 0, false, "", 0},
  };
  for (const Case& c : cases) {
    // Cut to 40 characters because one row is more than 10 MB long.
    SCOPED_TRACE(c.info.substr(0, 40));
    VchkAnswer a;
    a.until_day = -1;
    EXPECT_EQ(VCHK_ParseAnswer(c.info, a), c.want);
    if (c.want != VchkParse::kOk) {
      EXPECT_EQ(a.until_day, -1) << "a refused answer leaves its output alone";
      EXPECT_FALSE(VCHK_ParseFailureText(c.want).empty());
      continue;
    }
    EXPECT_EQ(a.kind, c.kind);
    EXPECT_EQ(a.until_day, c.until);
    EXPECT_EQ(a.show_at_once, c.at_once);
    EXPECT_EQ(a.text, c.text);
    EXPECT_EQ(a.repeat_mins, c.repeat);
  }
}

// Answer lays a reply where a download leaves it, Expect deals with the dialogs, and Queue reads
// back what would be requested. State lives both in VCHK_State() and in the settings file, so
// tests set up and check both.
class VchkTest : public OptionsDlgTest {
 protected:
  void SetUp() override {
    OptionsDlgTest::SetUp();
    prefix_.MakeDir("C:\\Velto Data\\pages");
    LCL_State().gPAFN_DirPages = "C:\\Velto Data\\pages\\";
    // This value and the install day below are easy to find in a text, which lets the periodic
    // test prove that neither goes out with a request.
    INI_PutV("Main", "TTLPg", "4242", settings_);
    INI_PutV("Main", "InstallDay", "38000", settings_);
    UAU_Init();
  }
  // The suffix marks an answer not yet taken in; VCHK_ShowResult moves it to the name without
  // ".###".
  void Answer(const std::string& text) { prefix_.WriteFile(VCHK_ResultPath() + ".###", text); }
  static DCReqRec Complete() {
    DCReqRec r;
    r.ReqId = kVchkReqId;
    r.LastEvent = kDCEventComplete;
    return r;
  }
  // Answers the next dialog with its button n and keeps its text.
  void Expect(std::int32_t n, std::vector<std::string>& texts) {
    // texts is held by reference and filled when the dialog opens, so the vector must outlive the
    // call that opens it.
    user_.AnswerWith([&texts, n, this](Form& f) {
      texts.push_back(Dlg(f).fMsg.Caption());
      user_.Click(Dlg(f).fButton(n));
    });
  }
  // Every request queued, as the page fetcher will read them.
  std::string Queue() {
    std::string maxno, section, out;
    // Q_NextNo returns the first unused number and fills section, so the requests run from 1 to
    // next - 1, with the side file name derived from the number.
    const std::int32_t next = Q_NextNo(queue_, kDCReqChannel, maxno, section);
    for (std::int32_t n = 1; n < next; ++n) {
      out += INI_GetV(section, std::to_string(n), Q_SideFileName(n, kDCReqChannel, queue_, kQSideFileSize),
                      INI_MissingMode::kEmpty) +
             "\n";
    }
    return out;
  }
  // Noon on 1 March 2006. It hides the base fixture's clock_, so AdvanceSeconds in these tests
  // moves this one.
  runtime::ScopedVirtualClock clock_{runtime::DateSerial(2006, 3, 1) + 0.5};
};

TEST_F(VchkTest, CompleteAnswerShowsItsNoticeAndStoresTheDays) {
  Answer("U0603151|New version|30");
  std::vector<std::string> shown;
  Expect(1, shown);
  VCHK_ShowResult(Complete());
  EXPECT_EQ(shown, std::vector<std::string>{"New version"});
  EXPECT_EQ(prefix_.ReadFile(VCHK_ResultPath()), "U0603151|New version|30");
  EXPECT_FALSE(prefix_.Exists(VCHK_ResultPath() + ".###"));
  EXPECT_EQ(INI_GetV("Main", "CodesV", settings_, INI_MissingMode::kEmpty),
            std::to_string(DayNo(2006, 3, 1)) + "|" + std::to_string(DayNo(2006, 3, 15)));
  // Repeated after its 30 minutes at the next trigger, not before.
  VCHK_CheckDue();
  // No answer was queued for the call above, because the notice's 30 minutes have not passed.
  EXPECT_EQ(shown.size(), 1u);
  clock_.clock().AdvanceSeconds(31 * 60);
  Expect(1, shown);
  VCHK_CheckDue();
  EXPECT_EQ(shown.size(), 2u);
  // Gone on its last day.
  clock_.clock().AdvanceSeconds(14 * 86400.0);
  // 14 days after 1 March, 12:31, is 15 March, the until day itself: the notice ends when that day
  // begins, not after it.
  VCHK_CheckDue();
  EXPECT_EQ(shown.size(), 2u);
  EXPECT_EQ(VCHK_State().NoticeKind, "");
}

TEST_F(VchkTest, MalformedAnswersGiveTheFailureTextAndNoDate) {
  INI_PutV("Main", "CodesV", "38777|38787", settings_);
  for (const std::string& bad : {std::string("U06"), std::string("U061340|x|1"), std::string("Z0603151|x|1"),
                                 "U0603151|" + std::string(10 * 1024 * 1024, 'y')}) {
    SCOPED_TRACE(bad.substr(0, 20));
    VCHK_State().reset();
    // These are the two days already in CodesV, so the entry can change only if a refused answer
    // brings in a date. UserAsked is set because a failure is silent without it.
    VCHK_State().NextCheckDay = 38777;
    VCHK_State().NoticeUntilDay = 38787;
    VCHK_State().UserAsked = true;
    Answer(bad);
    std::vector<std::string> shown;
    Expect(2, shown);  // No: do not try again
    VCHK_ShowResult(Complete());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("Cannot retrieve New Version Info at this time.", 0), 0u);
    EXPECT_NE(shown[0].find("Problem: The version information received"), std::string::npos);
    EXPECT_FALSE(VCHK_State().UserAsked);
    EXPECT_EQ(VCHK_State().NoticeKind, "");
    EXPECT_EQ(INI_GetV("Main", "CodesV", settings_, INI_MissingMode::kEmpty), "38777|38787");
  }
}

TEST_F(VchkTest, FailedDownloadAsksOnlyWhenTheUserAsked) {
  DCReqRec failed;
  failed.ReqId = kVchkReqId;
  failed.LastEvent = 0;
  failed.HttpStatus = 404;
  // Periodic: silent, due again today.
  VCHK_State().NextCheckDay = DayNo(2006, 4, 1);
  VCHK_ShowResult(failed);
  EXPECT_EQ(*VCHK_State().NextCheckDay, DayNo(2006, 3, 1));
  // Asked: the 404 text; Yes asks again.
  VCHK_State().UserAsked = true;
  std::vector<std::string> shown;
  Expect(1, shown);
  VCHK_ShowResult(failed);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("Problem: No new Version info on site. Go to www.velto.example to check further."),
            std::string::npos);
  // Declining clears this flag, as the malformed answers show; Yes leaves it set, so the outcome
  // of the new request is again reported to the user.
  EXPECT_TRUE(VCHK_State().UserAsked);
  EXPECT_NE(Queue().find("vchk.txt?"), std::string::npos);
}

TEST_F(VchkTest, PeriodicCheckIsOffUntilSwitchedOnAndSendsOnlyTheVersion) {
  // A fetch is outstanding from the start, so the missing CodesV3 switch is what holds the first
  // check back.
  UAU_AddPending(7);
  // Off (missing): never asks, however late.
  VCHK_CheckDue();
  EXPECT_EQ(Queue().find("vchk.txt"), std::string::npos);
  // On, but nothing else being fetched: still nothing.
  INI_PutV("Main", "CodesV3", true, settings_);
  UAU_DropPending(7);
  VCHK_CheckDue();
  EXPECT_EQ(Queue().find("vchk.txt"), std::string::npos);
  // On with a fetch outstanding: one request with the version alone.
  UAU_AddPending(7);
  INI_PutV("Main", "CodesV1", "1000", settings_);
  VCHK_CheckDue();
  const std::string q = Queue();
  EXPECT_NE(q.find("https://www.velto.example/version/vchk.txt?" + ABT_RawVersion()), std::string::npos) << q;
  // 4242 is TTLPg and 38000 is InstallDay, both from SetUp; 2004 is the year in which day 38000
  // falls, in case the date were sent written out.
  EXPECT_EQ(q.find("4242"), std::string::npos);
  EXPECT_EQ(q.find("38000"), std::string::npos);
  EXPECT_EQ(q.find("2004"), std::string::npos);
  EXPECT_EQ(*VCHK_State().NextCheckDay, DayNo(2006, 3, 1) + 300);
}

TEST_F(VchkTest, IntervalIsClampedToOneTo300Days) {
  INI_PutV("Main", "CodesV3", true, settings_);
  UAU_AddPending(7);
  for (const auto& [value, days] : std::vector<std::pair<std::string, std::int32_t>>{
           {"0", 1}, {"-4", 1}, {"", 1}, {"12", 12}, {"1000", 300}}) {
    SCOPED_TRACE(value);
    // The round before moved the check day past today; without a reset the next check would not be
    // due.
    VCHK_State().reset();
    if (value.empty()) {
      // An empty value stands for a missing entry, so the "-4" left by the round before has to be
      // erased.
      INI_EraseEntry("Main", "CodesV1", settings_);
    } else {
      INI_PutV("Main", "CodesV1", value, settings_);
    }
    VCHK_CheckDue();
    EXPECT_EQ(*VCHK_State().NextCheckDay, DayNo(2006, 3, 1) + days);
  }
}

TEST_F(VchkTest, ShowLastForcesANoticeNotShownAtOnce) {
  // Written under the final name, as an answer already taken in. No 1 follows the date, so it is
  // not shown unasked, and 10 March is still ahead of the clock.
  prefix_.WriteFile(VCHK_ResultPath(), "U060310|quiet|0");
  bool not_shown = true;
  VCHK_ShowLast(false, not_shown);
  EXPECT_TRUE(not_shown);
  std::vector<std::string> shown;
  Expect(1, shown);
  VCHK_ShowLast(true, not_shown);
  EXPECT_FALSE(not_shown);
  EXPECT_EQ(shown, std::vector<std::string>{"quiet"});
  EXPECT_EQ(VCHK_State().NoticeKind, "");
}

TEST_F(VchkTest, OptionsDialogButtonsAskShowAndTheAnswerArrives) {
  VCHK_InstallHooks();
  // "Request": queued, and the user is told it will come.
  std::vector<std::string> shown;
  // Answers are used in the order queued: this one presses the button in the options dialog, the
  // next closes the message it brings up.
  user_.AnswerWith([&](Form& f) { user_.Click(Dlg(f).fButton(1)); });
  Expect(1, shown);
  OPT_PgFetchDlg();
  EXPECT_EQ(shown, std::vector<std::string>{
                       "Latest Version Check Info Requested. It will be displayed as soon as it is received."});
  EXPECT_NE(Queue().find("vchk.txt?"), std::string::npos);
  EXPECT_TRUE(VCHK_State().UserAsked);
  // The answer comes through the result intake; asked for, it is shown even
  // though its record does not ask for that.
  Answer("O060310|quiet news|0");
  Expect(1, shown);
  // Called through the hook table, so that the wiring done by VCHK_InstallHooks is tested too.
  UAU_ResultHooks().VCHK_ShowResult(Complete());
  EXPECT_EQ(shown.back(), "quiet news");
  EXPECT_FALSE(VCHK_State().UserAsked);
  // "Show last" shows it again.
  user_.AnswerWith([&](Form& f) { user_.Click(Dlg(f).fButton(2)); });
  Expect(1, shown);
  OPT_PgFetchDlg();
  EXPECT_EQ(shown.back(), "quiet news");
  EXPECT_EQ(shown.size(), 3u);
  // Both hook tables outlive the test, so they are emptied to keep later tests from calling into
  // the version check.
  OPT_Hooks().reset();
  UAU_ResultHooks() = UauResultHooks();
}

}  // namespace
}  // namespace velto::testing
