// Re-checking chosen items of a colour list: highest position first, each
// moved to the colour its check gives, Moves-only positions moved without a
// check, and a check answering for another page stopping the walk with 10101.
#include "sets/lists/lst_recheck.h"

#include <gtest/gtest.h>

#include "runtime/vb_error.h"
#include "tests/sets/list_items_fixture.h"

namespace velto::testing {
namespace {

class LstRecheckTest : public ListItemsTest {
 protected:
  // An item as ListOf writes it.
  std::string Shown(int n, const std::string& entries) {
    return "#" + std::to_string(n) + "|" + std::to_string(link_) + "|0;1" + entries;
  }
};

std::vector<std::int16_t> Changed(const L_ListI& changed) {
  std::vector<std::int16_t> out;
  for (std::int32_t i = 0; i <= changed.Ubound(); ++i) out.push_back(changed(i));
  return out;
}

TEST_F(LstRecheckTest, HighestPositionFirstSoAnItemLeavingNeverShiftsTheNext) {
  const std::string p20 = std::to_string(20);
  answers_["3"] = {true, "|-" + p20, -1};  // now lacks a component
  answers_["7"] = {true, "", -1};          // complete
  L_ListI changed;
  LST_RecheckItems(*win_, "3|7", kColGreen, changed, "", kColGreen);
  EXPECT_EQ(checked_, (std::vector<std::string>{"7", "3"}));
  // Green items lose their old entries before the check.
  EXPECT_EQ(ListOf(kColGreen), (std::vector<std::string>{Shown(1, "|" + P(1) + "::ERR::"),
                                                          Shown(2, "|" + P(2) + "::ERR::"),
                                                          Shown(4, "|" + P(4) + "::ERR::"),
                                                          Shown(5, "|" + P(5) + "::ERR::"),
                                                          Shown(6, "|" + P(6) + "::ERR::"),
                                                          Shown(7, ""),
                                                          Shown(8, "|" + P(8) + "::ERR::")}));
  EXPECT_EQ(ListOf(kColAmber), (std::vector<std::string>{Shown(3, "|-20|")}));
  EXPECT_EQ(Changed(changed), (std::vector<std::int16_t>{-1, kColGreen, kColAmber}));
}

TEST_F(LstRecheckTest, MovesOnlyPositionsGoStraightToTheTarget) {
  const struct {
    const char* sel;
    const char* moves;
    std::int16_t to;
    std::vector<std::string> checked;
    std::vector<std::string> purple;  // page numbers, in order
    std::vector<std::int16_t> changed;
    std::size_t green_left;
  } cases[] = {
      {"", "2|5", kColPurple, {}, {"#5", "#2"}, {-1, kColGreen, kColPurple}, 6},
      {"", "5|2|5", kColGreen, {}, {}, {-1, kColGreen}, 8},
      {"4", "4|6", kColPurple, {"4"}, {"#6"}, {-1, kColGreen, kColPurple}, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.sel) + " / " + c.moves);
    FillWindow();
    L_ListI changed;
    LST_RecheckItems(*win_, c.sel, kColGreen, changed, c.moves, c.to);
    EXPECT_EQ(checked_, c.checked);
    std::vector<std::string> purple;
    for (const auto& item : ListOf(kColPurple)) purple.push_back(item.substr(0, item.find('|')));
    EXPECT_EQ(purple, c.purple);
    EXPECT_EQ(Changed(changed), c.changed);
    EXPECT_EQ(ListOf(kColGreen).size(), c.green_left);
  }
}

TEST_F(LstRecheckTest, ACheckAnsweringForAnotherPageStopsTheWalkWith10101) {
  answers_["3"] = {true, "", 0};
  L_ListI changed;
  try {
    LST_RecheckItems(*win_, "1|3|7", kColGreen, changed, "", kColGreen);
    ADD_FAILURE() << "no error";
  } catch (const runtime::VbError& e) {
    EXPECT_EQ(e.Number(), kErrRecheckOtherPage);
  }
  // 7 was handled, 3 stays cut back where it was, 1 was never looked at.
  EXPECT_EQ(checked_, (std::vector<std::string>{"7", "3"}));
  const auto green = ListOf(kColGreen);
  EXPECT_EQ(green[2], Shown(3, ""));
  EXPECT_EQ(green[6], Shown(7, ""));
  EXPECT_EQ(green[0], Shown(1, "|" + P(1) + "::ERR::"));
}

// A file link outside the data folder may be read only when the request
// came from a page of this machine: the recheck takes that from the item's
// request file, as the first check did.
TEST_F(LstRecheckTest, TheCheckLearnsWhetherTheItemsRequestCameFromALocalPage) {
  const struct {
    const char* keys;
    bool local;
  } cases[] = {
      {"locationurl=http://src.com/from.htm\r\n", false},
      {"locationurl=file:///home/u/from.htm\r\n", true},
      {"locationurl=file:///home/u/from.htm\r\nSelFromFramDoc.location.href=http://src.com/f.htm\r\n", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    prefix_.WriteFile("C:\\req\\r0.ini", std::string("[Main]\r\nAbsURLs=1\r\n") + c.keys);
    FillWindow();
    named_by_local_page_.clear();
    L_ListI changed;
    LST_RecheckItems(*win_, "2", kColGreen, changed, "", kColGreen);
    EXPECT_EQ(named_by_local_page_, std::vector<bool>{c.local});
  }
}

}  // namespace
}  // namespace velto::testing
