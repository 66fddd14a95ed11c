// The sets' life cycle on headless set windows: loading at start (with the
// strike-out grid), the user menus, switching, New set and closing.
#include <gtest/gtest.h>

#include <set>

#include "common/ini/ini.h"
#include "dialogs/msgbxform.h"
#include "channel/dcreq.h"
#include "channel/fetcherr.h"
#include "channel/queue.h"
#include "pages/pg_check.h"
#include "pages/sets_settings.h"
#include "pages/uau_table.h"
#include "platform/controls/flex_grid.h"
#include "platform/controls/menu.h"
#include "sets/startup/set_close.h"
#include "sets/store/set_delete.h"
#include "sets/saved/set_saved.h"
#include "sets/startup/set_startup.h"
#include "sets/startup/set_switch.h"
#include "sets/window/set_menu_handlers.h"
#include "tests/pages/stand_in_checks.h"
#include "tests/sets/set_fixture.h"

namespace velto::testing {
namespace {

// Thrown by the ExitProgram hook, so that asking to exit unwinds out of SET_LoadAtStart into the
// test's catch block and the test process goes on running.
struct ExitAsked {};

// Strips blanks at the end only, so a button captioned "R&emove " matches "R&emove" as well;
// leading blanks still count.
std::string Trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class SetLifecycleTest : public SetWinTest {
 protected:
  void SetUp() override {
    SetWinTest::SetUp();
    SET_State().HoardSetsIni = sets_;
    INI_State().INI_CurMode = INI_MissingMode::kEmpty;
    SET_StartupHooks().ExitProgram = [] { throw ExitAsked{}; };
    SET_Hooks().ScreensIni = [this] { return screens_; };
    prefix_.WriteFile(screens_, "[Options]\r\nSvPgCtls=9\r\n9=Set|DirNm|1\r\n");
    SET_InstallSetOpeners();
    SET_InstallServices();
  }
  // The common settings come first and `more` is appended as it stands, so each extra line must
  // bring its own CRLF.
  void WriteSettings(const std::string& more) { SetWinTest::WriteSettings("LeftTop=600|900\r\nCntRows=3\r\nMinWd=300\r\nET=False\r\nShort SaveToSet Ind=False\r\n" + more); }
  // `main_lines` must end with a CRLF, because the "[1]" heading follows directly. The sections
  // differ on purpose: only 2 names a request file, and one that is not there, while 3 and
  // NewSetsDefault have different folders and marks, so a test can tell which of them a new set
  // was copied from.
  void WriteSets(const std::string& main_lines) {
    prefix_.WriteFile(sets_, "[Main]\r\n" + main_lines +
                                 "[1]\r\nDisplayInx=4|5|6|7|8\r\nCDSSelInx=3\r\nUserName4Set=News|Sport\r\n"
                                 "[2]\r\nDisplayInx=1|1|1|1|1\r\nCDSSelInx=2\r\nSrcPAFNs4Hoardix=C:\\gone.INI\r\n"
                                 "[3]\r\nDisplayInx=4|5|6|7|8\r\nCDSSelInx=2|3\r\nDirNm=C:\\Three\\\r\n"
                                 "[NewSetsDefault]\r\nDisplayInx=9|9|9|9|9\r\nCDSSelInx=5\r\nDirNm=C:\\Dflt\\\r\n");
    // The whole file is replaced between cases, so cached entries are dropped; otherwise a read
    // could still answer with the previous case's values.
    platform::ProfileClearCache();
  }
  // Asks for the marker mode explicitly, although SetUp makes kEmpty the current mode: a missing
  // entry then comes back as INI_NotFound and can be told from one that is present but empty.
  std::string Get(const std::string& section, const std::string& key) {
    return INI_GetV(section, key, sets_, INI_MissingMode::kMarker);
  }
  static std::vector<std::string> Sections() {
    std::vector<std::string> out;
    for (BlocksSetfrm* w : SET_LoadedWins()) out.push_back(w->dSetSecName);
    return out;
  }
  // Tests that run several cases call this at the end of each one, so that the windows of one case
  // do not turn up in Sections() of the next.
  static void UnloadSets() {
    for (BlocksSetfrm* w : SET_LoadedWins()) w->Unload();
  }
  static std::string CurrentSection() {
    BlocksSetfrm* cur = SET_CurrentWin();
    return cur != nullptr ? cur->dSetSecName : "(none)";
  }
  // Presses the grid dialog's button with this exact caption, after
  // selecting grid row `row` (0: none).
  std::function<void(platform::Form&)> Grid(std::int32_t row, std::string caption) {
    // Row and caption are captured by value because the answer usually runs later, when the dialog
    // comes up, long after Grid has returned. The cast below relies on that dialog being a
    // Msgbxform.
    return [this, row, caption](platform::Form& f) {
      auto& d = static_cast<Msgbxform&>(f);
      if (row > 0) {
        // Row and RowSel are both set so that the selection spans exactly one row.
        d.fGrid(0).SetRow(row);
        d.fGrid(0).SetRowSel(row);
      }
      // Button 0 and hidden buttons are passed over. The click returns at once, so the failure
      // below is reached only when no visible button has the caption; it then lists the captions
      // that were there.
      for (std::int32_t i : d.fButton.Indexes()) {
        if (i > 0 && d.fButton(i).Visible() && Trim(d.fButton(i).Caption()) == Trim(caption)) {
          user_.Click(d.fButton(i));
          return;
        }
      }
      std::string all;
      for (std::int32_t i : d.fButton.Indexes()) all += "[" + d.fButton(i).Caption() + "]";
      ADD_FAILURE() << "no button " << caption << " in " << all << d.fMsg.Caption();
    };
  }
  const std::string sets_ = "C:\\Velto Data\\param\\HoardSets.ini";
  const std::string screens_ = "C:\\Velto Data\\param\\screens.ini";
};

TEST_F(SetLifecycleTest, StartUpLoadsTheChosenSetsOrOneNewSet) {
  // What the user does in the strike-out grid. kNone queues no grid answer, for the cases in which
  // the grid must not come up.
  enum class Answer { kNone, kRemoveTwoThenOK, kRemoveAllThenOK, kExit };
  // One start: the file and settings before it, then the windows, the current set and the stored
  // values expected after it. A new set takes MaxSetNo + 1, so 3 gives section "4". Struck-out
  // sets stay in SetsLdd: removing all of 1|2|3 ends with 1|2|3|4. The save name changes only in
  // the cases where it was empty, and then becomes the new set's.
  struct Case {
    const char* name;
    const char* sets_ldd;
    const char* sel_sets;  // "" missing
    const char* save;
    bool no_sets;
    Answer grid;
    std::vector<std::string> windows;
    const char* current;
    const char* sets_ldd_after;
    const char* max_set_no;
    const char* save_after;
  } cases[] = {
      {"no sets", "", "", "", false, Answer::kNone, {"4"}, "4", "4", "4", "4"},
      {"one set", "2", "", "1", false, Answer::kNone, {"2"}, "2", "2", "3", "1"},
      {"grid off", "1|2|3", "False", "1", false, Answer::kNone, {"1", "2", "3"}, "3", "1|2|3", "3", "1"},
      {"two struck out", "1|2|3", "", "1", false, Answer::kRemoveTwoThenOK, {"2"}, "2", "1|2|3", "3", "1"},
      {"all struck out", "1|2|3", "True", "2", false, Answer::kRemoveAllThenOK, {"4"}, "4", "1|2|3|4", "4", "2"},
      {"exit", "1|2|3", "", "1", false, Answer::kExit, {}, "(none)", "1|2|3", "3", "1"},
      {"/NOSETS", "1|2|3", "", "", true, Answer::kNone, {"4"}, "4", "1|2|3|4", "4", "4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSets(std::string("MaxSetNo=3\r\nSetsLdd=") + c.sets_ldd + "\r\nSetSecName_Save=" + c.save + "\r\n");
    // An empty sel_sets leaves the whole StartupSelSets line out, which is not the same as writing
    // it with an empty value.
    WriteSettings(*c.sel_sets ? std::string("StartupSelSets=") + c.sel_sets + "\r\n" : "");
    // The reset also covers what SetUp stored in the set state, so the path of the sets file has
    // to be given again before loading.
    SET_State().reset();
    SET_State().HoardSetsIni = sets_;
    // Declared outside the switch because the first grid answer holds it by reference and fills it
    // only while SET_LoadAtStart runs.
    std::vector<std::string> rows;
    switch (c.grid) {
      case Answer::kNone:
        break;
      case Answer::kRemoveTwoThenOK:
        user_.AnswerWith([&](platform::Form& f) {
          auto& g = static_cast<Msgbxform&>(f).fGrid(0);
          // Reads the rows before anything is removed, so all three sets are seen. Row 0 is left
          // out, and the two columns are joined with "|".
          for (std::int32_t r = 1; r < g.Rows(); ++r) rows.push_back(g.TextMatrix(r, 1) + "|" + g.TextMatrix(r, 2));
          // Builds the usual answer and runs it at once on the same dialog, so this single queued
          // answer both reads the grid and presses the button.
          Grid(1, "R&emove ")(f);
        });
        // With set 1 gone the rows have moved up: set 2 is now in row 1 and set 3 in row 2.
        // Removing row 2 therefore leaves set 2 alone.
        user_.AnswerWith(Grid(2, "R&emove "));
        user_.AnswerWith(Grid(0, "&OK"));
        break;
      case Answer::kRemoveAllThenOK:
        // Each removal moves the next set up into row 1, so removing row 1 three times empties the
        // grid.
        for (int i = 0; i < 3; ++i) user_.AnswerWith(Grid(1, "R&emove "));
        user_.AnswerWith(Grid(0, "&OK"));
        break;
      case Answer::kExit:
        user_.AnswerWith(Grid(0, "E&xit Velto"));
        break;
    }
    // The set whose request file is gone warns once.
    const bool warns = std::string(c.current) == "2" || c.windows.size() == 3;
    std::string warning;
    if (warns) {
      // Queued after the grid answers, because the warning appears only when the chosen sets are
      // being loaded. The text is copied here, while the dialog is still up, and compared later.
      user_.AnswerWith([&](platform::Form& f) {
        warning = static_cast<Msgbxform&>(f).fMsg.Caption();
        user_.Click(static_cast<Msgbxform&>(f).fButton(1));
      });
    }
    bool exited = false;
    try {
      SET_LoadAtStart(c.no_sets);
    } catch (const ExitAsked&) {
      exited = true;
    }
    EXPECT_EQ(exited, c.grid == Answer::kExit);
    // The streamed front() is evaluated only when the expectation fails, which is when the list
    // has at least one element.
    EXPECT_TRUE(handler_errors_.empty()) << handler_errors_.front();
    handler_errors_.clear();
    // No answer left over means that every dialog the case expected did come up. The reset then
    // keeps a leftover from answering a dialog of the next case.
    EXPECT_EQ(user_.PendingAnswers(), 0u);
    user_.Reset();
    EXPECT_EQ(Sections(), c.windows);
    EXPECT_EQ(CurrentSection(), c.current);
    EXPECT_EQ(Get("Main", "SetsLdd"), c.sets_ldd_after);
    EXPECT_EQ(Get("Main", "MaxSetNo"), c.max_set_no);
    EXPECT_EQ(SET_State().SaveSetSecName, c.save_after);
    // The warning names the set by its place among the sets being loaded: section 2 is "2 / 3"
    // when all three are loaded and "1 / 1" when it is the only one left.
    if (warns) {
      EXPECT_EQ(warning, "Warning. Some parts of set have not been loaded.\r\r"
                         "Hoard details have been deleted or moved.\r\rSet: " +
                             std::string(c.windows.size() == 3 ? "2 / 3" : "1 / 1"));
    }
    if (c.grid == Answer::kRemoveTwoThenOK) {
      ASSERT_EQ(rows.size(), 3u);
      // A "|" in a set's name stays in its row.
      EXPECT_EQ(rows[0], "1.|News|Sport");
      // Section 2 has no UserName4Set, so nothing follows the separator.
      EXPECT_EQ(rows[1], "2.|");
    }
    // Only the visible window is the current one.
    for (BlocksSetfrm* w : SET_LoadedWins()) EXPECT_EQ(w->Visible(), w == SET_CurrentWin()) << w->dSetSecName;
    UnloadSets();
  }
}

TEST_F(SetLifecycleTest, WindowTakesItsStateMarksAndUserMenus) {
  WriteSets("MaxSetNo=3\r\nSetsLdd=1|3\r\n");
  WriteSettings("StartupSelSets=False\r\n");
  SET_LoadAtStart(false);
  auto wins = SET_LoadedWins();
  ASSERT_EQ(wins.size(), 2u);
  BlocksSetfrm& one = *wins[0];
  BlocksSetfrm& three = *wins[1];
  // DisplayInx is Blue|Amber|Green|Red|Purple.
  EXPECT_EQ(std::vector<std::int32_t>({three.dNxtInxBtoShow, three.dNxtInxAtoShow, three.dNxtInxGtoShow,
                                       three.dNxtInxRtoShow, three.dNxtInxPtoShow}),
            std::vector<std::int32_t>({4, 5, 6, 7, 8}));
  // 3 selects Show Next Green, 2|3 Amber or Green.
  const auto calls = Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "fMnu_EON_Click"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "fMnu_EOT_Click"), calls.end());
  // The menu tree's bounds; the fifth submenu heading hidden.
  EXPECT_EQ(one.dUbnd_Mnu_z_, "8|1|8|10||20");
  // Index -1 stands for a control that is not part of an array. The cast to a reference throws if
  // the name belongs to something other than a menu.
  auto item = [&](const std::string& name, std::int32_t i) -> platform::Menu& {
    return dynamic_cast<platform::Menu&>(one.ControlByName(name, i));
  };
  // The expected tags of the top level, one for each index from 0 to 20. An empty tag stands for a
  // separator, and the loop checks this both ways: a caption is "-" exactly where the tag is
  // empty.
  const std::vector<std::string> top = {"EZ", "U",  "EK", "EG", "",   "ES", "EL", "",   "EM", "EP", "EN",
                                        "EY", "",   "EW", "ET", "EE", "EA", "",   "BY", "BN", ""};
  for (std::int32_t i = 0; i <= 20; ++i) {
    EXPECT_EQ(item("fMnu_z_", i).Tag(), top[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(item("fMnu_z_", i).Caption() == "-", top[static_cast<std::size_t>(i)].empty()) << i;
  }
  EXPECT_EQ(item("fMnu_zz1", -1).Tag(), "EOXX");
  EXPECT_EQ(item("fMnu_zz1_", 8).Tag(), "EOXXL");
  EXPECT_EQ(item("fMnu_zz2_", 1).Tag(), "EFL");
  EXPECT_EQ(item("fMnu_zz4_", 10).Tag(), "EIO");
  // A user menu entry shows the caption of the menu that its tag names.
  EXPECT_EQ(item("fMnu_z_", 0).Caption(), one.MenuOf("EZ")->Caption());
  EXPECT_TRUE(item("fMnu_zz4", -1).Visible());
  EXPECT_FALSE(item("fMnu_zz5", -1).Visible());
  // Loading leaves the file as it was: no flags were given.
  EXPECT_EQ(Get("3", "DisplayInx"), "4|5|6|7|8");
}

TEST_F(SetLifecycleTest, MalformedMenuTreesRaise) {
  auto w = NewWindow();
  // "|1" opens a submenu and "|-1" closes it; here EF is closed without having been opened.
  EXPECT_THROW(SET_BuildUserMenus(*w, "EZ|{EF|-1}"), runtime::VbError);
  // B is opened while A is still open, and neither is ever closed.
  EXPECT_THROW(SET_BuildUserMenus(*w, "{A|1}|{B|1}|C"), runtime::VbError);
  // Five submenus are opened and closed correctly; the sixth has no heading left, since there are
  // only fMnu_zz1 to fMnu_zz5.
  EXPECT_THROW(SET_BuildUserMenus(*w, "{A|1}|{A|-1}|{B|1}|{B|-1}|{C|1}|{C|-1}|{D|1}|{D|-1}|{E|1}|{E|-1}|{F|1}"),
               runtime::VbError);
}

// A new set made from another section starts at the top of its lists; its
// marks and save-page options come from the source.
TEST_F(SetLifecycleTest, NewSetStartsAtTheTopWithTheSourcesMarksAndOptions) {
  WriteSets("MaxSetNo=3\r\nSetsLdd=3\r\n");
  WriteSettings("");
  SET_LoadAtStart(false);
  SetStandIn("fMnu_EW_Click", nullptr);  // the real new set
  // The cases build on each other, with no unloading in between: the first makes set 4 from set 3,
  // the second makes set 5 while set 4 is current. This is why the list at the end reads 3|4|5.
  struct Case {
    bool defaults;
    const char* section;
    const char* dir;
    const char* marks;
  } cases[] = {{false, "4", "C:\\Three\\", "2|3"}, {true, "5", "C:\\Dflt\\", "5"}};
  for (const Case& c : cases) {
    WriteSettings(c.defaults ? "UseDflts4NewSet=True\r\n" : "");
    INI_PutV("3", "CDSSelInx", "2|3", sets_);
    BlocksSetfrm* before = SET_CurrentWin();
    ASSERT_NE(before, nullptr);
    // Reading the recorded calls also empties the record, so the check further down sees only what
    // this new set caused.
    Calls();
    before->RunHandler(fMnu_EW_Click);
    BlocksSetfrm* now = SET_CurrentWin();
    ASSERT_NE(now, before);
    EXPECT_EQ(now->dSetSecName, c.section);
    EXPECT_TRUE(now->Visible());
    EXPECT_FALSE(before->Visible());
    // Neither source has this value: section 3 holds 4|5|6|7|8 and the defaults hold 9 throughout,
    // so the zeros show that the positions were not copied.
    EXPECT_EQ(Get(c.section, "DisplayInx"), "0|0|0|0|0");
    EXPECT_EQ(Get(c.section, "DirNm"), c.dir);
    const auto calls = Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), c.defaults ? "fMnu_EOQ_Click" : "fMnu_EOT_Click"), calls.end());
    EXPECT_EQ(Get("Main", "MaxSetNo"), c.section);
  }
  EXPECT_EQ(Get("Main", "SetsLdd"), "3|4|5");
}

