// Open Selected: the argument vectors the outside program receives (one
// start with every page or one per page, sorted and unsorted selections),
// Green items moved to Purple from the highest position down so exactly the
// chosen items move, a missing program asked about, a bad position refused
// before anything starts, and a real child receiving its arguments intact.
#include "sets/lists/lst_open.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/files/shell.h"
#include "common/ini/ini.h"
#include "common/text/url.h"
#include "dialogs/msgbxform.h"
#include "platform/process.h"
#include "runtime/paths.h"
#include "runtime/vb_error.h"
#include "tests/sets/list_items_fixture.h"

namespace velto::testing {
namespace {

using Strings = std::vector<std::string>;

// Stands in for the system's program starter, so the tests can compare argument lists without
// running anything. Only Start is logged; both methods return a nonzero value.
class RecordingLauncher final : public ShellLauncher {
 public:
  std::int32_t Start(const std::string& program, const std::vector<std::string>& args, int show) override {
    starts.push_back({program, args, show});
    return 1;
  }
  std::int32_t ShellExecute(platform::Hwnd, const std::string&, const std::string&, const std::string&,
                            const std::string&, int) override {
    return 2;
  }
  struct Start_ {
    std::string program;
    Strings args;
    int show;
  };
  std::vector<Start_> starts;
};

constexpr const char* kFox = "C:\\Programs\\fox";

class LstOpenTest : public ListItemsTest {
 protected:
  void SetUp() override {
    ListItemsTest::SetUp();
    // launcher_ belongs to the test object, so TearDown puts the default back before it is
    // destroyed.
    SHL_SetLauncher(&launcher_);
    Record("pSetCnt");
    HostHooks().ErrorHandler = [this](std::int32_t err_no, HookForm, std::string& proc, std::string&) {
      errors_.push_back(proc + ": " + std::to_string(err_no));
    };
    for (int n = 1; n <= 8; ++n) prefix_.WriteFile(File(n), "<p>x</p>");
    MakeProgram(kFox);
    // Throws away what the set-up recorded, so each test begins with an empty log.
    Calls();
  }
  void TearDown() override {
    SHL_SetLauncher(nullptr);
    ListItemsTest::TearDown();
  }
  static std::string File(int n) { return "C:\\Velto Data\\pages\\" + std::to_string(n) + ".htm"; }
  static std::string Url(int n) { return H_PathToFileURL(File(n)); }
  void MakeProgram(const std::string& path, const std::string& script = "#!/bin/sh\nexit 0\n") {
    // The script is written under its Windows path, but the mode has to be set on the native one.
    // Without the execute bit the system would refuse to run it.
    prefix_.WriteFile(path, script);
    ::chmod(runtime::ToNative(path).c_str(), 0755);
  }
  // cds chooses one start with all pages over one start per page, and move decides whether opened
  // Green items go to Purple. The settings are written anew on each call.
  void Options(bool cds, bool move, const std::string& program = kFox) {
    WriteSettings(std::string("FireFox=") + program + "\r\nFireFoxCDS=" + (cds ? "True" : "False") +
                  "\r\nOpSelMv=" + (move ? "True" : "False") + "\r\n");
  }
  std::vector<Strings> Args() {
    std::vector<Strings> out;
    for (const auto& s : launcher_.starts) out.push_back(s.args);
    return out;
  }
  RecordingLauncher launcher_;
  Strings errors_;
};

TEST_F(LstOpenTest, ArgumentVectorsFollowTheSelectionAndMovesTakeExactlyTheChosenItems) {
  struct Case {
    const char* sel;
    // With separate starts the selection is walked from its end, so 2|5|7 starts 7 first. A single
    // start keeps the order given.
    bool cds;
    bool move;
    std::vector<Strings> starts;
    Strings green;   // by URL number after the call
    Strings purple;
  };
  const Strings all_green{"#1", "#2", "#3", "#4", "#5", "#6", "#7", "#8"};
  // A position named twice counts once, at its first place: 5|2|7|2 opens 5, 2, 7. Purple's order
  // shows the moves going from the highest position down. If 2 moved first, position 5 would
  // already hold item 6.
  const Case cases[] = {
      {"2|5|7", true, false, {{Url(2), Url(5), Url(7)}}, all_green, {}},
      {"2|5|7", false, false, {{Url(7)}, {Url(5)}, {Url(2)}}, all_green, {}},
      {"7|2|5", true, true, {{Url(7), Url(2), Url(5)}}, {"#1", "#3", "#4", "#6", "#8"}, {"#7", "#5", "#2"}},
      {"7|2|5", false, true, {{Url(5)}, {Url(2)}, {Url(7)}}, {"#1", "#3", "#4", "#6", "#8"}, {"#7", "#5", "#2"}},
      {"5|2|7|2", true, true, {{Url(5), Url(2), Url(7)}}, {"#1", "#3", "#4", "#6", "#8"}, {"#7", "#5", "#2"}},
      {"8|1", true, true, {{Url(8), Url(1)}}, {"#2", "#3", "#4", "#5", "#6", "#7"}, {"#8", "#1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sel) + (c.cds ? " CDS" : "") + (c.move ? " move" : ""));
    FillWindow();
    launcher_.starts.clear();
    // Rewritten per case so that a Viewed mark left by an earlier move can't satisfy, or spoil,
    // the check at the end of the loop.
    prefix_.WriteFile("C:\\req\\r0.ini", "[Main]\r\nAbsURLs=1\r\n");
    Options(c.cds, c.move);
    LST_OpenSelected(*win_, "FireFox", c.sel, kColGreen);
    EXPECT_EQ(Args(), c.starts);
    for (const auto& s : launcher_.starts) {
      EXPECT_EQ(s.program, kFox);
      EXPECT_EQ(s.show, platform::SW_SHOWMAXIMIZED);
    }
    Strings green, purple;
    // An item's text starts with its page, so the part before the first bar is enough to identify
    // it.
    for (const std::string& i : ListOf(kColGreen)) green.push_back(i.substr(0, i.find('|')));
    for (const std::string& i : ListOf(kColPurple)) purple.push_back(i.substr(0, i.find('|')));
    EXPECT_EQ(green, c.green);
    EXPECT_EQ(purple, c.purple);
    EXPECT_EQ(INI_GetV("1", "Viewed", "C:\\req\\r0.ini", INI_MissingMode::kEmpty), c.move ? "True" : "");
    // The counters are updated once for the whole call, however many items moved, and not at all
    // when none did.
    EXPECT_EQ(Calls(), c.move ? Strings{"pSetCnt(3|5|-1|-1|-1)"} : Strings{});
  }
  EXPECT_TRUE(errors_.empty()) << errors_.front();
}

// The program's own entry prepares the display copy: a cached page whose
// images are hidden shows them once "OpSelImg" asks for the main settings.
TEST_F(LstOpenTest, DisplayCopyIsPreparedBeforeTheProgramStarts) {
  // The picture is inside a comment between the two NoImages marks, so a browser would not show
  // it, and the header records the state the copy was last prepared in.
  const std::string hidden = "<html>\r\n<!--ORL\r\nIs.Localised=True\r\nEM=False\r\nEP=False\r\nEN=False\r\nORL-->\r\n"
                             "<p>x</p><!-- NoImages1<IMG SRC=pic.gif>NoImages2 -->";
  prefix_.WriteFile(File(2), hidden);
  WriteSettings(std::string("FireFox=") + kFox + "\r\nOpSelImg=True\r\nEM=True\r\nEP=False\r\nEN=False\r\n");
  LST_OpenSelected(*win_, "FireFox", "2", kColGreen);
  EXPECT_EQ(Args(), (std::vector<Strings>{{Url(2)}}));
  const std::string shown = prefix_.ReadFile(File(2));
  // The program is given the same path as before. It is the file itself that must have changed,
  // with the mark gone and the image tag kept.
  EXPECT_NE(shown, hidden);
  EXPECT_EQ(shown.find("NoImages1<IMG"), std::string::npos) << shown;
  EXPECT_NE(shown.find("<IMG SRC=pic.gif>"), std::string::npos) << shown;
  EXPECT_TRUE(errors_.empty()) << errors_.front();
}

TEST_F(LstOpenTest, OnlyGreenItemsMoveAndDisplayCopiesAreAskedForByTheSwitches) {
  // Position 1 is moved three times. The list closes up after each move, so items 1, 2 and 3
  // arrive in Purple in that order.
  for (int k = 0; k < 3; ++k) win_->pMoveListItem(1, kColGreen, kColPurple);
  Record("PG_PrepShowCopies");
  WriteSettings(std::string("FireFox=") + kFox + "\r\nFireFoxCDS=True\r\nOpSelMv=True\r\nOpSelOffl=True\r\n");
  Calls();
  // The move switch is on, yet the count of three below stays the same because the source list is
  // not Green.
  LST_OpenSelected(*win_, "FireFox", "1|3", kColPurple);
  EXPECT_EQ(Args(), (std::vector<Strings>{{Url(1), Url(3)}}));
  EXPECT_EQ(ListOf(kColPurple).size(), 3u);
  // Walked from the last entry; the link-information switch alone.
  EXPECT_EQ(Calls(), (Strings{"PG_PrepShowCopies(" + File(3) + "|" + P(3) + "|gPAFN_DirPages|False|False|False|False|True)",
                              "PG_PrepShowCopies(" + File(1) + "|" + P(1) + "|gPAFN_DirPages|False|False|False|False|True)"}));
}

TEST_F(LstOpenTest, AMissingProgramIsAskedAboutAndABadPositionStartsNothing) {
  Options(true, true, "C:\\Programs\\none.exe");
  // No: nothing starts.
  user_.AnswerWith([this](platform::Form& f) {
    auto& d = static_cast<Msgbxform&>(f);
    EXPECT_EQ(d.fMsg.Caption(), "Program EXE not found. Enter location of exe for FireFox now?");
    // Button 2 is No and button 1, used further down, is Yes.
    user_.Click(d.fButton(2));
  });
  LST_OpenSelected(*win_, "FireFox", "1", kColGreen);
  EXPECT_TRUE(launcher_.starts.empty());
  EXPECT_EQ(ListOf(kColGreen).size(), 8u);
  // Yes: the options dialog names the program, and the pages open.
  SetStandIn("OPT_ListShowDlg", [this](BlocksSetfrm*, const std::string&) { Options(true, true); });
  user_.AnswerWith([this](platform::Form& f) { user_.Click(static_cast<Msgbxform&>(f).fButton(1)); });
  LST_OpenSelected(*win_, "FireFox", "1", kColGreen);
  EXPECT_EQ(Args(), (std::vector<Strings>{{Url(1)}}));
  // A position past the list's end: refused before anything starts or moves.
  launcher_.starts.clear();
  // Seven items remain after the move above, so 9 is out of range. Position 2 is valid, but it is
  // not started either, which shows that the whole selection is checked first.
  LST_OpenSelected(*win_, "FireFox", "2|9", kColGreen);
  EXPECT_TRUE(launcher_.starts.empty());
  EXPECT_EQ(ListOf(kColGreen).size(), 7u);
  EXPECT_EQ(errors_, (Strings{"LST_OpenSelected: " + std::to_string(runtime::kErrSubscript)}));
}

TEST_F(LstOpenTest, ARealProgramReceivesEachPageAsOneArgument) {
  // Without a launcher of its own the test uses the real one and starts an actual process.
  SHL_SetLauncher(nullptr);
  // A page whose name holds a space, a quote and shell characters.
  const std::string odd = "C:\\Velto Data\\pages\\a b\"$(x);.htm";
  prefix_.WriteFile(odd, "<p>x</p>");
  bool added = false;
  const std::int32_t page = UAU_AppendKey("gPAFN_DirPages", "http://a.com/odd", added);
  UAU_AddPage(odd, "HTML", 0, -1, page, true);
  win_->pPutArr_Inx(-3, -1, std::to_string(page) + "|" + std::to_string(link_) + "|0;1", 0, kColGreen);
  const std::string log = prefix_.root() + "/argv.log";
  // The script writes to a second name and renames the file when it is complete. The wait below
  // only looks for the final name, so it can't read a half-written log.
  MakeProgram("C:\\Programs\\recorder", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + log +
                                            ".part'\nmv '" + log + ".part' '" + log + "'\n");
  // The setting says recorder.exe while the file is called recorder, so the program has to be
  // found without its extension.
  Options(true, false, "C:\\Programs\\recorder.exe");
  LST_OpenSelected(*win_, "FireFox", "9|1", kColGreen);
  // Waits for the child (generous: a loaded machine may be slow to start it).
  for (int i = 0; i < 6000 && ::access(log.c_str(), F_OK) != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  // The script prints one line per argument. A name split at its space, or changed by a shell,
  // would give different lines.
  EXPECT_EQ(text.str(), H_PathToFileURL(odd) + "\n" + Url(1) + "\n");
  EXPECT_TRUE(errors_.empty());
}

}  // namespace
}  // namespace velto::testing
