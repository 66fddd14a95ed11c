/*
 * Clicks items and opens menus on a toolbar form, then checks which program was started, with
 * which arguments, and what the browser was told in its status line or message boxes. A
 * RecordingBrowser stands for the site the form is initialised with, and starts normally land in
 * the StartedPrograms() list instead of running. That list keeps growing within a test, so tests
 * clear it or look at its last entry. Two tests replace the program starter, one to make a start
 * fail and one to run a real program.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "tests/toolbar/toolbar_fixture.h"
#include "toolbar/toolbar_frm.h"

namespace velto::testing {
namespace {

using CommandsTest = ToolbarFixture;

TEST_F(CommandsTest, EverySendingItemStartsVeltoWithOneArgumentAndSaysWhatItSent) {
  struct Case {
    const char* item;
    const char* arg;
    const char* status;
  };
  // Items may share an argument: fMnu_GI and fMnu_SI both send -GrabImgs, and only the status text
  // tells them apart.
  const Case cases[] = {
      {"fMnu_GS", "/FromIEContext/-GrabSel", "Sent. Request: Grab Selected Links"},
      {"fMnu_GA", "/FromIEContext/-GrabAll", "Sent. Request: Grab All Links"},
      {"fMnu_GI", "/FromIEContext/-GrabImgs", "Sent. Request: Grab All Images"},
      {"fMnu_GZ", "/FromIEContext/EZ",
       "Sent. Request: [F7]  Z  Grab using chosen \"Selected / Get Links Containing\" Options  [F7]"},
      {"fMnu_GO", "/FromIEContext/EOXX7", "Sent. Request: F7 Options - Selected / Get Links Containing"},
      {"fMnu_GK", "/FromIEContext/-GrabList", "Sent. Request: Select Links to Grab from a list"},
      {"fMnu_SK", "/FromIEContext/EK", "Sent. Request: [F2]  V Save Page  [F2]"},
      {"fMnu_SG", "/FromIEContext/EG", "Sent. Request: V Save Page As ... [Ctrl+F2] "},
      {"fMnu_SI", "/FromIEContext/-GrabImgs", "Sent. Request: Save all Images from Page"},
      {"fMnu_LP", "/FromIEContext/EIP", "Sent. Request: Purple (viewed) Pages, URLs, Images [Shift+Ctrl+P]"},
      {"fMnu_LG", "/FromIEContext/EIG",
       "Sent. Request: Green (complete)         ..          ..         [Shift+Ctrl+G]"},
      {"fMnu_LA", "/FromIEContext/EIA",
       "Sent. Request: Amber (partial)            ..           ..         [Shift+Ctrl+A]"},
      {"fMnu_LJ", "/FromIEContext/EIJ",
       "Sent. Request: Red (rejected)             ..          ..          [Shift+Ctrl+J]"},
      {"fMnu_LB", "/FromIEContext/EIB", "Sent. Request: Blue (requested) Pages, URLs, Images [Shift+Ctrl+B]"},
      {"fMnu_LS", "/FromIEContext/EIS", "Sent. Request: Velto Sets [Shift+Ctrl+2]"},
      {"fMnu_T8", "/FromIEContext/-ShwNxt", "Sent. Request: [F8]  Next Item in Current List  [F8]"},
      {"fMnu_T1", "/FromIEContext/-SwtchColr", "Sent. Request: Switch Selected List Colour [Ctrl+Shift+1]"},
      {"fMnu_TY", "/FromIEContext/EIL", "Sent. Request: Switch to Next Set of Links [Ctrl+Shift+Y]"},
      {"fMnu_T9", "/FromIEContext/BY", "Sent. Request: [F9]  Next IE Window (cycle IE windows)  [F9]"},
      {"fMnu_TS", "/FromIEContext/-S", "Sent. Request: Source for this Page [Ctrl+Shift+S]"},
      {"fMnu_TU", "/FromIEContext/-U", "Sent. Request: Online version of this Page [Ctrl+Shift+U]"},
      {"fMnu_TL", "/FromIEContext/-L", "Sent. Request: List Components Requested/Errors for this page [Ctrl+Shift+L]"},
      {"fMnu_FG", "/FromIEContext/-FFGr", "Sent. Request: Open all of Green List in Firefox Tabs"},
      {"fMnu_FP", "/FromIEContext/-FFPu", "Sent. Request: Open all of Purple List in Firefox Tabs"},
      {"fMnu_FA", "/FromIEContext/-FFAm", "Sent. Request: Open all of Amber List in Firefox Tabs"},
  };
  // Counts the sending items in the menu table itself. Both this count and the number of cases
  // must be 25, so an item added to the table without a case here makes the test fail.
  int sending = 0;
  for (const auto& item : TB_MenuItems()) {
    sending += item.kind == TbItemKind::kSend || item.kind == TbItemKind::kSendOptions;
  }
  EXPECT_EQ(sending, 25);
  ASSERT_EQ(std::size(cases), 25u);

  RecordingBrowser browser;
  ToolbarFrm form;
  form.Init(&browser);
  for (const Case& c : cases) {
    // Cleared for each item, so that the single start found below belongs to this click and not to
    // an earlier one.
    StartedPrograms().clear();
    form.ClickItem(TB_ItemIndex(c.item));
    ASSERT_EQ(StartedPrograms().size(), 1u) << c.item;
    EXPECT_EQ(StartedPrograms()[0].args, std::vector<std::string>({c.arg})) << c.item;
    EXPECT_EQ(StartedPrograms()[0].show, platform::SW_SHOWMINIMIZED);
    EXPECT_EQ(browser.status, c.status) << c.item;
  }
}

TEST_F(CommandsTest, VeltoIsTheComponentLocationElseTheDataFolders) {
  ToolbarFrm form;
  // An empty location stands for none configured, and the program is then velto.exe in the data
  // folder. Once a location is stored, the same form uses it at the next request, with no new
  // Init.
  CLOC_Put("IEtoolbar", "", "RDXexe");
  form.GTOOLBAR_DoVeltoMnu("EK", "x");
  EXPECT_EQ(StartedPrograms().back().exe, PAFN_DataPath("velto.exe", "", kFalse));
  CLOC_Put("IEtoolbar", "C:\\Program Files\\Velto\\velto.exe", "RDXexe");
  form.GTOOLBAR_DoVeltoMnu("EK", "x");
  EXPECT_EQ(StartedPrograms().back().exe, "C:\\Program Files\\Velto\\velto.exe");
}

TEST_F(CommandsTest, AFailedStartIsReportedNotSent) {
  // The starter reports failure by returning false and filling in the reason. Only the absence of
  // "Sent." is checked, which leaves the wording of the failure message free.
  ToolbarFrm::SetProgramStarter([](const std::string&, const std::vector<std::string>&, int, std::string& reason) {
    reason = "File not found";
    return false;
  });
  RecordingBrowser browser;
  ToolbarFrm form;
  form.Init(&browser);
  form.ClickItem(TB_ItemIndex("fMnu_GA"));
  EXPECT_EQ(browser.status.find("Sent."), std::string::npos) << browser.status;
}

TEST(GrabOptionsCaption, EightCombinations) {
  struct Case {
    bool es, el, nodupes;
    const char* caption;
  };
  // The three flags choose one part of the caption each: es gives Selected or All, el Filtered or
  // No Filter, nodupes Skip or Allow. So true, false, true reads "Selected", "No Filter", "Skip
  // Duplicates". The eight rows cover every combination.
  const Case cases[] = {
      {false, false, false, "Change F7 &Options - All &Links. No Filter. Allow Duplicates."},
      {false, false, true, "Change F7 &Options - All &Links. No Filter. Skip Duplicates."},
      {false, true, false, "Change F7 &Options - All &Links. Filtered. Allow Duplicates."},
      {false, true, true, "Change F7 &Options - All &Links. Filtered. Skip Duplicates."},
      {true, false, false, "Change F7 &Options - Selected &Links. No Filter. Allow Duplicates."},
      {true, false, true, "Change F7 &Options - Selected &Links. No Filter. Skip Duplicates."},
      {true, true, false, "Change F7 &Options - Selected &Links. Filtered. Allow Duplicates."},
      {true, true, true, "Change F7 &Options - Selected &Links. Filtered. Skip Duplicates."},
  };
  for (const Case& c : cases) EXPECT_EQ(GTOOLBAR_GrabOptionsCaption(c.es, c.el, c.nodupes), c.caption);
}

TEST_F(CommandsTest, OptionSwitchWritesTheOppositeAndTheNextOpeningShowsIt) {
  // Both settings are written before the menu opens, because opening it is what brings the marks
  // and the caption up to date.
  INI_PutV("Main", "ES", IniValue(true), MainIni());
  INI_PutV("Main", "EL", IniValue(false), MainIni());
  RecordingBrowser browser;
  ToolbarFrm form;
  form.Init(&browser);
  ASSERT_TRUE(form.ShowMenuByCaption("Grab"));
  const int gls = TB_ItemIndex("fMnu_GLS"), go = TB_ItemIndex("fMnu_GO");
  EXPECT_TRUE(form.ItemChecked(gls));
  EXPECT_EQ(form.ItemCaption(go), "Change F7 &Options - Selected &Links. No Filter. Allow Duplicates.");
  form.ClickItem(gls);
  // The click changes the stored setting at once, from true to false, while the mark on the form
  // keeps its old state until the menu is shown again.
  EXPECT_FALSE(INI_GetBool("Main", "ES", MainIni(), INI_MissingMode::kEmpty));
  EXPECT_TRUE(form.ItemChecked(gls)) << "the mark follows at the next opening";
  ASSERT_TRUE(form.ShowMenuByCaption("Grab"));
  EXPECT_FALSE(form.ItemChecked(gls));
  EXPECT_NE(form.ItemCaption(go).find("All &Links. "), std::string::npos);
  // The shown menu carries the submenu's switches one level down.
  EXPECT_EQ(browser.shown_menu, "Grab");
  int sub = 0;
  // Depth 1 marks an item of the submenu, so this counts the three switches and leaves out the
  // menu's own items.
  for (const auto& item : browser.shown_items) sub += item.depth == 1;
  EXPECT_EQ(sub, 3);
  EXPECT_FALSE(form.ShowMenuByCaption("&Grab")) << "captions compare exactly";
}

// PATH set to the given folders for one test.
class ScopedPath {
 public:
  // The old value is copied into a string before setenv runs, since the pointer from getenv may no
  // longer be valid once the variable changes.
  explicit ScopedPath(const std::string& path) {
    if (const char* old = std::getenv("PATH")) saved_ = old;
    ::setenv("PATH", path.c_str(), 1);
  }
  ~ScopedPath() { ::setenv("PATH", saved_.c_str(), 1); }

 private:
  std::string saved_;
};

TEST_F(CommandsTest, OtherBrowserGetsTheAddressAsOneArgument) {
  RecordingBrowser browser;
  ToolbarFrm form;
  form.Init(&browser);
  const int fo = TB_ItemIndex("fMnu_FO");
  // No program configured and no desktop opener: the question; Yes sends
  // EOXXT.
  prefix_.MakeDir("C:\empty");
  ScopedPath path(prefix_.drive_c() + "/empty");
  browser.answer_yes = true;
  form.ClickItem(fo);
  ASSERT_EQ(browser.messages.size(), 1u);
  EXPECT_EQ(browser.messages[0], "Program EXE not found. Enter location of exe for FireFox now?");
  ASSERT_EQ(StartedPrograms().size(), 1u);
  EXPECT_EQ(StartedPrograms()[0].args, std::vector<std::string>({"/FromIEContext/EOXXT"}));

  prefix_.WriteFile("C:\\Other\\browser", "#!/bin/sh\n");
  INI_PutV("Main", "FireFox", "C:\\Other\\browser", MainIni());
  StartedPrograms().clear();
  // The space, the quote and the "--x" would split or alter the address if it passed through a
  // command line. It must arrive as one list element, unchanged.
  browser.href = "http://h/a b\" --x";
  form.ClickItem(fo);
  ASSERT_EQ(StartedPrograms().size(), 1u);
  EXPECT_EQ(StartedPrograms()[0].args, std::vector<std::string>({"http://h/a b\" --x"}));
  EXPECT_EQ(StartedPrograms()[0].show, platform::SW_SHOWMAXIMIZED);

  // When the address cannot be read, the click gives a message and no start: the list was not
  // cleared, so the count must still be the 1 from the click before.
  browser.href_fails = true;
  form.ClickItem(fo);
  EXPECT_EQ(browser.messages.back(), "Cannot access URL page");
  EXPECT_EQ(StartedPrograms().size(), 1u);
}

TEST_F(CommandsTest, OtherBrowserNeverGetsAnAddressThatReadsAsAnOption) {
  prefix_.WriteFile("C:\\Other\\browser", "#!/bin/sh\n");
  INI_PutV("Main", "FireFox", "C:\\Other\\browser", MainIni());
  RecordingBrowser browser;
  ToolbarFrm form;
  form.Init(&browser);
  // Only an absolute URL (a scheme that begins with a letter) is handed on;
  // anything else could begin with "-" and be taken for an option.
  const struct {
    const char* href;
    bool started;
  } cases[] = {
      {"--version", false},         {"-new-window http://h/", false}, {"-x:y", false},
      {"/local/page.htm", false},   {"h/--version", false},           {"http://h/--version", true},
      {"file:///tmp/a.htm", true},  {"about:blank", true},
  };
  for (const auto& c : cases) {
    StartedPrograms().clear();
    // Messages are cleared along with the starts, so a refusal in one case cannot be mistaken for
    // one in the next.
    browser.messages.clear();
    browser.href = c.href;
    form.ClickItem(TB_ItemIndex("fMnu_FO"));
    if (c.started) {
      ASSERT_EQ(StartedPrograms().size(), 1u) << c.href;
      EXPECT_EQ(StartedPrograms()[0].args, std::vector<std::string>({c.href}));
      EXPECT_TRUE(browser.messages.empty()) << c.href;
    } else {
      EXPECT_TRUE(StartedPrograms().empty()) << c.href;
      EXPECT_EQ(browser.messages, std::vector<std::string>({"Cannot access URL page"})) << c.href;
    }
  }
}

TEST_F(CommandsTest, WithoutItsOwnProgramTheOtherBrowserIsTheDesktopDefault) {
  // A recording xdg-open first on PATH, and the real program starter: the
  // address reaches it as its only argument, shell words and all.
  const std::string bin = prefix_.drive_c() + "/bin";
  const std::string record = prefix_.root() + "/opened.txt";
  // The script writes one line per argument to a ".part" file and then renames it. The record
  // therefore appears under its final name only when complete, and the wait below, which tests for
  // existence alone, cannot read half of it.
  prefix_.WriteFile("C:\\bin\\xdg-open",
                    "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + record + ".part\"\n"
                    "mv \"" + record + ".part\" \"" + record + "\"\n");
  // The file was written as plain data, so it needs the execute bits before it can be started by
  // name.
  ASSERT_EQ(::chmod((bin + "/xdg-open").c_str(), 0755), 0);
  // The old PATH stays behind the new folder because the script itself needs to find mv there.
  ScopedPath path(bin + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"));
  // Null brings back the real starter, so the next click runs the script as a separate process and
  // its result has to be waited for.
  ToolbarFrm::SetProgramStarter(nullptr);
  RecordingBrowser browser;
  ToolbarFrm form;
  form.Init(&browser);
  // A shell would cut this at the semicolon, run the touch command and trip over the quote, so
  // getting the text back whole shows that no shell has read it.
  browser.href = "http://h/a b;$(touch x)\" --new-window";
  form.ClickItem(TB_ItemIndex("fMnu_FO"));
  EXPECT_TRUE(browser.messages.empty());
  std::string opened;
  // Waits at most 600 times 100 ms, that is 60 seconds. If the file never comes, the read below
  // gives an empty string and the comparison fails.
  for (int i = 0; i < 600 && !std::filesystem::exists(record); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::ifstream in(record);
  opened.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // One line means one argument: had the address been split at its spaces, the script would have
  // written several lines.
  EXPECT_EQ(opened, "http://h/a b;$(touch x)\" --new-window\n");

  // A program of its own in the main settings comes first.
  prefix_.WriteFile("C:\\Other\\browser", "#!/bin/sh\n");
  INI_PutV("Main", "FireFox", "C:\\Other\\browser", MainIni());
  // The recorder goes back in before the second click, so the configured program is noted and not
  // run. The list then holds exactly one entry, as the start through the real starter was not
  // recorded.
  ToolbarFrm::SetProgramStarter(RecordStart);
  form.ClickItem(TB_ItemIndex("fMnu_FO"));
  ASSERT_EQ(StartedPrograms().size(), 1u);
  EXPECT_EQ(StartedPrograms()[0].exe, "C:\\Other\\browser");
}

}  // namespace
}  // namespace velto::testing
