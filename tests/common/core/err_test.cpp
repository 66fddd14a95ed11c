/*
 * Drives the error handling from the trap around a step down to the bytes in the log. A failing
 * step raises an error number, ErrTrap passes it to the handler, and the handler writes a record
 * of twelve fields, asks the user unless told not to, and then goes on, unloads the form or ends
 * the program. Most of this is steered by the shared ERR_State() and the replaceable HostHooks(),
 * so a test sets both before it causes the error. Some tests go through a trap, while others call
 * ERR_ErrorHandler directly with a procedure name and an extra text.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <stdexcept>

#include "common/ui/err_handler.h"
#include "platform/controls/list_box.h"
#include "platform/controls/text_box.h"
#include "platform/forms/screen.h"
#include "runtime/clock.h"
#include "runtime/date.h"
#include "runtime/format.h"
#include "tests/common/files/file_layer_support.h"

namespace velto::testing {
namespace {

using platform::Form;
using runtime::VbError;

// A window with two kinds of control, so that the tests can check which control a record names and
// what text it quotes from it.
class SetForm : public Form {
 public:
  SetForm() : Form("BlocksSetfrm") {}
  platform::ListBox& fList = Add<platform::ListBox>("fList");
  platform::TextBox& fText = Add<platform::TextBox>("fText");
};

class ErrTest : public FileLayerTest {
 protected:
  // The log path is set here for every test; a test about a missing or unwritable path overrides
  // it in its own body.
  void SetUp() override {
    FileLayerTest::SetUp();
    ERR_InstallHooks();
    ERR_State().gPAFN_Errorlog = log_;
  }

  // The records of the log, each split into its twelve fields.
  std::vector<std::vector<std::string>> Records() {
    // Only CR LF ends a record. The message field holds single CR characters, which must not split
    // it.
    std::vector<std::vector<std::string>> out;
    const std::string raw = prefix_.ReadFile(log_);
    std::size_t pos = 0;
    while (pos < raw.size()) {
      const auto end = raw.find("\r\n", pos);
      const std::string line = raw.substr(pos, end - pos);
      std::string fields[12];
      // A line that does not parse fails the test but is still added, so the record counts stay
      // true to the file.
      EXPECT_TRUE(ERR_ParseRecord(line, fields)) << line;
      out.emplace_back(fields, fields + 12);
      // Without a closing CR LF the rest of the file was the last record. Going on would add 2 to
      // npos, which wraps round to 1 and would read the log again from there.
      if (end == std::string::npos) break;
      pos = end + 2;
    }
    return out;
  }

  // A set window with its list box active, showing "page 3".
  std::shared_ptr<SetForm> ShowSetWindow() {
    // The focus and the selected entry matter: the handler reports the active control and its
    // text, here "ListBox" and "page 3".
    auto f = platform::NewForm<SetForm>();
    f->SetCaption("My Set");
    f->Show();
    f->fList.AddItem("page 3");
    f->fList.SetListIndex(0);
    f->fList.SetFocus();
    return f;
  }

  const std::string log_ = "C:\\Velto Data\\VeltErr.LOG";
  // Holds the time at 14 March 2026, 09:41:07, so that the date and time fields of a record can be
  // compared exactly.
  runtime::ScopedVirtualClock clock_{runtime::DateSerial(2026, 3, 14) +
                                     runtime::TimeSerial(9, 41, 7)};
};

TEST_F(ErrTest, TrapResumesOrLeavesByTheSwitch) {
  for (const bool resume : {true, false}) {
    ERR_State().Err_ResumeNext = resume;
    ERR_State().Err_Silent = true;
    // Stands in for a host that answers by itself, so the handler has no box to wait on.
    HostHooks().HOOK_ErrIndicator = [] { ERR_State().ERR_AutoAnswer = true; };
    int ran = 0;
    ErrTrap t("Proc");
    // Each call returns the trap, so steps can be chained. The first step counts 1 and the second
    // raises 53; the third counts only when Err_ResumeNext is set, giving 2 or 1.
    t([&] { ++ran; })([&] { runtime::Raise(53); })([&] { ++ran; });
    EXPECT_EQ(ran, resume ? 2 : 1);
    EXPECT_TRUE(t.Failed());
    EXPECT_EQ(t.LastError(), 53);
  }
}

TEST_F(ErrTest, TrapMapsExceptionsToErrorNumbers) {
  std::vector<std::pair<std::int32_t, std::string>> seen;
  // Takes the place of the real handler, to record the number and extra text that the trap hands
  // over.
  HostHooks().ErrorHandler = [&](std::int32_t n, HookForm, std::string&, std::string& extra) {
    seen.emplace_back(n, extra);
  };
  // All four failures go through the same trap; without resuming, the first would make it skip the
  // other three.
  ERR_State().Err_ResumeNext = true;
  ErrTrap t("Proc");
  t([] { throw std::bad_alloc(); });
  t([] { throw std::runtime_error("boom"); });
  t([] { runtime::Raise(1001, "Missing entry [Main] x"); });
  t([] { runtime::Raise(53); });
  // Running out of memory becomes 7 and any other standard exception 51 with its own text. A
  // raised error keeps its number, and its text stays empty when none was given.
  const std::vector<std::pair<std::int32_t, std::string>> expected = {
      {7, ""}, {51, "boom"}, {1001, "Missing entry [Main] x"}, {53, ""}};
  EXPECT_EQ(seen, expected);
  // The program-end exception passes every trap.
  EXPECT_THROW(t([] { platform::EndProgram(0); }), platform::ProgramEnded);
  // The result tells whether the body ran to its end; the error itself is swallowed.
  EXPECT_TRUE(IgnoreErrors([] {}));
  EXPECT_FALSE(IgnoreErrors([] { runtime::Raise(5); }));
}

TEST_F(ErrTest, VeltoSilentWritesTheExactRecord) {
  ERR_State().Err_ResumeNext = true;
  ERR_State().Err_Silent = true;
  ERR_State().ERR_KeepForms = true;
  int indicator_calls = 0;
  // The hook runs before the box would appear, so setting ERR_AutoAnswer here is what keeps the
  // box away.
  HostHooks().HOOK_ErrIndicator = [&] {
    ++indicator_calls;
    if (ERR_State().Err_Silent) ERR_State().ERR_AutoAnswer = true;
  };
  auto form = ShowSetWindow();
  ErrTrap t("fMnu_EA_Click", form.get());
  t([] { runtime::Raise(53); });
  EXPECT_EQ(indicator_calls, 1);
  EXPECT_TRUE(user_.MessageBoxes().empty());
  EXPECT_TRUE(form->IsLoaded());
  const auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  const auto& r = records[0];
  // In order: date, time, error number, procedure, program folder, two program names, a flag, form
  // caption, control type and control text. The twelfth field, the message, is compared separately
  // below.
  const std::vector<std::string> head = {"#2026-03-14#", "09:41:07", "53", "fMnu_EA_Click",
                                         "C:\\Program Files\\Velto", "velto", "Velto", "#FALSE#",
                                         "My Set", "ListBox", "page 3"};
  EXPECT_EQ(std::vector<std::string>(r.begin(), r.begin() + 11), head);
  // The short date is formatted by the same function the message is expected to agree with, so the
  // test does not fix its layout. The log path in the message is the native one under drive_c, not
  // the Windows path.
  const double now = runtime::Now();
  EXPECT_EQ(r[11],
            "<<<Logged event (auto processing; warning or error)>>>\r\rDescription:\r"
            "<< 53 - File not found>>.\r\rINTERNAL. Proc: fMnu_EA_Click\rForm: My Set\r"
            "Control: ListBox / page 3\r\rEvent Logged at >> " +
                runtime::FormatDate(now, "Short Date") +
                " 09:41:07 << to file >>" + prefix_.drive_c() +
                "/Velto Data/VeltErr.LOG<< Press OK to terminate this "
                "Action and continue. Press Cancel to End this system.");
  EXPECT_EQ(ERR_State().gERR_LastMessage, r[11]);
}

TEST_F(ErrTest, LocaliserNeverShowsABoxAndLeavesTheOperation) {
  ERR_State().Err_Silent = true;
  ERR_State().Err_ResumeNext = false;
  ERR_State().ERR_KeepForms = true;
  HostHooks().HOOK_ErrIndicator = [] {
    ERR_State().ERR_AutoAnswer = true;
    ERR_State().ERR_KeepForms = true;
  };
  bool later = false;
  // The trap gets no form, so the record carries the fixed texts checked below in place of a
  // caption and a control type.
  ErrTrap t("LCL_Take");
  t([] { runtime::Raise(76); })([&] { later = true; });
  EXPECT_FALSE(later);
  EXPECT_TRUE(user_.MessageBoxes().empty());
  const auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0][2], "76");
  EXPECT_EQ(records[0][8], "Form Not defined");
  EXPECT_EQ(records[0][9], "Not defined");
}

TEST_F(ErrTest, FetcherShowsTheBoxUnlessLogOnly) {
  ERR_State().ERR_KeepForms = true;
  user_.Answer("OK");
  std::string proc = "WWW_Slot", extra = "socket closed";
  ERR_ErrorHandler(10054, nullptr, proc, extra);
  ASSERT_EQ(user_.MessageBoxes().size(), 1u);
  const auto& box = user_.MessageBoxes()[0];
  EXPECT_EQ(box.flags, platform::vbOKCancel | platform::vbCritical);
  EXPECT_NE(box.prompt.find("<< 10054 - socket closed>>."), std::string::npos);
  // The box text ends with an extra CR LF, which the message field in the log does not have.
  EXPECT_TRUE(box.prompt.ends_with("End this system.\r\n"));

  // Log only: no pointer change, no hook, no box; the mode returns to 0.
  int hooks = 0;
  HostHooks().HOOK_ErrIndicator = [&] { ++hooks; };
  HostHooks().HOOK_ErrRefresh = [&] { ++hooks; };
  platform::Screen().SetMousePointer(11);
  // The mode holds for one error only, so it must be set again before each call that should log
  // without asking.
  ERR_State().ERR_Mode = ERR_ModeLogOnly;
  std::string proc2 = "PingLost", extra2;
  ERR_ErrorHandler(8123, nullptr, proc2, extra2);
  EXPECT_EQ(hooks, 0);
  EXPECT_EQ(platform::Screen().MousePointer(), 11);
  EXPECT_EQ(ERR_State().ERR_Mode, 0);
  EXPECT_EQ(user_.MessageBoxes().size(), 1u);
  // One record from the error with the box and one from the error that was only logged.
  EXPECT_EQ(Records().size(), 2u);
}

TEST_F(ErrTest, ToolbarDefaultLogNoteAndFormUnloadedAfterOK) {
  ERR_State().gPAFN_Errorlog.clear();  // the toolbar never loads the path
  // Two forms are open so that the failing one is not the first. OK then unloads just that form
  // and the program goes on.
  auto first = ShowSetWindow();
  auto failing = platform::NewForm<SetForm>();
  failing->Show();
  user_.Answer("OK");
  std::string proc = "fBtn_Click", extra;
  ERR_ErrorHandler(5, failing.get(), proc, extra);
  // The procedure name is passed by reference and comes back with the note added; the record
  // carries the same longer text. The default path equals log_, so Records() still finds the file.
  EXPECT_EQ(proc,
            "fBtn_Click Also: gPAFN_Errorlog not set, error log written to "
            "C:\\Velto Data\\VeltErr.LOG.");
  EXPECT_FALSE(failing->IsLoaded());
  EXPECT_TRUE(first->IsLoaded());
  ASSERT_EQ(Records().size(), 1u);
  EXPECT_EQ(Records()[0][3], proc);
}

TEST_F(ErrTest, FormLoadOfTheFirstFormEndsTheProgram) {
  auto first = ShowSetWindow();
  user_.Answer("OK");
  std::string proc = "Form_Load", extra;
  // OK normally lets the program continue, but here the error comes from the loading of the first
  // form, so the handler ends the program after writing the record.
  EXPECT_THROW(ERR_ErrorHandler(9, first.get(), proc, extra), platform::ProgramEnded);
  EXPECT_EQ(user_.MessageBoxes().size(), 1u);  // the error box only
  EXPECT_EQ(Records().size(), 1u);
}

TEST_F(ErrTest, CancelEndsTheProgramAfterTheRecord) {
  user_.Answer("Cancel");
  std::string proc = "Proc", extra;
  EXPECT_THROW(ERR_ErrorHandler(53, nullptr, proc, extra), platform::ProgramEnded);
  // The record must be on disk before the exception leaves the handler, or the error that made the
  // user stop would be lost.
  EXPECT_EQ(Records().size(), 1u);
}

TEST_F(ErrTest, AnErrorInsideTheHandlerTakesTheFatalPath) {
  // Raises a second error while the handler is still busy with error 53. The fatal text names 5,
  // the error of the hook, and not 53.
  HostHooks().HOOK_ErrIndicator = [] { runtime::Raise(5); };
  user_.Answer("OK");
  std::string proc = "Proc", extra;
  EXPECT_THROW(ERR_ErrorHandler(53, nullptr, proc, extra), platform::ProgramEnded);
  const std::string expected =
      "Error5in ErrorHandler\nError Handler did not process an error correctly. Possibly check "
      " the Errorlog path is not set to an incorrect drive mapping in the INI file.Program will "
      "now be stopped.";
  ASSERT_EQ(user_.MessageBoxes().size(), 1u);
  EXPECT_EQ(user_.MessageBoxes()[0].prompt, expected);
  // The fatal path writes the plain text and not a record of twelve fields, so the raw file is
  // compared instead of using Records().
  EXPECT_EQ(prefix_.ReadFile(log_), expected + "\r\n");
}

TEST_F(ErrTest, FieldsCannotBreakOrForgeRecords) {
  ERR_State().ERR_KeepForms = true;
  ERR_State().ERR_Mode = ERR_ModeLogOnly;
  auto form = ShowSetWindow();
  // The text imitates the end of one record and the start of another. Each line break must become
  // one space, and the quotes must survive writing and parsing unchanged.
  form->fText.SetText("say \"hi\"\r\n#2020-01-01#,\"forged\"\nx");
  form->fText.SetFocus();
  std::string proc = "P\"q", extra;
  ERR_ErrorHandler(5, form.get(), proc, extra);
  // With a password character set, the control text must be replaced by "(hidden)".
  form->fText.SetPasswordChar("*");
  form->fText.SetText("secret");
  ERR_State().ERR_Mode = ERR_ModeLogOnly;
  ERR_ErrorHandler(5, form.get(), proc, extra);
  const auto records = Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0][3], "P\"q");
  EXPECT_EQ(records[0][10], "say \"hi\" #2020-01-01#,\"forged\" x");
  EXPECT_EQ(records[1][9], "TextBox");
  EXPECT_EQ(records[1][10], "(hidden)");
  // Searches the whole file, since the control text is also quoted inside the message field.
  EXPECT_EQ(prefix_.ReadFile(log_).find("secret"), std::string::npos);
}

TEST_F(ErrTest, UnwritableLogGoesToStandardErrorAndTheProgramGoesOn) {
  ERR_State().gPAFN_Errorlog = "C:\\no such folder\\VeltErr.LOG";
  ERR_State().ERR_Mode = ERR_ModeLogOnly;
  std::string proc = "Proc", extra;
  ::testing::internal::CaptureStderr();
  EXPECT_NO_THROW(ERR_ErrorHandler(53, nullptr, proc, extra));
  const std::string err = ::testing::internal::GetCapturedStderr();
  // The quotes around the name show that the record itself went to standard error, not just a
  // notice.
  EXPECT_NE(err.find("\"Proc\""), std::string::npos);
  EXPECT_FALSE(platform::EndRequested());
}

// A disk that takes only part of a record (it fills in the middle of the
// append, here a file size limit of the process): the part is taken back,
// and the whole record is written ahead of the next one, so the log holds
// whole records only.
TEST_F(ErrTest, ARecordTheDiskTookOnlyPartOfIsTakenBackAndWrittenWholeLater) {
  ERR_State().ERR_Mode = ERR_ModeLogOnly;
  std::string proc = "First", extra;
  ERR_ErrorHandler(5, nullptr, proc, extra);
  const std::string native = prefix_.NativeExact(log_);
  const auto before = std::filesystem::file_size(native);
  rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit limit = old_limit;
  // Leaves room for 100 more bytes, less than a record needs, so the next append stops in the
  // middle. Only the soft limit is lowered, so the process can raise it again afterwards.
  limit.rlim_cur = before + 100;
  // By default this signal kills the process when a write passes the limit; ignored, the write
  // fails with an error that the handler can deal with.
  auto* old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  proc = "Second";
  ERR_ErrorHandler(5, nullptr, proc, extra);
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("cannot be written"), std::string::npos);
  // Back to the old size, so the 100 bytes that did get written were cut off again.
  EXPECT_EQ(std::filesystem::file_size(native), before);
  proc = "Third";
  ERR_ErrorHandler(5, nullptr, proc, extra);
  // The second record was kept in memory and comes out before the third, so the order of the
  // errors is preserved.
  const auto records = Records();
  ASSERT_EQ(records.size(), 3u) << prefix_.ReadFile(log_);
  EXPECT_EQ(records[0][3], "First");
  EXPECT_EQ(records[1][3], "Second");
  EXPECT_EQ(records[2][3], "Third");
}

TEST_F(ErrTest, MessageDescriptionRules) {
  struct Case {
    std::int32_t number;
    const char* extra;
    // A number without a text of its own gets a standard one, and a given text replaces it. A
    // positive number has a blank where a negative one has its sign, hence "<< 53" but "<<-5".
    const char* part;
  } cases[] = {{1001, "", "<< 1001 - Application-defined or object-defined error>>."},
               {40000, "", "<< 40000 - Windows Error>>."},
               {-5, "", "<<-5 - "},
               {53, "my text", "<< 53 - my text>>."}};
  for (const auto& c : cases) {
    const std::string m =
        ERR_ComposeMessage(c.number, "P", c.extra, "F", "Not defined", "", runtime::Now(), "L");
    EXPECT_NE(m.find(c.part), std::string::npos) << m;
  }
}

TEST_F(ErrTest, SwitchesAndLogPathFromSettings) {
  const std::string ini = "C:\\Velto Data\\param\\Hoardix.ini";
  // The file has the section but none of the entries, so the checks below show the defaults: both
  // switches on and INI messages not hidden.
  prefix_.WriteFile(ini, "[Main]\r\nOther=1\r\n");
  ERR_LoadSwitches(ini);
  EXPECT_TRUE(ERR_State().Err_ResumeNext);
  EXPECT_TRUE(ERR_State().Err_Silent);
  EXPECT_FALSE(INI_State().IniHideMsgs);
  // A missing entry: VeltErr.LOG in the data folder, never the folder itself.
  ERR_LoadLogPath(ini);
  EXPECT_EQ(ERR_State().gPAFN_Errorlog, "C:\\Velto Data\\VeltErr.LOG");
  prefix_.WriteFile(ini, "[Main]\r\nErrLog=logs\\e.log\r\nErr_Silent=False\r\n");
  // The file was rewritten without going through the profile functions, so their cached copy has
  // to be dropped before the next read.
  platform::ProfileClearCache();
  ERR_LoadLogPath(ini);
  // A relative path is taken from the data folder.
  EXPECT_EQ(ERR_State().gPAFN_Errorlog, "C:\\Velto Data\\logs\\e.log");
  ERR_LoadSwitches(ini);
  EXPECT_FALSE(ERR_State().Err_Silent);
}

TEST_F(ErrTest, ShowLogReadsTheLastHundredKilobytes) {
  std::string text;
  std::string first_record(60, 'a');
  std::string log = first_record + "\r\n" + std::string(100000 - 2, 'b');  // 100,062 bytes
  prefix_.WriteFile(log_, log);
  std::string shown;
  ERR_State().show_log_list = [&](const std::string& t, const std::string&, const std::string&,
                                  const std::string&, const std::string&, const std::string&,
                                  const std::string&) -> std::int16_t {
    shown = t;
    // The answer 7 asks for the whole log. The first text must therefore be shorter than 100,000
    // characters, while the full log, 60 + 2 + 99,998 = 100,060, passes the mark and gets the
    // answer 1, which ERR_ShowLog returns.
    return shown.size() < 100000 ? 7 : 1;  // first: show the whole log
  };
  const std::string opts = "C:\\Velto Data\\param\\screens.ini";
  EXPECT_EQ(ERR_ShowLog("ErrLog", "ErrLog", opts, "", "", text), 1);
  EXPECT_EQ(text, log);
  // The test never writes this entry, so its value comes from ERR_ShowLog switching to the whole
  // log.
  EXPECT_EQ(INI_GetV("ErrLog", "RestButtCap", opts, INI_MissingMode::kEmpty), "Showing all logged errors.");
}

}  // namespace
}  // namespace velto::testing