// A saved set opened beside a loaded one comes up in a window of its own
// that, once loaded, names its place and counts instead of "** LOADING" and
// knows the file it came from.
TEST_F(SetLifecycleTest, AnOpenedSavedSetShowsItsNameOnceLoaded) {
  WriteSets("MaxSetNo=3\r\nSetsLdd=3\r\n");
  WriteSettings("StartupSelSets=False\r\n");
  SET_LoadAtStart(false);
  const std::string path = "C:\\Saves\\walk.velts";
  prefix_.WriteFile(path, "[Main]\r\nCDSSelInx=3\r\nDisplayInx=0|0|0|0|0\r\nMaxReqNo=1\r\n[[eof\r\n");
  SET_LoadSavedSet(path, true);
  BlocksSetfrm* opened = SET_CurrentWin();
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->dSetSecName, "4");
  // The opened set is the second of two loaded sets, although its section number is 4.
  EXPECT_EQ(opened->Caption(), " Velto - 2/2");
  EXPECT_EQ(opened->fCnt(kColSets).Caption().find("LOADING"), std::string::npos) << opened->fCnt(kColSets).Caption();
  EXPECT_EQ(opened->dFromPAFN_Set, path);
  EXPECT_EQ(Get("4", "Pafn"), path);
}

TEST_F(SetLifecycleTest, SwitchShowsTheOtherWindowWhereTheCurrentOneWas) {
  WriteSets("MaxSetNo=3\r\nSetsLdd=1|3\r\n");
  WriteSettings("StartupSelSets=False\r\n");
  SET_LoadAtStart(false);
  auto wins = SET_LoadedWins();
  ASSERT_EQ(wins.size(), 2u);
  wins[1]->SetLeft(600);
  wins[1]->SetTop(900);
  // Set 1's window starts far off the screen, so a Left of 600 after the switch can only have come
  // from set 3's window, which was current as the last one loaded.
  wins[0]->SetLeft(-100000);
  SET_SwitchWindow(*wins[0]);
  EXPECT_EQ(SET_CurrentWin(), wins[0]);
  EXPECT_TRUE(wins[0]->Visible());
  EXPECT_FALSE(wins[1]->Visible());
  EXPECT_EQ(wins[0]->Left(), 600);
  EXPECT_EQ(wins[0]->Top(), 900);
  // The title names the set's place among the loaded sets.
  EXPECT_EQ(wins[0]->Caption(), " Velto - 1/2");
}

