// The uninstall options: a running Velto asked to quit in order (and ended
// only when it will not), the four choices deleting only Velto's own files,
// and pages folders that must never be emptied.
#include "options/uninst.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "common/ui/act.h"
#include "platform/process.h"
#include "runtime/clock.h"
#include "runtime/date.h"
#include "runtime/paths.h"
#include "tests/options/opt_fixture.h"
#include "testing/ie_access_fake.h"

namespace velto::testing {
namespace {

using platform::Form;
using web::FakeIeAccess;

constexpr const char* kPages = "C:\\Velto Data\\pages\\";

// Pins the date, moves the home folder into the test prefix and records browser calls instead of
// making them. Choose must run before START_UninstallDlg, since the dialog takes an answer that is
// already queued.
class UninstTest : public OptionsDlgTest {
 protected:
  void SetUp() override {
    OptionsDlgTest::SetUp();
    // The day number plus 0.5 is noon, and 86400e6 turns days into microseconds. The month
    // matters: 1 March 2006 makes ~data2006-03 the current request folder that Lay fills.
    clock_.clock().SetLocalMicros(static_cast<std::int64_t>((runtime::DateSerial(2006, 3, 1) + 0.5) * 86400e6));
    PAFN_State().gPAFN_MainDataDir = "C:\\Velto Data";
    ACT_State().program_folder = "C:\\Program Files\\Velto";
    INI_PutV("Main", "DirPages", "pages\\", settings_);
    INI_PutV("Main", "SetsLdd", "Set1|Set2", sets_);
    web::IE_SetAccess(&fake_);
    const char* home = std::getenv("HOME");
    // Copied at once, since the setenv below may invalidate the pointer that getenv returned.
    if (home != nullptr) saved_home_ = home;
    home_ = runtime::ToWindows(prefix_.root() + "/home/user");
    prefix_.MakeDir(home_);
    ::setenv("HOME", (prefix_.root() + "/home/user").c_str(), 1);
  }
  void TearDown() override {
    ::setenv("HOME", saved_home_.c_str(), 1);
    // fake_ is a member and dies with the fixture, so the global pointer to it has to be cleared
    // first.
    web::IE_SetAccess(nullptr);
    OptionsDlgTest::TearDown();
  }
  // Velto's files and the user's, in the pages folder and this month's
  // request folder.
  void Lay(const std::string& pages) {
    const std::string req = pages + "~data2006-03\\";
    // The file in ~data2006-02 counts as a page: an earlier month's request folder goes with the
    // pages, the current month's with the lists.
    velto_pages_ = {pages + "www.example.com\\index.htm", pages + "www.example.com\\img\\a.gif",
                    pages + "www.example.com\\~!err.ini", pages + "~!lmdone.ini", pages + "~!vchk.txt",
                    pages + "~data2006-02\\hd0201.htm"};
    user_pages_ = {pages + "notes.txt", pages + "My Photos\\cat.jpg", pages + "photos\\dog.jpg"};
    // page17.htm counts as Velto's because page17.INI lies beside it; page18.htm below has no such
    // partner and must stay.
    velto_lists_ = {req + "hd0301.htm", req + "page17.INI", req + "page17.htm"};
    user_lists_ = {req + "mine.doc", req + "page18.htm"};
    for (const auto* group : {&velto_pages_, &user_pages_, &velto_lists_, &user_lists_}) {
      for (const std::string& f : *group) prefix_.WriteFile(f, "x");
    }
    // Must follow the loop, which has just filled this file with "x".
    prefix_.WriteFile(req + "page17.INI", "[Main]\r\nReqSeqNo=3\r\nlocationurl=http://www.example.com/\r\n");
  }
  void Choose(std::int32_t n) {
    user_.AnswerWith([this, n](Form& f) {
      text_ = Dlg(f).fMsg.Caption();
      if (n == 0) {
        user_.PressKey(platform::vbKeyEscape);
      } else {
        user_.Click(Dlg(f).fButton(n));
      }
    });
  }
  // Reduces the recorded calls to addresses by cutting the nine characters of "Navigate ". Setting
  // a form field adds FILLED, so a comparison with a one-address list also proves that nothing was
  // filled in.
  std::vector<std::string> Navigations() const {
    std::vector<std::string> out;
    for (const std::string& c : fake_.calls) {
      if (c.rfind("Navigate ", 0) == 0) out.push_back(c.substr(9));
      if (c.rfind("SetElement", 0) == 0) out.push_back("FILLED");
    }
    return out;
  }
  FakeIeAccess fake_;
  std::string saved_home_, home_, text_;
  std::vector<std::string> velto_pages_, user_pages_, velto_lists_, user_lists_;
};

TEST_F(UninstTest, ChoicesDeleteOnlyVeltosFiles) {
  struct Case {
    std::int32_t answer;  // 0: Esc
    bool pages_go, lists_go;
  };
  for (const Case& c : std::vector<Case>{{0, false, false}, {1, false, false}, {2, true, false}, {3, false, true},
                                         {4, true, true}}) {
    SCOPED_TRACE(c.answer);
    // The rounds share one prefix and one fake, so what an earlier round recorded, deleted or
    // emptied is put back first. Otherwise the last round would find SetsLdd already emptied by
    // answer 3.
    fake_.calls.clear();
    UNINST_State().reset();
    INI_PutV("Main", "SetsLdd", "Set1|Set2", sets_);
    Lay(kPages);
    // Links into a folder of the user's: neither followed nor removed.
    prefix_.WriteFile("C:\\outside\\keep.txt", "mine");
    prefix_.MakeDir(std::string(kPages) + "www.linked.com");
    // remove takes away the link, not its target, and does nothing when the name is missing, as in
    // the first round. Without it create_symlink would throw from the second round on, because the
    // link outlives each choice.
    std::filesystem::remove(prefix_.NativeExact(std::string(kPages) + "www.linked.com\\l.txt"));
    std::filesystem::create_symlink(prefix_.NativeExact("C:\\outside\\keep.txt"),
                                    prefix_.NativeExact(std::string(kPages) + "www.linked.com\\l.txt"));
    std::filesystem::remove(prefix_.NativeExact(std::string(kPages) + "www.dirlink.com"));
    std::filesystem::create_directory_symlink(prefix_.NativeExact("C:\\outside"),
                                              prefix_.NativeExact(std::string(kPages) + "www.dirlink.com"));
    Choose(c.answer);
    START_UninstallDlg();
    EXPECT_EQ(prefix_.ReadFile("C:\\outside\\keep.txt"), "mine");
    EXPECT_TRUE(prefix_.Exists(std::string(kPages) + "www.linked.com\\l.txt"));
    EXPECT_TRUE(prefix_.Exists(std::string(kPages) + "www.dirlink.com"));
    EXPECT_NE(text_.find("Files that you have placed there using other applications are kept."), std::string::npos);
    for (const std::string& f : velto_pages_) EXPECT_EQ(prefix_.Exists(f), !c.pages_go) << f;
    for (const std::string& f : velto_lists_) EXPECT_EQ(prefix_.Exists(f), !c.lists_go) << f;
    for (const auto* group : {&user_pages_, &user_lists_}) {
      for (const std::string& f : *group) EXPECT_TRUE(prefix_.Exists(f)) << f;
    }
    EXPECT_EQ(prefix_.Exists(std::string(kPages) + "www.example.com"), !c.pages_go);
    // With kMarker a missing key would read as the marker, so "" proves that the key is still
    // there and was emptied.
    EXPECT_EQ(INI_GetV("Main", "SetsLdd", sets_, INI_MissingMode::kMarker), c.lists_go ? "" : "Set1|Set2");
    // The uninstall page, in every case, with nothing filled in.
    EXPECT_EQ(Navigations(), std::vector<std::string>{"https://www.velto.example/uninstall.htm?0603011656"});
  }
}

TEST_F(UninstTest, PagesFolderThatMustNotBeEmptiedIsRefused) {
  const std::vector<std::pair<std::string, bool>> folders = {
      {"C:\\", true},
      {"Z:\\", true},
      {"Z:\\etc\\", true},
      {"Z:\\usr\\share\\", true},
      {"C:\\Windows\\", true},
      {"C:\\Velto Data\\", true},
      {"C:\\Program Files\\Velto\\", true},
      {"", true},  // the home folder
      {"..", true},  // the folder holding it
      {"C:\\Velto Data\\pages\\", false},
      {"C:\\Velto Data\\other pages\\", false},
      {"sub", false},  // inside the home folder
  };
  for (const auto& [given, refused] : folders) {
    std::string folder = given;
    if (given.empty()) folder = home_;
    if (given == "..") folder = home_.substr(0, home_.find_last_of('\\'));
    if (given == "sub") folder = home_ + "\\sub\\";
    EXPECT_EQ(!UNINST_FolderRefusal(folder).empty(), refused) << folder;
  }
  // The pages folder set to the home folder: nothing deleted, the user told.
  INI_PutV("Main", "DirPages", home_ + "\\", settings_);
  Lay(home_ + "\\");
  // Two dialogs follow, the choice and then the refusal, so two answers are queued in that order.
  Choose(2);
  std::string told;
  user_.AnswerWith([&](Form& f) {
    told = Dlg(f).fMsg.Caption();
    user_.Click(Dlg(f).fButton(1));
  });
  START_UninstallDlg();
  EXPECT_NE(told.find("it is your home directory"), std::string::npos) << told;
  for (const std::string& f : velto_pages_) EXPECT_TRUE(prefix_.Exists(f)) << f;
}

TEST_F(UninstTest, RunningVeltoQuitsInOrderAndAStubbornOneIsEnded) {
  // Real processes take real time.
  runtime::SetClock(nullptr);
  ::setenv("VELTO_PREFIX", prefix_.root().c_str(), 1);
  ACT_State().program_folder = runtime::ToWindows(VELTO_CHILD_DIR);
  const std::string program = runtime::ToWindows(std::string(VELTO_CHILD_DIR) + "/" + VELTO_CHILD_PREFIX + "velto_standin");
  for (const bool polite : {true, false}) {
    SCOPED_TRACE(polite ? "polite" : "stubborn");
    const std::string ready = prefix_.root() + (polite ? "/ready1" : "/ready2");
    const std::string saved = prefix_.root() + (polite ? "/saved1" : "/saved2");
    const std::int32_t pid =
        platform::StartProcess(program, {prefix_.root(), ready, saved, polite ? "polite" : "stubborn"});
    ASSERT_GT(pid, 0);
    // Waits at most 600 times 50 ms, 30 seconds, for the child to report that it is ready; a quit
    // request sent earlier could reach it before it can respond.
    for (int i = 0; i < 600 && ::access(ready.c_str(), F_OK) != 0; ++i) ::usleep(50000);
    ASSERT_EQ(::access(ready.c_str(), F_OK), 0);
    // 60 seconds leave the polite child time to save and exit by itself; one second keeps the wait
    // short for the child that will not.
    UNINST_State().quit_wait_secs = polite ? 60 : 1;
    EXPECT_TRUE(UNINST_QuitRunningVelto());
    EXPECT_TRUE(platform::WaitForProcess(pid, 30000));
    // The saved file tells the two endings apart: it must exist after an orderly quit and be
    // missing when the process was ended.
    EXPECT_EQ(::access(saved.c_str(), F_OK) == 0, polite);
  }
  ::unsetenv("VELTO_PREFIX");
  runtime::SetClock(&clock_.clock());
}

}  // namespace
}  // namespace velto::testing
