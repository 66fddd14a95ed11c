// Set windows as the page engine sees them: page-engine operations find real
// windows through the loaded-window service and change their lists, counters
// and menu checks through the window's view.
#include <gtest/gtest.h>

#include "pages/lst_items.h"
#include "pages/req_add.h"
#include "pages/req_files.h"
#include "pages/req_summary.h"
#include "pages/sets_settings.h"
#include "pages/uau_table.h"
#include "sets/window/set_win_view.h"
#include "tests/pages/pages_test_support.h"
#include "tests/pages/stand_in_checks.h"
#include "tests/sets/set_fixture.h"
#include "tests/sets/table_only_check.h"
#include "tests/support/error_of.h"

namespace velto::testing {
namespace {

// Green for pages of a.com, Blue for the others.
std::int16_t SiteColour(bool, bool, const std::string&, std::string& item) {
  const std::string url = CHUNK_Get(2, UAU_GetKey(static_cast<std::int32_t>(CHUNK_GetN(1, item))));
  return url.find("//a.com/") != std::string::npos ? kClrGreen : kClrBlue;
}

class SetWinViewTest : public SetWinTest {
 protected:
  void SetUp() override {
    SetWinTest::SetUp();
    WriteSettings("CntRows=3\r\nMinWd=300\r\n");
    UAU_Init();
    SET_State().HoardSetsIni = "C:\\Velto Data\\param\\HoardSets.ini";
    prefix_.MakeDir(saved_);
    checks_.check = TableOnlyCheck(/*present=*/true, /*split_fragment=*/true);
    checks_.Install();
    checks_.colour = SiteColour;
    SET_InstallServices();
  }
  void TearDown() override {
    SET_Services().reset();
    SET_State().reset();
    UAU_Init();
    SetWinTest::TearDown();
  }
  std::shared_ptr<BlocksSetfrm> Window(const std::string& section) {
    auto w = NewWindow();
    w->dSetSecName = section;
    return w;
  }
  std::vector<std::string> Items(BlocksSetfrm& w, std::int16_t cinx) {
    std::vector<std::string> v;
    for (std::int32_t i = 1; i <= w.pUbndLst(cinx); ++i) v.push_back(L_GetS(*w.ColourList(cinx), i, ""));
    return v;
  }

  const std::string saved_ = "C:\\Velto Data\\pages\\~saved\\";
  StandInChecks checks_;
};

TEST_F(SetWinViewTest, ARequestLandsInTheLoadedWindowOfItsSet) {
  auto one = Window("1");
  auto two = Window("2");
  auto gone = Window("3");
  gone->Unload();
  Calls();
  // The loaded windows in load order; an unloaded one is not among them.
  EXPECT_EQ(SET_LoadedSetWins(), (std::vector<SetWin*>{&one->View(), &two->View()}));
  SetWin* win = nullptr;
  ASSERT_TRUE(SET_FindWin("2", win));
  EXPECT_EQ(win, &two->View());
  EXPECT_FALSE(SET_FindWin("3", win));

  // A grab's request file of set 2, taken into that window's lists.
  std::string file;
  ShowFlags flags;
  REQ_WriteFile(saved_ + "grab.htm", "2", 1, "T", "http://a.com/", "", file,
                List({"http://a.com/x.htm#top", "http://b.com/y.htm", "http://a.com/z.htm"}),
                List({"Ex", "Why", "Zed"}), List({}), flags, 0, "");
  ASSERT_FALSE(file.empty());
  std::string files = file;
  bool missing = false;
  EXPECT_EQ(GRAB_AddReqToLists(files, *win, nullptr, false, missing, false), "Added: 1 blue, 2 green");

  const std::int32_t x = UAU_FindKeyInTable("", "http://a.com/x.htm");
  const std::int32_t y = UAU_FindKeyInTable("", "http://b.com/y.htm");
  const std::int32_t z = UAU_FindKeyInTable("", "http://a.com/z.htm");
  // Links and sources start at 0 in the window's undimensioned link arrays.
  EXPECT_EQ(Items(*two, kColGreen), (std::vector<std::string>{std::to_string(x) + "|0|0;2",
                                                              std::to_string(z) + "|2|0;4"}));
  EXPECT_EQ(Items(*two, kColBlue), (std::vector<std::string>{std::to_string(y) + "|1|0;3"}));
  EXPECT_EQ(L_GetS(two->SetLinkArr(), 0, ""), std::to_string(x) + "|0|top");
  EXPECT_EQ(win->ListItem(kArrLinkSrcs, 1), file + "|Why");
  EXPECT_EQ(one->pUbndLst(-1), 0);
  // Each put refreshed its counter; the summary went to the browser's status
  // bar through the current window.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"LST_CntCaption(3|False)", "LST_CntCaption(0|False)",
                                               "LST_CntCaption(3|False)",
                                               "IE_QueueStatusMsg(Added: 1 blue, 2 green|False)"}));

  // Link texts and addresses come back through the window's link arrays.
  std::string url, req_file;
  EXPECT_EQ(win->LinkTextForListItem(Items(*two, kColGreen)[0], url, req_file), "Ex");
  EXPECT_EQ(url, "http://a.com/x.htm#top");
  EXPECT_EQ(req_file, file);
  EXPECT_EQ(win->LinkTextForListItem("5|99|1;1", url, req_file), "");
  EXPECT_EQ(url, "");
  EXPECT_EQ(LST_LinkTextLines(*win, List({Items(*two, kColGreen)[1], Items(*two, kColBlue)[0]})), "Zed // Why");

  // The marked colour is searched first: a page both Blue and Green is found
  // in Blue once Blue's counter carries the mark.
  std::int32_t moved = 0;
  two->pPutArr_Inx(-3, -1, std::to_string(x) + "|0|1;1", 0, kColBlue);
  std::string item;
  std::int16_t colour = -1;
  std::int32_t at = 0;
  ASSERT_TRUE(LST_ItemsOfPage(x, win, item, colour, at, ""));
  EXPECT_EQ(colour, kClrGreen);
  two->fCnt(kColBlue).SetCaption("2*");
  two->fCnt(kColPurple).SetCaption("0*");
  EXPECT_EQ(LST_MarkedColours(*win), "0|5");
  ASSERT_TRUE(LST_ItemsOfPage(x, win, item, colour, at, ""));
  EXPECT_EQ(colour, kClrBlue);
  EXPECT_EQ(at, 2);

  // Moves and counter refreshes through the view reach the window.
  two->dNxtInxGtoShow = 2;
  win->pMoveListItem(1, kClrGreen, kClrPurple, moved);
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(win->dNxtInxToShow(kClrGreen), 1);
  EXPECT_EQ(win->ListItem(kClrPurple, 1), std::to_string(x) + "|0|0;2");
  EXPECT_EQ(win->dNxtInxToShow(kClrYellow), 0);
  win->pSetCnt(kClrGreen, kClrPurple, -1, -1, -1);
  EXPECT_EQ(two->fCnt(kColGreen).Caption(), "1");
  EXPECT_EQ(two->fCnt(kColPurple).Caption(), "1*");
}

