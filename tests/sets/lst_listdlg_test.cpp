// The list dialog of a colour list through the user: its buttons and columns
// per colour and options state, the keys, the start row, an action table
// (Show Page, Delete with and without a URL, duplicates, Refresh, Edit,
// Items Reqd, Open Sel, online pages, the options switch), HoldResults on
// every way out, the check box, a sorted grid, an empty and a large list,
// and the list menu items that open it.
#include "sets/lists/lst_listdlg.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/core/host_hooks.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/text/url.h"
#include "common/ui/doac.h"
#include "dialogs/grid.h"
#include "dialogs/msgbxform.h"
#include "pages/pg_show.h"
#include "pages/sets_settings.h"
#include "runtime/vb_error.h"
#include "sets/window/blockssetfrm.h"
#include "sets/lists/lst_itemsreqd.h"
#include "sets/window/set_caption.h"
#include "sets/window/set_menu_handlers.h"
#include "tests/dialogs/dialog_buttons.h"
#include "tests/sets/list_items_fixture.h"
#include "tests/support/shipped_param.h"
#include "testing/ie_access_fake.h"

namespace velto::testing {
namespace {

using platform::Form;

// What one display of the dialog showed.
struct Shown {
  std::vector<std::string> buttons;
  std::vector<std::string> headings;
  std::vector<std::string> titles;  // column "Link or Page Title" of every row
  // The row the dialog itself chose as its start. It stays 0 when a display has no list grid.
  std::int32_t row = 0;
  // The check state is kept as text so that an empty string can mean that the display had no check
  // box, as opposed to "0" for a cleared one.
  std::string check, options, message, caption;
  // The value of HoldResults while the dialog was up, which can't be read any more once the call
  // has returned.
  bool hold = false;
};

class LstListDlgTest : public ListItemsTest {
 protected:
  void SetUp() override {
    ListItemsTest::SetUp();
    // The fake is a member of the test, so TearDown has to take it out again before the test
    // object goes.
    web::IE_SetAccess(&fake_);
    PG_ShowState().reset();
    SET_State().HoardSetsIni = sets_;
    win_->dSetSecName = "S1";
    // The request file that the link sources point to. Its locationurl is where the online link
    // source leads, and its Pafn is the saved page that Show Link Source opens.
    prefix_.WriteFile("C:\\req\\r0.ini", "[Main]\r\nAbsURLs=1\r\nlocationurl=http://src.com/from.htm\r\n"
                                         "locationname=From Page\r\nPafn=C:\\Velto Data\\pages\\from.htm\r\n");
    platform::ProfileClearCache();
    for (int n = 1; n <= 8; ++n) prefix_.WriteFile("C:\\Velto Data\\pages\\" + std::to_string(n) + ".htm", "<p>x</p>");
    // These operations only leave their name and arguments in the call log, so a test can see
    // which one a button reached without running it.
    for (const char* name : {"LST_OpenSelected", "LST_ShowLinkSource", "UAU_ShowLastErr", "VCHK_CheckDue", "pSetCnt"}) {
      Record(name);
    }
    // Errors that the dialog code reports end up in errors_ as "procedure: number" and don't stop
    // the test, so tests that expect none print the first entry in their failure message.
    HostHooks().ErrorHandler = [this](std::int32_t err_no, HookForm, std::string& proc, std::string&) {
      errors_.push_back(proc + ": " + std::to_string(err_no));
    };
  }
  void TearDown() override {
    web::IE_SetAccess(nullptr);
    PG_ShowState().reset();
    ListItemsTest::TearDown();
  }
  // Queues one display: it is recorded, rows first..last are selected (0:
  // as shown), `act` runs, then `press` is clicked (a caption) or typed
  // (text starting with "{" or "~").
  void Press(const std::string& press, std::int32_t first = 0, std::int32_t last = 0,
             std::function<void(Msgbxform&)> act = {}) {
    // The parameters are captured by value because the lambda runs when the dialog is shown, long
    // after Press has returned.
    user_.AnswerWith([=, this](Form& f) {
      Msgbxform& d = Dlg(f);
      Shown s;
      s.hold = SETW_State().HoldResults;
      s.message = d.fMsg.Caption();
      s.caption = d.Caption();
      // All label captions are joined into one string, so tests look for a status text with find
      // and not with an exact comparison.
      for (std::int32_t i : d.fValiLabel.Indexes()) s.options += d.fValiLabel(i).Caption();
      for (std::int32_t i : d.fButton.Indexes()) {
        if (i > 0 && d.fButton(i).Visible()) s.buttons.push_back(d.fButton(i).Caption());
      }
      if (d.fCheck.Exists(0)) s.check = std::to_string(d.fCheck(d.fCheck.Indexes().back()).Value());
      // The last grid is the one read. A grid with six columns or fewer is skipped, which leaves
      // headings and titles empty and also means that first and last have no effect.
      if (d.fGrid.Exists(0) && d.fGrid(d.fGrid.Indexes().back()).Cols() > 6) {
        platform::FlexGrid& g = d.fGrid(d.fGrid.Indexes().back());
        for (std::int32_t c = 1; c < g.Cols(); ++c) s.headings.push_back(g.TextMatrix(0, c));
        // Headings are collected from column 1, so eight of them mean a grid of nine columns. In
        // that layout the title is in column 3, in the others in column 2.
        const std::int32_t title = static_cast<std::int32_t>(s.headings.size()) == 8 ? 3 : 2;
        for (std::int32_t r = 1; r < g.Rows(); ++r) s.titles.push_back(g.TextMatrix(r, title));
        // Read before the selection below changes it, so a test sees the start row and not its own
        // choice.
        s.row = g.Row();
        if (first > 0) {
          g.SetRow(first);
          g.SetRowSel(last > 0 ? last : first);
        }
      }
      // Stored before act and the press, so the display is on record even when the press leads to
      // an error.
      shown_.push_back(s);
      // Runs after the rows were selected, so act may replace the selection, for instance after
      // sorting the grid.
      if (act) act(d);
      if (press.rfind("{", 0) == 0 || press == "~") {
        user_.Keys(press);
      } else {
        user_.Click(Button(f, press));
      }
    });
  }
  // Runs the dialog to its end. Every display it will show, including those of dialogs opened from
  // it, must have been queued beforehand, in the order in which they appear.
  void Open(std::int16_t colour, std::int32_t next = 1, bool flag = true) {
    *win_->NxtInxOf(colour) = next;
    LST_ListDlg(*win_, *win_->NxtInxOf(colour), *win_->ColourList(colour), win_->SetLinkArr(), win_->SetLinkSrcArr(),
                colour, flag);
  }
  void ShowOptions(bool on) { INI_PutV("Main", "Intnl - shwopts", on, settings_); }
  // Items 1..n of `colour` (each with an error mark of its own page).
  void Fill(std::int16_t colour, int n) {
    while (L_UbndS(*win_->ColourList(kColGreen), 0) > 0) win_->pMoveListItem(1, kColGreen, -1);
    // Only Green was emptied above. Items for another colour are added to what that list already
    // holds, which is why the tests that fill other colours empty them again after each case.
    for (int k = 1; k <= n; ++k) win_->pPutArr_Inx(-3, -1, Item(k, P(k) + "::ERR::"), 0, colour);
  }
  std::vector<std::string> Heads(const std::vector<std::string>& buttons) {
    return std::vector<std::string>(buttons.begin(), buttons.begin() + std::min<std::size_t>(buttons.size(), 4));
  }
  std::vector<Shown> shown_;
  std::vector<std::string> errors_;
  web::FakeIeAccess fake_;
  const std::string sets_ = "C:\\Velto Data\\param\\HoardSets.ini";
};

// In display order, as the comparison of captions is exact. They follow the five buttons that
// Green, Amber and Purple have anyway.
const std::vector<std::string> kOptionButtons = {
    "&Refresh Page (Send To Blue)",        "Go To Online &Version of Page", "Go To Online Version of Li&nk Source",
    "D&elete Page from List",              "&List Items Reqd / Problems",   "Delete All Duplicate Pa&ges",
    "Edit Selected Lin&ks/Pages"};

TEST_F(LstListDlgTest, ButtonsAndColumnsPerColourAndOptionsState) {
  const struct {
    std::int16_t colour;
    bool options, debug;
    // Left empty for the full set, which is put together in the loop: 5 fixed and 7 option buttons
    // make 12 for Amber, and the 2 debug buttons make 14 for Purple. Blue with options has 9, as
    // it also lacks Show Page.
    std::vector<std::string> buttons;
    std::string first_heading, last_heading;
  } cases[] = {
      {kColGreen, false, false,
       {"&OK", "Show &Page", "Show Link &Source", "Open Sel in &FireFox Tabs", "> Op&tions"},
       "Site - Link Source", "Problem Items [Images, Frames etc. with Problem]"},
      {kColBlue, false, false, {"&OK", "Show Link &Source", "Open Sel in &FireFox Tabs", "> Op&tions"},
       "Site - Link Source", "Comments"},
      {kColRed, false, false, {"&OK", "Show Link &Source", "Open Sel in &FireFox Tabs", "> Op&tions"}, "Problem",
       "Problem Items [Images, Frames etc. with Problem]"},
      {kColAmber, true, false, {}, "Site - Link Source", "Items Reqd"},
      {kColPurple, true, true, {}, "Site - Link Source", "Problem Items [Images, Frames etc. with Problem]"},
      // Blue items have no marks: no items-required button, no refresh.
      {kColBlue, true, false,
       {"&OK", "Show Link &Source", "Open Sel in &FireFox Tabs", "< Op&tions", "Go To Online &Version of Page",
        "Go To Online Version of Li&nk Source", "D&elete Page from List", "Delete All Duplicate Pa&ges",
        "Edit Selected Lin&ks/Pages"},
       "Site - Link Source", "Comments"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.colour) + (c.options ? " options" : "") + (c.debug ? " debug" : ""));
    ShowOptions(c.options);
    debug_ = c.debug;
    Fill(c.colour, 2);
    // Cleared per case, so that a size of 1 proves that this one call showed the dialog exactly
    // once.
    shown_.clear();
    Press("&OK");
    Open(c.colour);
    ASSERT_EQ(shown_.size(), 1u) << (errors_.empty() ? "" : errors_[0]);
    std::vector<std::string> want = c.buttons;
    if (want.empty()) {
      want = {"&OK", "Show &Page", "Show Link &Source", "Open Sel in &FireFox Tabs", "< Op&tions"};
      want.insert(want.end(), kOptionButtons.begin(), kOptionButtons.end());
      if (c.debug) want.insert(want.end(), {"debug - dS&how File", "debug - S&ave selected to dir"});
    }
    EXPECT_EQ(shown_[0].buttons, want);
    EXPECT_EQ(shown_[0].headings.front(), c.first_heading);
    EXPECT_EQ(shown_[0].headings.back(), c.last_heading);
    const std::string name = LST_ColourName(c.colour, false);
    EXPECT_EQ(shown_[0].message, "Links currently in " + name + " list are:");
    EXPECT_NE(shown_[0].caption.find("Info for " + name + " list"), std::string::npos) << shown_[0].caption;
    ASSERT_EQ(shown_[0].titles.size(), 2u);
    // The text comes from the link source, not from the page, so both rows of a filled list show
    // the same title.
    EXPECT_EQ(shown_[0].titles[0], "Link & Text");
    while (L_UbndS(*win_->ColourList(c.colour), 0) > 0) win_->pMoveListItem(1, c.colour, -1);
  }
}

TEST_F(LstListDlgTest, KeysAndTheDefaultButton) {
  const struct {
    std::int16_t colour;
    const char* keys;
    // Compared as a prefix of the recorded call, because the log also holds the arguments.
    const char* call;  // the operation run, "" none
    bool shown;        // the page shown in the browser
  } cases[] = {
      {kColGreen, "{ESC}", "", false},
      {kColGreen, "~", "", true},  // Enter is Show Page
      {kColBlue, "~", "LST_ShowLinkSource", false},  // no Show Page: Enter is Show Link Source
      {kColBlue, "{ESC}", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.colour) + " " + c.keys);
    Fill(c.colour, 3);
    fake_.calls.clear();
    // Fetching the log also empties it, so what filling the list recorded can't be taken for the
    // effect of the key.
    Calls();
    Press(c.keys);
    Open(c.colour);
    bool navigated = false;
    for (const std::string& call : fake_.calls) navigated = navigated || call.rfind("Navigate ", 0) == 0;
    EXPECT_EQ(navigated, c.shown);
    bool ran = false;
    // The test for an empty name is needed because an empty prefix matches every string, and any
    // recorded call would then count as the operation.
    for (const std::string& call : Calls()) ran = ran || (*c.call != 0 && call.rfind(c.call, 0) == 0);
    EXPECT_EQ(ran, *c.call != 0);
    // A leftover answer would mean that the dialog never came up and the key was not pressed at
    // all.
    EXPECT_EQ(user_.PendingAnswers(), 0u);
    while (L_UbndS(*win_->ColourList(c.colour), 0) > 0) win_->pMoveListItem(1, c.colour, -1);
  }
}