TEST_F(SetLifecycleTest, ClosingKeepsOneSetLoaded) {
  // Closing the set that is also the save set clears the name in memory, while closing another set
  // or an unknown one leaves it at 3.
  struct Case {
    const char* name;
    const char* close;
    bool defaults;
    std::vector<std::string> windows;
    const char* current;
    const char* sets_ldd;
    const char* save;
  } cases[] = {
      {"other set", "1", false, {"3"}, "3", "3", "3"},
      {"current set", "3", false, {"1"}, "1", "1", ""},
      {"unknown set", "9", false, {"1", "3"}, "3", "1|3", "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSets("MaxSetNo=3\r\nSetsLdd=1|3\r\nSetSecName_Save=3\r\n");
    WriteSettings("StartupSelSets=False\r\n");
    SET_State().reset();
    SET_State().HoardSetsIni = sets_;
    SET_LoadAtStart(false);
    SET_Close(c.close);
    EXPECT_EQ(Sections(), c.windows);
    EXPECT_EQ(CurrentSection(), c.current);
    EXPECT_EQ(Get("Main", "SetsLdd"), c.sets_ldd);
    EXPECT_EQ(SET_State().SaveSetSecName, c.save);
    // The closed section is gone; SetSecName_Save stays as written.
    if (std::string(c.close) != "9") EXPECT_EQ(Get(c.close, "DisplayInx"), INI_NotFound);
    EXPECT_EQ(Get("Main", "SetSecName_Save"), "3");
    UnloadSets();
  }
}

TEST_F(SetLifecycleTest, ClosingTheOnlySetMakesANewOneFirst) {
  // The new set has to be made before set 3 goes, because without the defaults its folder is taken
  // from set 3's section. Afterwards section 4 has that folder and section 3 can no longer be
  // found.
  for (const bool defaults : {false, true}) {
    WriteSets("MaxSetNo=3\r\nSetsLdd=3\r\n");
    WriteSettings(defaults ? "UseDflts4NewSet=True\r\n" : "");
    SET_State().reset();
    SET_State().HoardSetsIni = sets_;
    SET_LoadAtStart(false);
    SET_Close("3");
    EXPECT_EQ(Sections(), std::vector<std::string>{"4"});
    EXPECT_EQ(CurrentSection(), "4");
    EXPECT_TRUE(SET_CurrentWin()->Visible());
    EXPECT_EQ(Get("Main", "SetsLdd"), "4");
    EXPECT_EQ(Get("Main", "MaxSetNo"), "4");
    EXPECT_EQ(Get("4", "DirNm"), defaults ? "C:\\Dflt\\" : "C:\\Three\\");
    EXPECT_EQ(Get("4", "DisplayInx"), "0|0|0|0|0");
    EXPECT_EQ(Get("3", "DirNm"), INI_NotFound);
    // Set 3 no longer counts, so section 4 is the first of one.
    EXPECT_EQ(SET_DfltName("4"), "1/1");
    UnloadSets();
  }
}

// The fetches of all the loaded sets' missing pages reach the request queue
// together once the last set is in, each page once: while the lists are
// built nothing is written, so the fetcher does not change the pages'
// folders under the checks.
TEST_F(SetLifecycleTest, LoadedSetsQueueTheirFetchesOnceAllAreIn) {
  WriteSets("MaxSetNo=3\r\n");
  WriteSettings("StartupSelSets=False\r\n");
  DC_InitReqQueue("C:\\Velto Data\\param\\");
  UAU_Init();
  // The first file lists pages 1.htm and 2.htm, the second 2.htm and 3.htm: four links, but only
  // three different pages.
  std::string files[2];
  for (int r = 0; r < 2; ++r) {
    files[r] = "C:\\Velto Data\\req\\r" + std::to_string(r) + ".INI";
    // The second set shares the first one's second page.
    prefix_.WriteFile(files[r], "[Main]\r\nEN=False\r\nEP=False\r\nEM=False\r\nAbsURLs=2|3\r\n[2]\r\nAbsURLs=http://a.test/" +
                                    std::to_string(r + 1) + ".htm\r\nLnkTxts=a\r\n[3]\r\nAbsURLs=http://a.test/" +
                                    std::to_string(r + 2) + ".htm\r\nLnkTxts=b\r\n");
  }
  INI_PutV("1", "SrcPAFNs4Hoardix", files[0], sets_);
  INI_PutV("3", "SrcPAFNs4Hoardix", files[1], sets_);
  std::vector<std::int32_t> pages;
  // Every check looks again at all the pages met so far, so a fetch written at any point before
  // the last check would be counted. The total has to stay 0.
  int pending_while_loading = 0;
  StandInChecks checks(
      [&](std::string&, const PageCheckRequest& req, std::string& comp, PageCheckResult& res) {
        bool added = false;
        res.page = UAU_AppendKey("", req.url, added);
        UAU_AddPage("C:\\p" + std::to_string(res.page) + ".htm", "HTML", 0, -1, res.page, added);
        // The shared page is new only the first time, so it enters the list once.
        if (added) pages.push_back(res.page);
        for (std::int32_t p : pages) pending_while_loading += UAU_IsPending(p) ? 1 : 0;
        PG_QueueFetch(res.page, false, DCReqOpts(), comp);
        return true;
      },
      [](bool, bool, const std::string&, std::string&) -> std::int16_t { return kClrBlue; });
  bool any = false;
  SET_LoadSetList({"1", "3"}, false, false, any, false);
  EXPECT_TRUE(any);
  EXPECT_EQ(pending_while_loading, 0);
  ASSERT_EQ(pages.size(), 3u);
  // Three different ids for three pages show that each page has a request of its own.
  std::set<std::string> ids;
  for (std::int32_t p : pages) {
    EXPECT_TRUE(UAU_IsPending(p));
    ids.insert(UAU_GetFld(kUauFldFetchId, p));
  }
  EXPECT_EQ(ids.size(), 3u);
  EXPECT_FALSE(PG_State().Batch.open);
  UnloadSets();
}

TEST_F(SetLifecycleTest, RequestFileOwnerMatchesWholeEntriesOnly) {
  WriteSets("SetsLdd=1|3\r\n");
  // The first entry, r1.INI, begins like r10.INI, so a lookup that compared only beginnings could
  // mix them up. Section 7 below also has an entry, but it is not in SetsLdd and must not be
  // found.
  INI_PutV("3", "SrcPAFNs4Hoardix", "C:\\a\\r1.INI|C:\\a\\r10.INI", sets_);
  INI_PutV("7", "SrcPAFNs4Hoardix", "C:\\a\\r2.INI", sets_);
  std::string section;
  EXPECT_TRUE(SET_OfReqFile("c:\\A\\R10.ini", section));
  EXPECT_EQ(section, "3");
  EXPECT_FALSE(SET_OfReqFile("C:\\a\\r", section));
  EXPECT_FALSE(SET_OfReqFile("C:\\a\\r2.INI", section));
  // The first lookup left "3" here, so the empty string shows that a failed lookup clears the
  // section.
  EXPECT_EQ(section, "");
}

}  // namespace
}  // namespace velto::testing

