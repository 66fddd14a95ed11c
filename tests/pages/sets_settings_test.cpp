/*
 * Checks what is stored about a set and how it is named, found and shown. Colour positions, marked
 * colours and the user's name live in the set's section of sets_, while the place among loaded
 * sets comes from LoadedSetList in the shared state. Set windows are reached through hooks in
 * SET_Services, which the tests replace with lambdas. Menu checks are read from an INI file into
 * the window, and the show flags are then taken from the window.
 */
#include "pages/sets_settings.h"

#include <gtest/gtest.h>

#include "common/ini/ini.h"
#include "tests/pages/fake_set_win.h"
#include "tests/pages/pages_test_support.h"

namespace velto::testing {
namespace {

using SetsSettingsTest = PagesTest;

// The positions are set in another order than they are stored, so the order in DisplayInx has to
// come from SET_PersistState itself.
TEST_F(SetsSettingsTest, PersistStateWritesBlueAmberGreenRedPurple) {
  FakeSetWin win("3");
  win.set_next(kClrBlue, 4);
  win.set_next(kClrRed, 0);
  win.set_next(kClrAmber, 0);
  win.set_next(kClrGreen, 17);
  win.set_next(kClrPurple, 2);
  SET_PersistState(win);
  EXPECT_EQ(Get("3", "DisplayInx", sets_), "4|0|17|0|2");

  // The hook answers "x" for a wrong window, so the stored "2|3" also shows that win was passed
  // on.
  SET_Services().LST_MarkedColours = [](SetWin& w) { return w.dSetSecName() == "3" ? "2|3" : "x"; };
  SET_PersistCDSSelInx(win);
  EXPECT_EQ(Get("3", "CDSSelInx", sets_), "2|3");
  EXPECT_TRUE(errors_.empty());
}

TEST_F(SetsSettingsTest, DefaultNameIsThePlaceAmongLoadedSets) {
  // Before any set is loaded the section names itself.
  EXPECT_EQ(SET_DfltName("2"), "2");
  // A reference to the shared list, so the entries added here are the ones SET_DfltName sees.
  auto& loaded = SET_State().LoadedSetList;
  L_EnsureDimS(loaded);
  for (const char* s : {"1", "NewSet", "12"}) L_PutS(loaded, -1, s, kUqIgnoreCase);
  struct Case {
    const char* section;
    // Place and total: "newset" is second of three because case is ignored. Sections are compared
    // as text, so "012" does not match "12" and gets place 0.
    const char* name;
  } cases[] = {{"1", "1/3"}, {"newset", "2/3"}, {"12", "3/3"}, {"012", "0/3"}, {"7", "0/3"}};
  for (const auto& c : cases) EXPECT_EQ(SET_DfltName(c.section), c.name) << c.section;
}

TEST_F(SetsSettingsTest, DisplayNameIsTheUsersNameElseGenerated) {
  L_EnsureDimS(SET_State().LoadedSetList);
  L_PutS(SET_State().LoadedSetList, -1, "5", kUqIgnoreCase);
  bool generated = false;
  EXPECT_EQ(SET_DisplayName("5", generated), "1/1");
  EXPECT_TRUE(generated);
  // A name that is present but empty counts as no name, so the generated one is used again.
  INI_PutV("5", "UserName4Set", "", sets_);
  EXPECT_EQ(SET_DisplayName("5", generated), "1/1");
  INI_PutV("5", "UserName4Set", "Holiday pages", sets_);
  EXPECT_EQ(SET_DisplayName("5", generated), "Holiday pages");
  EXPECT_FALSE(generated);
  EXPECT_TRUE(errors_.empty());
}

// "012" and "12" are different sections, and of the two windows with "12" the first one loaded is
// returned.
TEST_F(SetsSettingsTest, FindWinComparesTheSectionExactly) {
  FakeSetWin a("012"), b("12"), c("12");
  SET_Services().LoadedSetWins = [&] { return std::vector<SetWin*>{&a, &b, &c}; };
  SetWin* found = nullptr;
  EXPECT_TRUE(SET_FindWin("12", found));
  EXPECT_EQ(found, &b);
  SetWin* untouched = &a;
  // A failed search leaves the caller's pointer as it was, so the return value has to be tested
  // first.
  EXPECT_FALSE(SET_FindWin("0012", untouched));
  EXPECT_EQ(untouched, &a);
  // Drops the hook set above, after which the search finds no window.
  SET_Services().reset();
  EXPECT_FALSE(SET_FindWin("12", untouched));
}

TEST_F(SetsSettingsTest, MenuChecksComeFromMainAndEfkSetsShowLinkInfo) {
  const std::string main_ini = param_ + "Hoardix.ini";
  // Covers both spellings of a switch: True and 1 check the item, while False, 0 and an empty
  // value clear it.
  prefix_.WriteFile(main_ini,
                    "[Main]\r\nEM=True\r\nEN=False\r\nEP=1\r\nEY=0\r\nET=\r\nES=True\r\nEFK=True\r\nEL=False\r\n");
  FakeSetWin win("1");
  // Checked beforehand, so EY=0 has to clear the item actively.
  win.SetMenuChecked("fMnu_EY", true);
  SET_LoadMenuChecks(win, "Main", main_ini);
  const std::map<std::string, bool> want = {{"fMnu_EM", true},  {"fMnu_EN", false}, {"fMnu_EP", true},
                                            {"fMnu_EY", false}, {"fMnu_ET", false}, {"fMnu_ES", true},
                                            {"fMnu_EFK", true}, {"fMnu_EL", false}};
  for (const auto& [item, on] : want) EXPECT_EQ(win.MenuChecked(item), on) << item;
  EXPECT_TRUE(SET_State().ShowLinkInfo);

  ShowFlags flags;
  // Set beforehand to show that only EN, EP and EM are filled in from the menu.
  flags.FetchOther = kTrue;
  SET_GetShowFlags(win, flags);
  EXPECT_EQ(flags.EN, kFalse);
  EXPECT_EQ(flags.EP, kTrue);
  EXPECT_EQ(flags.EM, kTrue);
  EXPECT_EQ(flags.FetchOther, kTrue);  // untouched
  EXPECT_TRUE(errors_.empty());
}

}  // namespace
}  // namespace velto::testing