TEST_F(LstListDlgTest, StartRowFollowsTheNextIndex) {
  const struct {
    std::int32_t next, items, row;
  } cases[] = {{1, 8, 1}, {0, 8, 1}, {5, 8, 4}, {10, 6, 6}};
  // The start row is the item before the next index, kept within the list: 5 gives 4, 1 and 0 both
  // give 1, and 10 in a list of 6 gives 6.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.next);
    Fill(kColGreen, c.items);
    shown_.clear();
    Press("&OK");
    Open(kColGreen, c.next);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].row, c.row);
  }
}

TEST_F(LstListDlgTest, ShowPageOfGreenStoresTheIndexOnceFinal) {
  Calls();
  // Row 3 is chosen although the next index is 1, so the index stored afterwards can only come
  // from the row shown.
  Press("Show &Page", 3);
  Open(kColGreen, 1);
  // Item 3 moved to Purple; the Green index points at the item now third.
  EXPECT_EQ(ListOf(kColPurple).size(), 1u);
  EXPECT_EQ(ListOf(kColPurple)[0].substr(0, 2), "#3");
  // The index doesn't advance to 4: with item 3 gone the former item 4 is third, and 4 would skip
  // it.
  EXPECT_EQ(win_->dNxtInxGtoShow, 3);
  // The indexes of the colours share one entry of the set's section. Green's is the third part and
  // Amber's, checked further down, the second.
  EXPECT_EQ(CHUNK_Get(3, INI_GetV("S1", "DisplayInx", sets_, INI_MissingMode::kEmpty)), "3");
  const auto calls = Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "VCHK_CheckDue"), calls.end());
  // An Amber page stays; its index is the row after it.
  Fill(kColAmber, 4);
  Press("Show &Page", 2);
  Open(kColAmber, 1);
  // Nothing leaves the Amber list, so here the index does move on, from row 2 to 3.
  EXPECT_EQ(win_->dNxtInxAtoShow, 3);
  EXPECT_EQ(CHUNK_Get(2, INI_GetV("S1", "DisplayInx", sets_, INI_MissingMode::kEmpty)), "3");
}