namespace velto::testing {
namespace {

// Closing withdraws the queued fetches of the set's Blue and Amber pages and
// their pending components, but not those another loaded set still waits for.
TEST_F(SetLifecycleTest, ClosingWithdrawsOnlyFetchesNoOtherSetWaitsFor) {
  WriteSets("MaxSetNo=3\r\nSetsLdd=1|3\r\n");
  WriteSettings("StartupSelSets=False\r\n");
  SET_LoadAtStart(false);
  auto wins = SET_LoadedWins();
  ASSERT_EQ(wins.size(), 2u);
  DC_InitReqQueue("C:\\Velto Data\\param\\");
  const std::string queue = DC_ReqQueuePath();
  UAU_Init();
  std::vector<std::int32_t> pages, entries;
  // Puts each page by hand into the state of a page waiting for its fetch: an entry in the queue,
  // a fetch id made of the channel, "]" and the entry number, and the pending mark.
  for (int i = 1; i <= 4; ++i) {
    bool added = false;
    const std::int32_t p = UAU_AppendKey("", "http://a.test/" + std::to_string(i) + ".htm", added);
    UAU_AddPage("C:\\p" + std::to_string(i) + ".htm", "HTML", 0, -1, p, added);
    const std::int32_t n = Q_Append(queue, "request " + std::to_string(i), kDCReqChannel, kQSideFileSize);
    UAU_PutFld(kUauFldFetchId, p, std::to_string(kDCReqChannel) + "]" + std::to_string(n));
    UAU_AddPending(p);
    pages.push_back(p);
    entries.push_back(n);
  }
  // Builds a list item that begins with the page number; `i` counts from 0 into `pages`. The tail
  // carries pending components as negative page numbers, so page number 3 would be written "|-3|".
  auto item = [&](int i, const std::string& tail = "") { return std::to_string(pages[i]) + "|1|1;1" + tail; };
  // Set 3: page 0 Blue, page 1 Amber with page 2 a pending component, page
  // 3 Green. Set 1 waits for page 1 too.
  wins[1]->pPutArr_Inx(-3, -1, item(0), 0, kColBlue);
  wins[1]->pPutArr_Inx(-3, -1, item(1, "|-" + std::to_string(pages[2]) + "|"), 0, kColAmber);
  wins[1]->pPutArr_Inx(-3, -1, item(3), 0, kColGreen);
  wins[0]->pPutArr_Inx(-3, -1, item(1), 0, kColBlue);
  SET_Close("3");
  // Tells whether a page's request is still in the queue. Q_NextNo is called here for the section
  // name it hands back, and a value that begins with the not-found marker means the entry is gone.
  auto queued = [&](int i) {
    platform::ProfileClearCache();
    std::string maxno, section;
    Q_NextNo(queue, kDCReqChannel, maxno, section);
    const std::string v = INI_GetV(section, std::to_string(entries[static_cast<std::size_t>(i)]),
                                   Q_SideFileName(entries[static_cast<std::size_t>(i)], kDCReqChannel, queue,
                                                  kQSideFileSize),
                                   INI_MissingMode::kMarker);
    return v.rfind(INI_NotFound, 0) != 0;
  };
  // Page 0 was waited for by set 3 alone. Page 1 stays because set 1 has it too, yet its
  // component, page 2, is withdrawn, as only set 3's item named it. Page 3 is Green, and closing
  // leaves its request alone.
  EXPECT_FALSE(queued(0));
  EXPECT_TRUE(queued(1));
  EXPECT_FALSE(queued(2));
  EXPECT_TRUE(queued(3));
  EXPECT_FALSE(UAU_IsPending(pages[0]));
  EXPECT_TRUE(UAU_IsPending(pages[1]));
  EXPECT_FALSE(UAU_IsPending(pages[2]));
}

}  // namespace
}  // namespace velto::testing
