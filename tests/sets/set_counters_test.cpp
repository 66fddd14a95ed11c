// The counters panel: layout numbers for several row counts, the buttons'
// wrap, the elliptic region, counter widths following their counts, and the
// window title and name counter.
#include <gtest/gtest.h>

#include "common/ini/ini.h"
#include "common/ui/mse.h"
#include "keys/keys_map.h"
#include "pages/sets_settings.h"
#include "sets/window/set_caption.h"
#include "sets/window/set_counters.h"
#include "tests/sets/set_fixture.h"

namespace velto::testing {

// The set window with its own counters, show-next and check-mark operations
// live; only the operations of other parts stay recorders.
class SetCountersTest : public SetWinTest {
 protected:
  void SetUp() override {
    SetWinTest::SetUp();
    SET_State().reset();
    SET_State().HoardSetsIni = sets_ini_;
    WriteSettings("CntRows=3\r\nMinWd=300\r\nClkF8Sel=Ctrl\r\nClkLst=not press\r\n");
    ResetStandIns();
    // Those of other parts stay recorded: the browser's status line, the set
    // for saved pages and the tips.
    for (const char* name : {"IE_QueueStatusMsg", "SETS_SetSaveSet", "fMnu_HT_Click"}) Record(name);
    w_ = NewWindow();
    w_->dSetSecName = "1";
    w_->Show();
    w_->pSetCnt(0, 1, 2, 3, 5);
    Calls();
  }
  void TearDown() override {
    w_.reset();
    SET_State().reset();
    SetWinTest::TearDown();
  }
  void Fill(std::int16_t colour, std::int32_t items) {
    for (std::int32_t i = 1; i <= items; ++i) {
      w_->pPutArr_Inx(-3, -1, std::to_string(40000 + i) + "|" + std::to_string(i) + "|1;" + std::to_string(i), 0,
                      colour);
    }
  }
  // Sets the counters' captions and widths, then lays them out.
  void Captions(const std::vector<std::string>& captions) {
    for (std::int16_t i = 0; i < 6; ++i) {
      w_->fCnt(i).SetCaption(captions[static_cast<std::size_t>(i)]);
      LST_CntLabel(*w_, i);
    }
    LST_LayoutCounters(*w_);
  }
  std::string Geometry(std::int16_t i) {
    const auto& c = w_->fCnt(i);
    return std::to_string(static_cast<int>(c.Left())) + "," + std::to_string(static_cast<int>(c.Top())) + " " +
           std::to_string(static_cast<int>(c.Width()));
  }