TEST_F(LstListDlgTest, ActionsReadAgainShowAgainOrEnd) {
  const std::string screens = "C:\\Velto Data\\param\\screens.ini";
  prefix_.WriteFile(screens, ShippedParam("screens.ini"));
  // The hook refers to the local path, so it is only usable while this test runs.
  SET_Hooks().ScreensIni = [&] { return screens; };
  ShowOptions(true);


  // Delete rows 2-4: read again, the count on the next display.
  shown_.clear();
  // One Open serves both displays: the deletion brings the dialog up again, and the second answer
  // closes it.
  Press("D&elete Page from List", 2, 4);
  Press("&OK");
  Open(kColGreen);
  ASSERT_EQ(shown_.size(), 2u) << (errors_.empty() ? "" : errors_[0]);
  EXPECT_EQ(shown_[1].titles.size(), 5u);
  EXPECT_NE(shown_[1].options.find("3 items deleted from this list."), std::string::npos) << shown_[1].options;
  std::vector<std::string> left;
  for (const auto& item : ListOf(kColGreen)) left.push_back(item.substr(0, 2));
  EXPECT_EQ(left, (std::vector<std::string>{"#1", "#5", "#6", "#7", "#8"}));

  // Duplicates: none found shows again without reading the list (a link
  // text changed meanwhile is not seen); one found reads it again.
  FillWindow();
  // Set again after FillWindow, with the same section name that SetUp gave the window.
  win_->dSetSecName = "S1";
  shown_.clear();
  // The link text is changed while the first display is up. The second display still has the old
  // text, which shows that the rows were not read again.
  Press("Delete All Duplicate Pa&ges", 0, 0,
        [&](Msgbxform&) { win_->SetLinkSrcArr()(0) = "C:\\req\\r0.ini|Changed"; });
  // A second entry for item 1 makes nine rows. Removing it leaves eight, and since the list is now
  // read again, the text changed earlier appears.
  Press("Delete All Duplicate Pa&ges", 0, 0,
        [&](Msgbxform&) { win_->pPutArr_Inx(-3, -1, Item(1, ""), 0, kColGreen); });
  Press("&OK");
  Open(kColGreen);
  ASSERT_EQ(shown_.size(), 3u);
  EXPECT_EQ(shown_[1].titles.size(), 8u);
  EXPECT_EQ(shown_[1].titles[0], "Link & Text");
  EXPECT_NE(shown_[1].options.find("0 items deleted from this list."), std::string::npos) << shown_[1].options;
  EXPECT_EQ(shown_[2].titles.size(), 8u);
  EXPECT_EQ(shown_[2].titles[0], "Changed");
  EXPECT_NE(shown_[2].options.find("1 items deleted from this list."), std::string::npos);

  // Refresh: the checked items move to the colour the check gives.
  FillWindow();
  answers_["1"] = {false, "", -1, true};
  answers_["2"] = {false, "", -1, true};
  shown_.clear();
  Press("&Refresh Page (Send To Blue)", 1, 2);
  Press("&OK");
  Open(kColGreen);
  // The lower row is checked first. An item that leaves the list then doesn't shift the position
  // of those still to be done.
  EXPECT_EQ(checked_, (std::vector<std::string>{"2", "1"}));
  // The sum accepts either colour. What matters here is that both items left Green, which goes
  // from 8 rows to 6.
  EXPECT_EQ(ListOf(kColBlue).size() + ListOf(kColAmber).size(), 2u);
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_EQ(shown_[1].titles.size(), 6u);

  // Edit: the Edit Link dialog, then the list read again with the new text.
  FillWindow();
  shown_.clear();
  Press("Edit Selected Lin&ks/Pages", 2);
  // Answered directly and not with Press, so the Edit Link dialog leaves no entry in shown_ and
  // the count below covers the list dialog alone.
  user_.AnswerWith([&](Form& f) {
    Msgbxform& d = Dlg(f);
    const std::vector<std::int32_t> boxes = d.fTextBox.Indexes();
    // The link text is the last box but one, so at least two text boxes must exist for this index
    // to be valid.
    d.fTextBox(boxes[boxes.size() - 2]).SetText("Edited");
    user_.Click(Button(f, "&OK"));
  });
  Press("&OK");
  Open(kColGreen);
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_EQ(shown_[1].titles[1], "Edited");

  // Items Reqd: the items-required dialog gets the selected rows; its OK
  // reads the list again, its Cancel ends. Row 9 waits for page 2.
  FillWindow();
  // Added at the end as row 9, it is the only item with a pending component. Rows 2 and 3 have
  // nothing to report.
  win_->pPutArr_Inx(-3, -1, Item(1, "-" + P(2)), 0, kColGreen);
  shown_.clear();
  // Four answers for two dialogs in turn: list, items required, list, items required. Entries 1
  // and 3 of shown_ are therefore the inner dialog, which Press can record because it is the same
  // kind of form.
  Press("&List Items Reqd / Problems", 2, 3);
  Press("&OK");
  Press("&List Items Reqd / Problems", 9);
  Press("&Cancel");
  Open(kColGreen, 1, false);
  ASSERT_EQ(shown_.size(), 4u);
  EXPECT_EQ(shown_[1].message, kReqdNoRows);
  EXPECT_EQ(shown_[3].message, "Items Required for 1 link(s) selected from green list are:");
  EXPECT_EQ(user_.PendingAnswers(), 0u);

  // Open Sel: the selected rows go to the other browser; the queued status
  // text of the scheduler is dropped.
  std::int32_t used = 0;
  DOAC_Queue(*main_, "4", DOAC_Flags(false, false, false), used, -1);
  // Makes sure that a text was really waiting, as the check after the dialog would otherwise pass
  // without anything having been dropped.
  ASSERT_NE(main_->Queued(), "");
  Calls();
  Press("Open Sel in &FireFox Tabs", 2, 4);
  // A single queued answer is enough, because this button ends the dialog. The same goes for the
  // two online buttons below, which each need their own Open.
  Open(kColGreen);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"LST_OpenSelected(FireFox|3|2|3|4)"}));
  EXPECT_EQ(main_->Queued().find("4"), std::string::npos) << main_->Queued();

  // Online page and online link source.
  fake_.calls.clear();
  Press("Go To Online &Version of Page", 1);
  Open(kColGreen);
  Press("Go To Online Version of Li&nk Source", 1);
  Open(kColGreen);
  std::vector<std::string> navigated;
  for (const std::string& call : fake_.calls) {
    // Nine characters are cut off, the word Navigate and its space, which leaves the address.
    if (call.rfind("Navigate ", 0) == 0) navigated.push_back(call.substr(9));
  }
  // The first address is the one of the page in row 1, the second the locationurl of the request
  // file written in SetUp.
  EXPECT_EQ(navigated, (std::vector<std::string>{"http://a.com/1", "http://src.com/from.htm"}));
  EXPECT_TRUE(errors_.empty()) << errors_.front();
}