TEST_F(SetWinViewTest, MenuChecksAndTheRequestListAreTheWindowsOwn) {
  auto w = Window("4");
  SetWin& view = w->View();
  prefix_.WriteFile(SET_SetsIni(), "[4]\r\nEM=True\r\nEN=False\r\nEP=False\r\nEY=False\r\nET=False\r\n"
                                      "ES=False\r\nEFK=True\r\nEL=False\r\n");
  platform::ProfileClearCache();
  SET_LoadMenuChecks(view, "4", SET_SetsIni());
  EXPECT_TRUE(w->MenuOf("EM")->Checked());
  EXPECT_FALSE(w->MenuOf("EN")->Checked());
  EXPECT_TRUE(view.MenuChecked("fMnu_EFK"));
  EXPECT_TRUE(SET_State().ShowLinkInfo);
  // A name the window has no menu item of is an error, never a silent False.
  EXPECT_EQ(ErrorOf([&] { return view.MenuChecked("fMnu_NOSUCH"); }), 438);
  EXPECT_EQ(ErrorOf([&] { view.SetMenuChecked("fPicAll", true); }), 438);
  view.SetCDSPinis("C:\\r1.ini|");
  EXPECT_EQ(w->dCDSPinis, "C:\\r1.ini|");
  EXPECT_EQ(view.dSetSecName(), "4");
}

TEST_F(SetWinViewTest, TheCurrentWindowIsOneValueForThePageEngineAndTheWindows) {
  auto first = Window("1");
  auto second = Window("2");
  // The window made current is the page engine's current window too.
  EXPECT_EQ(SET_State().CurrentSetWin, &second->View());
  SET_SetCurrentWin(first);
  EXPECT_EQ(SET_CurrentWin(), first.get());
  std::string section;
  std::int32_t no = 0;
  REQ_NextNo(section, no);
  EXPECT_EQ(section, "1");
  // An unloaded window is no longer current for the windows; once it is gone
  // the page engine holds no pointer to it.
  first->Unload();
  EXPECT_EQ(SET_CurrentWin(), nullptr);
  std::weak_ptr<BlocksSetfrm> gone = first;
  first.reset();
  ASSERT_TRUE(gone.expired());
  EXPECT_EQ(SET_State().CurrentSetWin, nullptr);
}

TEST_F(SetWinViewTest, WithoutAnyWindowTheServicesAnswerNothing) {
  EXPECT_TRUE(SET_LoadedSetWins().empty());
  IE_QueueStatusMsg("lost");
  EXPECT_TRUE(Calls().empty());
}

}  // namespace
}  // namespace velto::testing