  const std::string sets_ini_ = "C:\\Velto Data\\param\\HoardSets.ini";
  std::shared_ptr<BlocksSetfrm> w_;
};

namespace {

// Widths: "0" and "12" are below MinWd 300 (330 with the padding), "1234" is
// 360 + 30, the name 18 characters, 1620 + 30.
// A counter is 255 twips high, so rows are 270 apart.
const std::vector<std::string> kCaptions = {"0", "0", "1234", "12", "Set A. F2 SavePage", "7*"};

TEST_F(SetCountersTest, ColumnsTakeTheirWidestCounterForEveryRowCount) {
  struct Case {
    const char* rows;
    std::vector<std::string> geometry;  // "Left,Top Width" of counters 0..5
    int panel_width, panel_height;
  };
  const Case cases[] = {
      {"3", {"60,90 390", "60,360 390", "60,630 390", "480,90 1650", "480,360 1650", "480,630 1650"}, 2430, 945},
      {"4", {"60,90 390", "60,360 390", "60,630 390", "60,900 390", "480,90 1650", "480,360 1650"}, 2430, 1200},
      {"6", {"60,90 1650", "60,360 1650", "60,630 1650", "60,900 1650", "60,1170 1650", "60,1440 1650"}, 2010,
       1710},
      // More rows than counters: one column, the panel still that high.
      {"8", {"60,90 1650", "60,360 1650", "60,630 1650", "60,900 1650", "60,1170 1650", "60,1440 1650"}, 2010,
       2220},
  };
  for (const Case& c : cases) {
    WriteSettings(std::string("CntRows=") + c.rows + "\r\nMinWd=300\r\n");
    Captions(kCaptions);
    for (std::int16_t i = 0; i < 6; ++i) {
      EXPECT_EQ(Geometry(i), c.geometry[static_cast<std::size_t>(i)]) << "CntRows " << c.rows << " counter " << i;
      EXPECT_TRUE(w_->fCnt(i).Visible());
    }
    EXPECT_EQ(w_->fPicAll.Width(), c.panel_width) << c.rows;
    EXPECT_EQ(w_->fPicAll.Height(), c.panel_height) << c.rows;
    EXPECT_EQ(w_->fPicAll.Top(), -30);
    EXPECT_EQ(w_->Width(), c.panel_width);
  }
}

TEST_F(SetCountersTest, NoRowsRaisesAndKeepsThePreviousLayout) {
  Captions(kCaptions);
  const std::string before = Geometry(4);
  const float height = w_->fPicAll.Height();
  WriteSettings("CntRows=0\r\nMinWd=300\r\n");
  EXPECT_ANY_THROW(LST_LayoutCounters(*w_));
  EXPECT_EQ(Geometry(4), before);
  EXPECT_EQ(w_->fPicAll.Height(), height);
}

TEST_F(SetCountersTest, WindowIsShapedAsAnEllipseAroundThePanel) {
  Captions(kCaptions);
  const auto& region = w_->WindowRegion();
  ASSERT_TRUE(region.has_value());
  // The panel is 2430 x 945 twips; the window as wide, so its inside is
  // 2430 less two 4-pixel borders (2310, 154 pixels); the non-client height
  // (borders, caption and menu bar) is 48 pixels (720 twips), 0.9 of it 648
  // twips below the panel.
  EXPECT_EQ(region->left, -62);   // 154 x -0.4 = -61.6
  EXPECT_EQ(region->top, 4);      // 106 x 0.04 = 4.24
  EXPECT_EQ(region->right, 154);
  EXPECT_EQ(region->bottom, 106);  // (945 + 648) \ 15
  EXPECT_EQ(w_->Height(), 945 + 720 - 30 + 648);
  // Inside the ellipse takes presses; the far right corner lies outside it.
  EXPECT_TRUE(w_->RegionContains(600, 600));
  EXPECT_FALSE(w_->RegionContains(2400, 100));
}

TEST_F(SetCountersTest, ButtonsWrapOnANarrowPanelAndStayInOneRowOnAWideOne) {
  SETW_State().Showbu = true;
  // Narrow (CntRows 6, panel 2010 wide): each button wraps below the one
  // before, at the left edge of " List All ".
  WriteSettings("CntRows=6\r\nMinWd=300\r\n");
  Captions(kCaptions);
  ASSERT_TRUE(w_->fButt.Exists(2));
  const auto& b0 = w_->fButt(0);
  const auto& b1 = w_->fButt(1);
  const auto& b2 = w_->fButt(2);
  EXPECT_EQ(b0.Caption(), " List All ");
  EXPECT_EQ(b1.Caption(), " Grab IE Links ");
  EXPECT_EQ(b2.Caption(), " Menu ");
  EXPECT_EQ(b2.ToolTipText(),
            "Ctrl+Q will always show the menu. Use Ctrl+Q from any Internet Explorer window or any Velto screen.");
  EXPECT_EQ(b0.Top(), 1710);
  EXPECT_EQ(b1.Left(), 60);
  EXPECT_EQ(b1.Top(), b0.Top() + b0.Height() + 60);
  EXPECT_EQ(b2.Left(), 60);
  EXPECT_EQ(b2.Top(), b1.Top() + b1.Height() + 60);
  EXPECT_EQ(w_->fPicAll.Height(), b2.Top() + b2.Height() + 120);
  EXPECT_TRUE(b0.Visible() && b1.Visible() && b2.Visible());
  // Wide (a long set name): all three in one row, 60 apart.
  std::vector<std::string> wide = kCaptions;
  wide[4] = std::string(40, 'x');
  Captions(wide);
  EXPECT_EQ(b1.Left(), b0.Left() + b0.Width() + 60);
  EXPECT_EQ(b1.Top(), b0.Top());
  EXPECT_EQ(b2.Left(), b1.Left() + b1.Width() + 60);
  EXPECT_EQ(b2.Top(), b0.Top());
  // Off again: the buttons go, the panel is as high as its rows.
  SETW_State().Showbu = false;
  Captions(wide);
  EXPECT_FALSE(b0.Visible());
  EXPECT_FALSE(b1.Visible());
  EXPECT_EQ(w_->fPicAll.Height(), 255 * 6 + 180);
}

TEST_F(SetCountersTest, CounterWidensAtTenAndNarrowsOnlyWhenAskedTo) {
  WriteSettings("CntRows=3\r\nMinWd=0\r\nET=False\r\n");
  Captions({"0", "0", "0", "0", "0", "0"});
  Fill(kColGreen, 9);
  w_->pSetCnt(kColGreen);
  EXPECT_EQ(w_->fCnt(3).Caption(), "9");
  EXPECT_EQ(w_->fCnt(3).Width(), 120);
  // The tenth item, measured only when the caption grew: it did.
  Fill(kColGreen, 1);
  EXPECT_EQ(w_->fCnt(3).Caption(), "10");
  EXPECT_EQ(w_->fCnt(3).Width(), 210);
  EXPECT_EQ(w_->fCnt(4).Width(), 210);  // the column took the new width
  // Back to 9 with the growth-only check: the width stays; without it the
  // counter narrows again.
  std::int32_t at = 0;
  w_->pMoveListItem(1, kColGreen, -1, &at);
  bool changed = true;
  LST_SetCntCaption(*w_, kColGreen, false, changed, true);
  EXPECT_FALSE(changed);
  EXPECT_EQ(w_->fCnt(3).Caption(), "9");
  EXPECT_EQ(w_->fCnt(3).Width(), 210);
  LST_SetCntCaption(*w_, kColGreen, false, changed, false);
  EXPECT_TRUE(changed);
  // The column keeps the width its other counters got until all are
  // measured again.
  SET_Refresh(*w_);
  EXPECT_EQ(w_->fCnt(3).Width(), 120);
  EXPECT_EQ(w_->fCnt(5).Width(), 120);
}

TEST_F(SetCountersTest, SetCntRefreshesListCountersOnlyAndKeepsTheMark) {
  Fill(kColAmber, 2);
  Fill(kColGreen, 3);
  LST_MarkShowNextColour(*w_, kColGreen, false);
  w_->fCnt(3).SetCaption("0*");
  w_->fCnt(4).SetCaption("name");
  w_->pSetCnt(-1, 4, 77);
  EXPECT_EQ(w_->fCnt(3).Caption(), "0*");
  EXPECT_EQ(w_->fCnt(4).Caption(), "name");
  // As the page engine's view asks (the intake's colours); -1 names no list,
  // not Blue.
  w_->fCnt(0).SetCaption("x");
  SET_Ops().pSetCnt(*w_, 1, 3, 2, -1, -1);
  EXPECT_EQ(w_->fCnt(0).Caption(), "x");
  SET_Ops().pSetCnt(*w_, 1, 0, 3, 2, -1);
  EXPECT_EQ(w_->fCnt(0).Caption(), "0");
  EXPECT_EQ(w_->fCnt(2).Caption(), "2");
  EXPECT_EQ(w_->fCnt(3).Caption(), "3*");
  EXPECT_EQ(w_->fCnt(1).Caption(), "0");
}

TEST_F(SetCountersTest, MarksAreReadAscendingAndStoredWithTheSet) {
  EXPECT_EQ(LST_MarkedColours(*w_), "");
  LST_MarkShowNextColour(*w_, kColGreen, false);
  LST_MarkShowNextColour(*w_, kColAmber, true);
  LST_MarkShowNextColour(*w_, kColAmber, true);  // a second mark is not added
  EXPECT_EQ(w_->fCnt(2).Caption(), "0*");
  EXPECT_EQ(LST_MarkedColours(*w_), "2|3");
  EXPECT_NE(prefix_.ReadFile(sets_ini_).find("CDSSelInx=2|3"), std::string::npos);
  LST_MarkShowNextColour(*w_, kColPurple, false);
  EXPECT_EQ(LST_MarkedColours(*w_), "5");
  // The Yellow counter's text (the set's name, "** LOADING **") is no mark.
  for (std::int16_t i = 0; i < 6; ++i) w_->fCnt(i).SetCaption("1*");
  EXPECT_EQ(LST_MarkedColours(*w_), "0|1|2|3|5");
}

TEST_F(SetCountersTest, CaptionShowsPositionNameAndWhereSavedPagesGo) {
  L_EnsureDimS(SET_State().LoadedSetList);
  for (const char* s : {"1", "2", "3"}) L_PutS(SET_State().LoadedSetList, -1, s, 0, false);
  prefix_.WriteFile(sets_ini_, "[1]\r\nUserName4Set=Travel\r\n[3]\r\nUserName4Set=Recipes\r\n");
  platform::ProfileClearCache();
  struct Case {
    const char* et;
    const char* short_ind;
    const char* save_set;
    const char* counter;
  };
  const Case cases[] = {
      {"False", "False", "1", "1/3. F2 SavePage"},
      {"True", "False", "1", "Travel. F2 SavePage"},
      {"True", "True", "1", "Travel +"},
      {"True", "False", "3", "Travel. Save to: Recipes"},
      {"False", "False", "2", "1/3. Save to: 2/3"},
      {"True", "True", "3", "Travel"},
  };
  for (const Case& c : cases) {
    WriteSettings(std::string("CntRows=3\r\nMinWd=300\r\nET=") + c.et + "\r\nShort SaveToSet Ind=" + c.short_ind +
                  "\r\n");
    SETW_State().ShortSaveIndCache = -1;  // read once per run
    SET_State().SaveSetSecName = c.save_set;
    bool changed = false;
    SET_Caption(*w_, "1", changed);
    EXPECT_EQ(w_->fCnt(4).Caption(), c.counter) << c.et << c.short_ind << c.save_set;
    EXPECT_EQ(w_->Caption(), " Velto - 1/3");
    EXPECT_EQ(main_->Caption(), " Velto - 1/3");
  }
  // The short-form setting is read once per run.
  WriteSettings("CntRows=3\r\nMinWd=300\r\nET=True\r\nShort SaveToSet Ind=False\r\n");
  bool changed = false;
  SET_Caption(*w_, "1", changed);
  EXPECT_EQ(w_->fCnt(4).Caption(), "Travel");
  // The same caption again changes nothing.
  SET_Caption(*w_, "1", changed);
  EXPECT_FALSE(changed);
  // A name's "&" is a character of the name, not the label's access mark.
  INI_PutV("1", "UserName4Set", "Docs a|b & c", sets_ini_);
  SET_Caption(*w_, "1", changed);
  EXPECT_EQ(w_->fCnt(4).Caption(), "Docs a|b && c");
}

TEST_F(SetCountersTest, ColourTables) {
  const std::tuple<std::int16_t, const char*, const char*, const char*> rows[] = {
      {0, "Blue", "EIB", ""},  {1, "Red", "EIJ", ""},      {2, "Amber", "EIA", "EOA"}, {3, "Green", "EIG", "EOG"},
      {4, "Yellow", "EIY", ""}, {5, "Purple", "EIP", "EOP"}, {6, "", "", ""},           {-1, "", "", ""}};
  for (const auto& [c, name, list, next] : rows) {
    EXPECT_EQ(LST_ColourName(c, true), name);
    EXPECT_EQ(LST_ShowListCode(c), list);
    EXPECT_EQ(LST_ShowNextCode(c), next);
  }
  EXPECT_EQ(LST_ColourName(3, false), "green");
  EXPECT_EQ(LST_NxtInxToShow("p", 2, 40000), 0);
  EXPECT_EQ(w_->dNxtInxAtoShow, 40000);
  EXPECT_EQ(LST_NxtInxToShow("h", 2, 0), 40000);
  EXPECT_EQ(LST_NxtInxToShow("p", 4, 7), 0);
  EXPECT_EQ(LST_NxtInxToShow("x", 2, 7), 0);
  EXPECT_EQ(w_->dNxtInxAtoShow, 40000);
}

TEST_F(SetCountersTest, ErrorIndicatorTintsThePanelUntilRefreshedOutsideModals) {
  w_->SetCaption(" Velto - 1/1");
  main_->Show();
  auto dialog = platform::NewForm<FakeMainTmr>();
  dialog->SetCaption("Options");
  const std::string own_caption = main_->Caption();
  // An error logged: the panel is tinted.
  SET_ShowErrIndicator(nullptr, true);
  EXPECT_EQ(w_->fPicAll.BackColor(), kAlertPicColour);
  // A modal dialog opens: the scheduler window names it over the set.
  MSE_State().MSE_ModalOpen = kTrue;
  SET_ShowErrIndicator(dialog.get(), true);
  EXPECT_EQ(main_->Caption(), "Options - [ Velto - 1/1]");
  // The tint stays while a modal dialog is still open ...
  SET_ShowErrIndicator(nullptr, false);
  EXPECT_EQ(w_->fPicAll.BackColor(), kAlertPicColour);
  // ... and goes with the last one; the browser's status text is cleared.
  MSE_State().MSE_ModalOpen = kFalse;
  Calls();
  SET_ShowErrIndicator(nullptr, false);
  EXPECT_EQ(w_->fPicAll.BackColor(), kNormalPicColour);
  EXPECT_EQ(main_->Caption(), own_caption) << "the scheduler window's own caption comes back";
  EXPECT_EQ(Calls(), std::vector<std::string>{"IE_QueueStatusMsg(|True)"});
}

TEST_F(SetCountersTest, KeyTextNamesTheKeyBoundOnTheSetWindow) {
  WriteKeys("Reqd Key defns={}|{}|{}|{}|{}\r\nProcess Alt for Std keys=4\r\n"
            "KC119=[-ShwNxt|True];[ 0];[ 0]\r\nKC66=[EOG|True];[ 0];[ 2]\r\n");
  KEYS_BuildMap();
  EXPECT_EQ(SET_KeyTextForCode("-ShwNxt"), "[F8]");
  EXPECT_EQ(SET_KeyTextForCode("EOG"), "[Ctrl+B]");
  EXPECT_EQ(SET_KeyTextForCode("EOP"), "");
}

}  // namespace
}  // namespace velto::testing