TEST_F(LstListDlgTest, AnItemWithoutUrlIsNotDeleted) {
  ShowOptions(true);
  bool added = false;
  // A page registered under an empty address, which gives an item that has a page and a link but
  // no URL.
  const std::int32_t page = UAU_AppendKey("gPAFN_DirPages", "", added);
  const std::int32_t link = win_->pPutArr_Inx(-1, -1, std::to_string(page) + "|0", 0, 0);
  // Position 1 overwrites the first item, so the list keeps its eight entries and the final count
  // shows that nothing was deleted.
  win_->pPutArr_Inx(-3, 1, std::to_string(page) + "|" + std::to_string(link) + "|0;1", 0, kColGreen);
  shown_.clear();
  // Both buttons are offered because other items of the list do have a URL. Pressed on this row,
  // each one only brings the dialog back with a text.
  Press("D&elete Page from List", 1);
  Press("Go To Online &Version of Page", 1);
  Press("&OK");
  Open(kColGreen);
  ASSERT_EQ(shown_.size(), 3u);
  EXPECT_NE(shown_[1].options.find(std::string(kListDlgSavedItemText)), std::string::npos);
  EXPECT_NE(shown_[2].options.find(std::string(kListDlgSavedItemText)), std::string::npos);
  EXPECT_EQ(ListOf(kColGreen).size(), 8u);
  // A list whose only item has no URL offers neither button.
  Fill(kColGreen, 0);
  // Now no item has a URL, and the two buttons are missing from the start.
  win_->pPutArr_Inx(-3, -1, std::to_string(page) + "|" + std::to_string(link) + "|0;1", 0, kColGreen);
  shown_.clear();
  Press("&OK");
  Open(kColGreen);
  for (const std::string& b : shown_[0].buttons) {
    EXPECT_NE(b, "D&elete Page from List");
    EXPECT_NE(b, "Go To Online &Version of Page");
  }
}

