// The items-required dialog through the user: its rows for notes, pending and
// failed components, the no-rows message, Cancel, Show Link Source, and
// Refresh of a component row or a main-page row.
#include "sets/lists/lst_itemsreqd.h"

#include <gtest/gtest.h>

#include "dialogs/msgbxform.h"
#include "common/text/url.h"
#include "pages/req_summary.h"
#include "pages/uau_extra.h"
#include "runtime/vb_error.h"
#include "tests/sets/list_items_fixture.h"
#include "tests/dialogs/dialog_buttons.h"

namespace velto::testing {
namespace {

using platform::Form;

class LstItemsReqdTest : public ListItemsTest {
 protected:
  // Shows the dialog for `sel` of Green; the user reads the grid (cells 1,
  // 2 and 5 of every row), selects rows first..last and presses `button`.
  bool Run(const std::string& sel, const std::string& button, std::int32_t first = 1, std::int32_t last = 1) {
    rows_.clear();
    user_.AnswerWith([&](Form& f) {
      message_ = Dlg(f).fMsg.Caption();
      if (Dlg(f).fGrid.Exists(0) && Dlg(f).fGrid(0).Rows() > std::max(first, last) &&
          Dlg(f).fGrid(0).Cols() > 5) {
        platform::FlexGrid& g = Dlg(f).fGrid(0);
        for (std::int32_t r = 1; r < g.Rows(); ++r) {
          rows_.push_back(g.TextMatrix(r, 1) + "|" + g.TextMatrix(r, 2).substr(0, 11) + "|" + g.TextMatrix(r, 3) +
                          "|" + g.TextMatrix(r, 5));
        }
        g.SetRow(first);
        g.SetRowSel(last);
      }
      user_.Click(Button(f, button));
    });
    // Opened directly, or as the set window opens it for chosen rows.
    if (through_window_) return win_->pDepList4CDSInxes(kColGreen, sel);
    return LST_ItemsReqdDlg(*win_, *win_->ColourList(kColGreen), sel, win_->SetLinkArr(), win_->SetLinkSrcArr(),
                            kColGreen);
  }
  std::string Url(int n) { return "http://a.com/" + std::to_string(n); }
  std::vector<std::string> rows_;
  std::string message_;
  bool through_window_ = false;
};

TEST_F(LstItemsReqdTest, RowsForNotesPendingAndFailedComponentsInItemOrder) {
  // Item 2: notes on its own page, components 6 and 7 pending, 7 also failed.
  win_->pPutArr_Inx(-3, 2, Item(2, "-" + P(6) + "|-" + P(7) + "|::ERR::" + P(7)), 0, kColGreen);
  UAU_AddExtraInfo(pages_[2], 1, "Timed out");
  EXPECT_TRUE(Run("2", "&OK (Back To green List)"));
  EXPECT_EQ(message_, "Items Required for 1 link(s) selected from green list are:");
  const std::string by = URL_SiteName("http://src.com/from.htm") + " - Link & Text";
  ASSERT_EQ(rows_.size(), 4u);
  EXPECT_EQ(rows_[0].substr(0, 13), "** MAIN PAGE.");
  EXPECT_EQ(rows_[1], "6|* Requested|" + by + "|" + Url(6));
  EXPECT_EQ(rows_[2], "7|* Requested|" + by + "|" + Url(7));
  EXPECT_EQ(rows_[3].substr(rows_[3].size() - Url(7).size()), Url(7));
}

TEST_F(LstItemsReqdTest, CompleteItemsGiveTheMessageAndCancelGivesFalse) {
  // Items 1 and 3 carry only the error mark of their own page, which has no notes.
  win_->pPutArr_Inx(-3, 1, Item(1, ""), 0, kColGreen);
  win_->pPutArr_Inx(-3, 3, Item(3, ""), 0, kColGreen);
  EXPECT_TRUE(Run("1|3", "&OK"));
  EXPECT_EQ(message_, kReqdNoRows);
  win_->pPutArr_Inx(-3, 1, Item(1, "-" + P(5)), 0, kColGreen);
  EXPECT_FALSE(Run("1", "&Cancel"));
  EXPECT_EQ(ListOf(kColGreen)[0], "#1|" + std::to_string(link_) + "|0;1|-" + P(5));
}

TEST_F(LstItemsReqdTest, TheSetWindowOpensTheDialogForChosenRows) {
  win_->pPutArr_Inx(-3, 1, Item(1, "-" + P(5)), 0, kColGreen);
  through_window_ = true;
  EXPECT_TRUE(Run("1", "&OK (Back To green List)"));
  EXPECT_EQ(message_, "Items Required for 1 link(s) selected from green list are:");
  EXPECT_FALSE(Run("1", "&Cancel"));
}

TEST_F(LstItemsReqdTest, ShowLinkSourceOpensTheGrabbedFromPage) {
  Record("IE_OpenURL");
  win_->pPutArr_Inx(-3, 1, Item(1, "-" + P(5)), 0, kColGreen);
  Calls();
  EXPECT_TRUE(Run("1", "Show Link &Source"));
  EXPECT_EQ(Calls(), std::vector<std::string>{"IE_OpenURL(" + H_PathToFileURL("C:\\Velto Data\\pages\\from.htm") + ")"});
}

TEST_F(LstItemsReqdTest, RefreshOfComponentAndMainPageRows) {
  Record("pSetCnt");
  const struct {
    const char* name;
    CheckAnswer answer;        // for component 5
    const char* green_item_1;  // entries left on item 1 when it stays Green; "" when it moved
    bool amber;
  } cases[] = {
      {"still missing", {false, "", -1, true}, "", true},
      {"now present", {true, "", -1, false}, "|-6", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FillWindow();
    answers_["5"] = c.answer;
    // The component the user refreshes is the item's last entry.
    win_->pPutArr_Inx(-3, 1, Item(1, "-" + P(6) + "|-" + P(5)), 0, kColGreen);
    EXPECT_TRUE(Run("1", "&Refresh Item (Send Page To Blue/Amber)", 2, 2));
    EXPECT_EQ(checked_, std::vector<std::string>{"5"});
    const auto green = ListOf(kColGreen);
    if (c.amber) {
      EXPECT_EQ(ListOf(kColAmber), std::vector<std::string>{"#1|" + std::to_string(link_) + "|0;1|-" + P(6) + "|-" + P(5) + "|"});
      EXPECT_EQ(green.size(), 7u);
    } else {
      EXPECT_TRUE(ListOf(kColAmber).empty());
      EXPECT_EQ(green[0], "#1|" + std::to_string(link_) + "|0;1" + std::string(c.green_item_1).replace(2, 1, P(6)));
    }
  }
  // The main-page row re-checks the whole item.
  FillWindow();
  UAU_AddExtraInfo(pages_[3], 1, "Timed out");
  answers_["3"] = {true, "", -1};
  EXPECT_TRUE(Run("3", "&Refresh Item (Send Page To Blue/Amber)", 1, 1));
  EXPECT_EQ(checked_, std::vector<std::string>{"3"});
  // A component check that answers for another page stops with 10102.
  FillWindow();
  win_->pPutArr_Inx(-3, 1, Item(1, "-" + P(5)), 0, kColGreen);
  answers_["5"] = {true, "", 0};
  try {
    Run("1", "&Refresh Item (Send Page To Blue/Amber)", 1, 1);
    ADD_FAILURE() << "no error";
  } catch (const runtime::VbError& e) {
    EXPECT_EQ(e.Number(), kErrRefreshOtherPage);
  }
}

}  // namespace
}  // namespace velto::testing
