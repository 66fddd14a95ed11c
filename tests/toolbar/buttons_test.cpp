/*
 * Exercises the toolbar's button table, the icon loading that fills in image numbers, the band
 * window and the sizes the band reports. The table and icon tests read the shared state behind
 * TB_Buttons(). The band test sends window messages to the band's command window and reads the
 * effects back from a recording browser and the list of started programs, which grows through the
 * test, so its steps depend on their order.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/ini/ini.h"
#include "tests/toolbar/toolbar_fixture.h"
#include "toolbar/band.h"
#include "toolbar/buttons.h"

namespace velto::testing {
namespace {

// The length is given because the bytes hold zeros: built from the bare literal, the string would
// end at the first one and be empty. Six header bytes and the four of "rest" make 10.
const std::string kIco("\0\0\1\0\1\0rest", 10);

using ButtonsTest = ToolbarFixture;

TEST_F(ButtonsTest, TableOfSixButtons) {
  struct Row {
    const char* caption;
    std::int16_t style, id;
    std::int32_t kind;
    const char* bound;
  };
  const Row rows[] = {
      {"Velto", 0x10, 1, 2, "fButtAc"}, {"Grab", 0x98, 2, 1, "fMnu_G"},    {"Save", 0x98, 3, 1, "fMnu_S"},
      {"List", 0x98, 4, 1, "fMnu_L"},   {"GoTo", 0x98, 5, 1, "fMnu_T"},    {"FireFox", 0x98, 6, 1, "fMnu_F"},
  };
  const auto& b = TB_Buttons().buttons;
  ASSERT_EQ(b.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(b[i].Caption, rows[i].caption);
    EXPECT_EQ(b[i].Style, rows[i].style);
    EXPECT_EQ(b[i].CommandId, rows[i].id);
    EXPECT_EQ(b[i].Kind, rows[i].kind);
    EXPECT_EQ(b[i].BoundControl, rows[i].bound);
    // The caption doubles as the icon's file name, so the second row expects Grab.ico in the
    // ieicons folder.
    EXPECT_EQ(b[i].IconFile, "C:\\Velto Data\\param\\ieicons\\" + std::string(rows[i].caption) + ".ico");
  }
  // The result is an index from zero: command 4 is List, at index 3. An unknown command gives 0
  // too, the same as the first button, so a caller cannot tell the two apart.
  EXPECT_EQ(FindButtonByCommand(4), 3);
  EXPECT_EQ(FindButtonByCommand(42), 0);
}

TEST_F(ButtonsTest, MissingIconsGetImage99AndLeaveNoGap) {
  INI_PutV("Main", "IEIcons", "dark", MainIni());
  SetupToolbarButtons();
  prefix_.WriteFile("C:\\Velto Data\\param\\ieicons\\dark\\Grab.ico", kIco);
  prefix_.WriteFile("C:\\Velto Data\\param\\ieicons\\dark\\List.ico", kIco);
  prefix_.WriteFile("C:\\Velto Data\\param\\ieicons\\dark\\Save.ico", "not an icon");
  MkToolBar_LdIconImgs();
  // Only Grab and List have a usable icon, and they take 0 and 1 in button order. Save's file
  // exists but is no icon, so it gets 99 like the missing ones and uses up no number.
  const std::int32_t expected[] = {99, 0, 99, 1, 99, 99};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(TB_Buttons().buttons[i].ImageIndex, expected[i]) << i;
  EXPECT_EQ(TB_Buttons().image_list.size(), 2u);
}

TEST_F(ButtonsTest, BandTurnsButtonNotificationsIntoMenusAndTheVeltoStart) {
  RecordingBrowser browser;
  CToolBar band;
  band.SetSite(&browser);
  const platform::Hwnd cmd = band.command_window();
  ASSERT_NE(cmd, 0);

  // The List button's drop-down shows the List menu.
  NmToolbar nm{cmd, 0, kTbnDropDown, 4};
  platform::SendMessage(cmd, WM_NOTIFY, 0, reinterpret_cast<platform::LParam>(&nm));
  EXPECT_EQ(browser.shown_menu, "List");
  EXPECT_TRUE(StartedPrograms().empty());

  // The Velto button (begin-drag too) starts Velto without a code.
  nm = {cmd, 0, kTbnBeginDrag, 1};
  platform::SendMessage(cmd, WM_NOTIFY, 0, reinterpret_cast<platform::LParam>(&nm));
  ASSERT_EQ(StartedPrograms().size(), 1u);
  EXPECT_EQ(StartedPrograms()[0].args, std::vector<std::string>({"/FromIEContext/"}));
  EXPECT_EQ(browser.status, "Sent. Request: Start Velto");
  EXPECT_EQ(band.form()->SignalCaption(), "");

  // A chosen item arrives as WM_COMMAND and passes the band to the form; a
  // button's own identifier raises no item.
  platform::SendMessage(cmd, WM_COMMAND, static_cast<platform::WParam>(kFirstItemCommandId + TB_ItemIndex("fMnu_LB")));
  platform::SendMessage(cmd, WM_COMMAND, 3);
  // The two commands together add one start, taking the count from 1 to 2: the item's command
  // starts Velto, while 3, the Save button's own identifier, adds nothing.
  ASSERT_EQ(StartedPrograms().size(), 2u);
  EXPECT_EQ(StartedPrograms()[1].args, std::vector<std::string>({"/FromIEContext/EIB"}));

  // A signal naming another button only clears the label.
  band.form()->SetSignalCaption("2|1");
  EXPECT_EQ(StartedPrograms().size(), 2u);
  EXPECT_EQ(band.form()->SignalCaption(), "");

  // Without a site the subclassing is gone and nothing is left.
  band.SetSite(nullptr);
  EXPECT_EQ(band.command_window(), 0);
  // The handle was copied at the start, so the window itself can still be checked after the band
  // has forgotten it.
  EXPECT_FALSE(platform::IsWindow(cmd));
  band.SetSite(nullptr);
}

TEST(BandInfo, FillsOnlyWhatTheMaskAsks) {
  DeskBandInfo info;
  info.dwMask = kDbimMinSize;
  // A marker: the mask asks for the minimum size alone, so the 5 must survive the call.
  info.ptActual[0] = 5;
  CToolBar::GetBandInfo(info);
  EXPECT_EQ(info.ptMinSize[0], 600);
  EXPECT_EQ(info.ptMinSize[1], 24);
  EXPECT_EQ(info.ptActual[0], 5);
  info = {};
  info.dwMask = 0x7F;
  // These three are filled beforehand to show which the call writes: with the low seven mask bits
  // set, the mode flags go from 3 to 0, while title and background colour stay as they were.
  info.wszTitle = "kept";
  info.crBkgnd = 9;
  info.dwModeFlags = 3;
  CToolBar::GetBandInfo(info);
  EXPECT_EQ(info.ptMaxSize[0], -1);
  EXPECT_EQ(info.ptIntegral[1], 1);
  EXPECT_EQ(info.ptActual[0], 200);
  EXPECT_EQ(info.dwModeFlags, 0u);
  EXPECT_EQ(info.wszTitle, "kept");
  EXPECT_EQ(info.crBkgnd, 9u);
}

}  // namespace
}  // namespace velto::testing