TEST_F(LstListDlgTest, HoldResultsIsClearedOnEveryWayOut) {
  const struct {
    const char* name;
    int items;
    const char* press;
    bool fails;
  } cases[] = {
      {"OK", 3, "&OK", false},
      {"Esc", 3, "{ESC}", false},
      {"Show Link Source", 3, "Show Link &Source", false},
      {"empty list", 0, "&OK", false},
      {"failure", 3, "Show Link &Source", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fill(kColGreen, c.items);
    errors_.clear();
    shown_.clear();
    if (c.fails) {
      SetStandIn("LST_ShowLinkSource", [](BlocksSetfrm*, const std::string&) { runtime::Raise(5, "broken"); });
    }
    Press(c.press);
    Open(kColGreen);
    ASSERT_EQ(shown_.size(), 1u) << (errors_.empty() ? "" : errors_[0]);
    // Both halves matter: the flag must be set while the dialog is open, also for an empty list,
    // and be clear once the call is over, even after an error.
    EXPECT_TRUE(shown_[0].hold);
    EXPECT_FALSE(SETW_State().HoldResults);
    // The error raised in the operation is reported under the name of the dialog procedure, and
    // Open returns normally.
    EXPECT_EQ(errors_, c.fails ? std::vector<std::string>{"LST_ListDlg: 5"} : std::vector<std::string>{});
    if (c.items == 0) {
      EXPECT_EQ(shown_[0].message.rfind("At present there are no entries in the green list.", 0), 0u);
    }
  }
}

TEST_F(LstListDlgTest, CheckBoxStartsClearedAndFollowsTheUser) {
  // The stored setting is on, so a box that shows 0 can't have taken its start value from it.
  INI_PutV("Main", "newIEwin", true, settings_);
  Calls();
  shown_.clear();
  Press("Show Link &Source", 2, 2, [&](Msgbxform& d) { user_.Click(d.fCheck(d.fCheck.Indexes().back())); });
  Open(kColGreen);
  EXPECT_EQ(shown_[0].check, "0");
  EXPECT_TRUE(INI_GetBoolOr("Main", "newIEwin", settings_, false));
  const auto calls = Calls();
  ASSERT_EQ(calls.size(), 1u);
  // The leading 1 is the ticked box. Then comes the chosen item, whose text begins with its page
  // number.
  EXPECT_EQ(calls[0].rfind("LST_ShowLinkSource(1|" + P(2) + "|", 0), 0u) << calls[0];
  Press("&OK");
  Open(kColGreen);
  EXPECT_EQ(shown_[1].check, "0");
}

TEST_F(LstListDlgTest, ASortedGridActsOnTheItemsChosen) {
  ShowOptions(true);
  // Eight items whose link texts sort in reverse: T8 for item 1 ... T1 for item 8.
  Fill(kColGreen, 0);
  for (int n = 1; n <= 8; ++n) {
    // Item 1 gets T8 and item 8 gets T1, so sorting upwards exactly reverses the rows.
    const std::int32_t src = win_->pPutArr_Inx(-2, -1, "C:\\req\\r0.ini|T" + std::to_string(9 - n), 0, 0);
    const std::int32_t link = win_->pPutArr_Inx(-1, -1, P(n) + "|" + std::to_string(src), 0, 0);
    win_->pPutArr_Inx(-3, -1, P(n) + "|" + std::to_string(link) + "|0;1", 0, kColGreen);
  }
  shown_.clear();
  // No rows are passed to Press, since a selection made before the sort would refer to the old
  // order.
  Press("D&elete Page from List", 0, 0, [&](Msgbxform& d) {
    platform::FlexGrid& g = d.fGrid(d.fGrid.Indexes().back());
    g.SetCol(2);
    g.SetColSel(2);
    // A failed ASSERT here leaves only the lambda, not the test; the button would still be
    // pressed.
    ASSERT_TRUE(GRID_SortBySel(&d, g, true));
    ASSERT_EQ(g.TextMatrix(1, 2), "T1");
    g.SetRow(1);
    g.SetRowSel(2);
  });
  Press("&OK");
  Open(kColGreen);
  std::vector<std::string> left;
  for (const auto& item : ListOf(kColGreen)) left.push_back(item.substr(0, 2));
  // Grid rows 1 and 2 hold T1 and T2, which are items 8 and 7. Had the row numbers been used as
  // list positions, items 1 and 2 would be gone.
  EXPECT_EQ(left, (std::vector<std::string>{"#1", "#2", "#3", "#4", "#5", "#6"}));
}

TEST_F(LstListDlgTest, ALargeListOpensAtItsNextItem) {
  const int n = 3000;
  // The list already has eight items, so counting from 9 brings it to 3000. The pages repeat in a
  // cycle of eight.
  for (int k = 9; k <= n; ++k) win_->pPutArr_Inx(-3, -1, Item(1 + k % 8, ""), 0, kColGreen);
  shown_.clear();
  Press("&OK");
  Open(kColGreen, 2500);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].titles.size(), static_cast<std::size_t>(n));
  EXPECT_EQ(shown_[0].row, 2499);
}

TEST_F(LstListDlgTest, TheListMenuItemsOpenTheirList) {
  // Takes out the recorders from SetUp, as the end of this test needs the real link source
  // operation.
  ResetStandIns();
  const struct {
    const char* name;
    MnuHandler handler;
    std::int16_t colour;
  } cases[] = {{"EIB", fMnu_EIB_Click, kColBlue},
               {"EIJ", fMnu_EIJ_Click, kColRed},
               {"EIA", fMnu_EIA_Click, kColAmber},
               {"EIG", fMnu_EIG_Click, kColGreen},
               {"EIP", fMnu_EIP_Click, kColPurple}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fill(c.colour, 2);
    shown_.clear();
    Press("&OK");
    c.handler(*win_, -1);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].message, "Links currently in " + LST_ColourName(c.colour, false) + " list are:");
    while (L_UbndS(*win_->ColourList(c.colour), 0) > 0) win_->pMoveListItem(1, c.colour, -1);
  }
  // The counter's list press sets the index first.
  Fill(kColGreen, 6);
  shown_.clear();
  Press("&OK");
  win_->pShowList(kColGreen, 5);
  ASSERT_EQ(shown_.size(), 1u);
  // The index 5 passed to pShowList leads to row 4, by the same rule as when the dialog is opened
  // directly.
  EXPECT_EQ(shown_[0].row, 4);
  // The link source is the request file's saved page, in the window asked for.
  fake_.calls.clear();
  // The first argument asks for the page without a new window, and the second is the whole text of
  // item 1, from which the request file is found.
  SET_Ops().LST_ShowLinkSource(false, win_->ColourList(kColGreen)->operator()(1));
  bool navigated = false;
  for (const std::string& call : fake_.calls) {
    navigated = navigated || call == "Navigate " + H_PathToFileURL("C:\\Velto Data\\pages\\from.htm");
  }
  EXPECT_TRUE(navigated);
}

}  // namespace
}  // namespace velto::testing
