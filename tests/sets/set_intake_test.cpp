// The set window's result intake: which list an item of the page goes to and
// what its text becomes, the marks of failed components on the pages that
// use them, images below their minimum size, and the error of an unknown
// outcome with resume-next on and off.
#include <gtest/gtest.h>

#include "common/core/err.h"
#include "pages/uau_table.h"
#include "sets/window/blockssetfrm.h"
#include "sets/store/set_intake.h"
#include "tests/sets/set_fixture.h"

namespace velto::testing {
namespace {

using Items = std::vector<std::string>;

class SetIntakeTest : public SetWinTest {
 protected:
  void SetUp() override {
    SetWinTest::SetUp();
    UAU_Init();
    Record("pSetCnt");
    HostHooks().ErrorHandler = [this](std::int32_t err_no, HookForm, std::string& proc, std::string&) {
      errors_.push_back(proc + ": " + std::to_string(err_no));
    };
    w_ = NewWindow();
    Calls();
  }
  void TearDown() override {
    UAU_Init();
    SetWinTest::TearDown();
  }
  void Put(std::int16_t c, const Items& items) {
    for (const auto& i : items) w_->pPutArr_Inx(-3, -1, i, 0, c);
    Calls();
  }
  Items Get(std::int16_t c) {
    const auto& all = w_->ColourList(c)->Items();
    return all.empty() ? Items{} : Items(all.begin() + 1, all.end());
  }
  static L_ListL Users(std::initializer_list<std::int32_t> pages) {
    L_ListL l(0, 0);
    for (auto p : pages) L_PutL(l, -1, p);
    return l;
  }
  std::shared_ptr<BlocksSetfrm> w_;
  std::vector<std::string> errors_;
};

TEST_F(SetIntakeTest, ThePagesOwnBlueItemsMoveByTheOutcome) {
  struct Case {
    const char* name;
    Items blue;
    std::int32_t result, page;
    std::string entries;
    std::int32_t why;
    bool retry, used_with_err;
    Items blue_after, red, amber, green;
  };
  const Case cases[] = {
      {"retry", {"5|2|1;a.htm"}, -4, 5, "", 0, true, false, {"5|2|1;a.htm"}, {}, {}, {}},
      {"no page", {"5|2|1;a.htm"}, -4, -99, "", 0, false, false, {"5|2|1;a.htm"}, {}, {}, {}},
      {"pending components", {"5|2|1;a.htm"}, -4, 5, "-12|-13", 0, false, false,
       {}, {}, {"5|2|1;a.htm|-12|-13|"}, {}},
      {"complete", {"5|2|1;a.htm"}, -4, 5, "", 0, false, false, {}, {}, {}, {"5|2|1;a.htm||"}},
      {"used with error", {"5|2|1;a.htm"}, -4, 5, "", 0, false, true, {}, {}, {}, {"5|2|1;a.htm|::ERR::5||"}},
      {"used with error, failed outcome", {"5|2|1;a.htm"}, 1, 5, "-7", 3, false, true,
       {}, {}, {"5|2|1;a.htm|::ERR::5|-7|"}, {}},
      {"failed", {"5|2|1;a.htm"}, 1, 5, "", 14, false, false, {}, {"5|2|1;a.htm|14"}, {}, {}},
      {"failed, field 4 replaced", {"5|2|1;a.htm|x|y"}, 1, 5, "", 14, false, false, {}, {"5|2|1;a.htm|14|y"}, {}, {}},
      {"two items, the later first", {"5|1|1;a", "6|2|1;b", "5|3|1;c"}, -4, 5, "", 0, false, false,
       {"6|2|1;b"}, {}, {}, {"5|3|1;c||", "5|1|1;a||"}},
      {"another page", {"6|2|1;b"}, -4, 5, "", 0, false, false, {"6|2|1;b"}, {}, {}, {}},
      // 40000 is -25536 in 16 bits and 7232 is its low 15 bits: neither moves.
      {"index past 32767", {"7232|1|1;a", "40000|2|1;b", "-25536|3|1;c"}, -4, 40000, "", 0, false, false,
       {"7232|1|1;a", "-25536|3|1;c"}, {}, {}, {"40000|2|1;b||"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w_ = NewWindow();
    Put(kColBlue, c.blue);
    w_->pRecdOrFailedUAU(c.result, c.page, c.entries, c.why, c.retry, c.used_with_err, Users({}));
    EXPECT_EQ(Get(kColBlue), c.blue_after);
    EXPECT_EQ(Get(kColRed), c.red);
    EXPECT_EQ(Get(kColAmber), c.amber);
    EXPECT_EQ(Get(kColGreen), c.green);
    // The counters once, and only when something moved.
    const bool moved = c.blue_after != c.blue;
    EXPECT_EQ(Calls(), moved ? Items{"pSetCnt(1|0|3|2|-1)"} : Items{});
  }
  EXPECT_TRUE(errors_.empty());
}

TEST_F(SetIntakeTest, ComponentsClearThePendingEntriesAndMarkFailuresOnce) {
  Put(kColAmber, {"5|2|1;a.htm|-12|-13|", "6|3|1;b.htm|-12|"});
  Put(kColGreen, {"5|4|1;c.htm||"});
  Put(kColPurple, {"5|5|1;d.htm||", "9|6|1;e.htm||"});
  // 12 fails: every item of page 5 carries its mark once, its pending entry
  // goes all the same; page 6 is not a user this time.
  for (int twice = 0; twice < 2; ++twice) {
    w_->pRecdOrFailedUAU(1, 12, "", 14, false, false, Users({5}));
  }
  EXPECT_EQ(Get(kColAmber), (Items{"5|2|1;a.htm|-13||::ERR::12|||||", "6|3|1;b.htm|-12|"}));
  EXPECT_EQ(Get(kColGreen), (Items{"5|4|1;c.htm|||::ERR::12|"}));
  EXPECT_EQ(Get(kColPurple), (Items{"5|5|1;d.htm|||::ERR::12|", "9|6|1;e.htm||"}));
  EXPECT_TRUE(Calls().empty());
  // 12 arrives after all, with a component of its own still pending.
  w_->pRecdOrFailedUAU(-4, 12, "-20", 0, false, false, Users({5, 6}));
  EXPECT_EQ(Get(kColAmber), (Items{"5|2|1;a.htm|-13||||||-20|", "6|3|1;b.htm||-20|"}));
  EXPECT_EQ(Get(kColGreen), (Items{"5|4|1;c.htm||"}));
  EXPECT_EQ(Get(kColPurple), (Items{"5|5|1;d.htm||", "9|6|1;e.htm||"}));
  EXPECT_TRUE(Calls().empty());
  // 13 and 20 complete page 5's item; 20 completes page 6's.
  w_->pRecdOrFailedUAU(-4, 13, "", 0, false, false, Users({5}));
  EXPECT_EQ(Get(kColAmber).size(), 2u);
  w_->pRecdOrFailedUAU(-4, 20, "", 0, false, false, Users({6, 5}));
  EXPECT_TRUE(Get(kColAmber).empty());
  EXPECT_EQ(Get(kColGreen), (Items{"5|4|1;c.htm||", "6|3|1;b.htm||||", "5|2|1;a.htm||||||||||"}));
  EXPECT_EQ(Calls(), Items{"pSetCnt(1|0|3|2|-1)"});
}

TEST_F(SetIntakeTest, AnUnknownOutcomeIsError8342AndResumeNextDecidesTheRest) {
  for (bool resume : {false, true}) {
    SCOPED_TRACE(resume);
    ERR_State().Err_ResumeNext = resume;
    errors_.clear();
    w_ = NewWindow();
    Put(kColBlue, {"5|1|1;a", "5|2|1;b"});
    Put(kColAmber, {"9|3|1;c|-5|"});
    w_->pRecdOrFailedUAU(7, 5, "", 0, false, false, Users({9}));
    EXPECT_EQ(Get(kColBlue), (Items{"5|1|1;a", "5|2|1;b"}));
    if (resume) {
      EXPECT_EQ(errors_, (Items{"pRecdOrFailedUAU: 8342", "pRecdOrFailedUAU: 8342"}));
      EXPECT_EQ(Get(kColGreen), (Items{"9|3|1;c|||"}));
      EXPECT_EQ(Calls(), Items{"pSetCnt(1|0|3|2|-1)"});
    } else {
      EXPECT_EQ(errors_, (Items{"pRecdOrFailedUAU: 8342"}));
      EXPECT_EQ(Get(kColAmber), (Items{"9|3|1;c|-5|"}));
      EXPECT_TRUE(Calls().empty());
    }
  }
  // Without a Blue item of the page the outcome is never looked at.
  errors_.clear();
  w_->pRecdOrFailedUAU(7, 77, "", 0, false, false, Users({}));
  EXPECT_TRUE(errors_.empty());
}

TEST_F(SetIntakeTest, AnImageBelowItsMinimumGoesRedAndLeavesItsRequestFile) {
  const std::string req = "C:\\Velto Data\\sets\\r1.ini";
  const std::string small = "C:\\Velto Data\\pages\\small.png";
  const std::string big = "C:\\Velto Data\\pages\\big.png";
  prefix_.WriteFile(req, "[Main]\r\nAbsURLs=1|2|3\r\nMaxNo=3\r\n");
  prefix_.WriteFile(small, std::string(10, 'x'));
  prefix_.WriteFile(big, std::string(30, 'x'));
  L_PutS(UAU_Table().ReqFileList, -1, "");
  L_PutS(UAU_Table().ReqFileList, -1, req + "|1");
  bool added = false;
  const std::int32_t p_small = UAU_AppendKey("gPAFN_DirPages", "http://a.com/small.png", added);
  UAU_AddPage(small, "GrabIMG", 0, -1, p_small, true);
  const std::int32_t p_big = UAU_AppendKey("gPAFN_DirPages", "http://a.com/big.png", added);
  UAU_AddPage(big, "GrabIMG", 0, -1, p_big, true);
  const std::string s = std::to_string(p_small), b = std::to_string(p_big);
  Put(kColBlue, {s + "|1|1;2|::IMin::20|", b + "|2|1;3|::IMin::20|"});
  w_->pRecdOrFailedUAU(-4, p_small, "-9", 0, false, false, Users({}));
  w_->pRecdOrFailedUAU(-4, p_big, "", 0, false, false, Users({}));
  EXPECT_EQ(Get(kColRed), (Items{s + "|1|1;2|22|"}));
  EXPECT_EQ(Get(kColGreen), (Items{b + "|2|1;3|::IMin::20|||"}));
  // Only the rejected image's link number left the request file.
  EXPECT_NE(prefix_.ReadFile(req).find("AbsURLs=1|3\r\n"), std::string::npos) << prefix_.ReadFile(req);
}

TEST_F(SetIntakeTest, EveryLoadedWindowHearsAFinishedResult) {
  auto other = NewWindow();
  w_->pPutArr_Inx(-3, -1, "5|1|1;a", 0, kColBlue);
  other->pPutArr_Inx(-3, -1, "5|2|1;b", 0, kColBlue);
  Calls();
  SET_InstallIntake();
  DCReqRec rec;
  rec.LastEvent = -4;
  // Not finished yet: nothing moves.
  SET_OfferResult(rec, 5, false, "", Users({}));
  EXPECT_EQ(Get(kColBlue).size(), 1u);
  SET_OfferResult(rec, 5, true, "", Users({}));
  EXPECT_TRUE(Get(kColBlue).empty());
  EXPECT_EQ(L_GetS(*other->ColourList(kColGreen), 1, ""), "5|2|1;b||");
  // A retried request changes nothing anywhere.
  other->pPutArr_Inx(-3, -1, "5|3|1;c", 0, kColBlue);
  rec.State.ReRequested = true;
  SET_OfferResult(rec, 5, true, "", Users({}));
  EXPECT_EQ(other->pUbndLst(kColBlue), 1);
}

TEST_F(SetIntakeTest, BlueItemsAreFoundAfterAnyChangeOfTheList) {
  // The list store's own changes: appends, moves out of and back into Blue.
  Put(kColBlue, {"40001|1|1;a", "40002|2|1;b", "40001|3|1;c", "40003|4|1;d"});
  w_->pMoveListItem(2, kColBlue, kColRed);
  w_->pMoveListItem(1, kColRed, kColBlue);
  w_->pRecdOrFailedUAU(-4, 40001, "", 0, false, false, Users({}));
  EXPECT_EQ(Get(kColBlue), (Items{"40003|4|1;d", "40002|2|1;b"}));
  EXPECT_EQ(Get(kColGreen), (Items{"40001|3|1;c||", "40001|1|1;a||"}));
  // Changes behind the list store's back: a put over an item, removals and
  // appends straight on the list, and a list rebuilt.
  w_->pPutArr_Inx(-3, 1, "40005|5|1;e", 0, kColBlue);
  L_ListS& blue = *w_->ColourList(kColBlue);
  L_PutS(blue, -1, "40002|6|1;f");
  L_RemoveS(blue, 2);
  L_PutS(blue, -1, "40005|7|1;g");
  Calls();
  w_->pRecdOrFailedUAU(-4, 40005, "", 0, false, false, Users({}));
  w_->pRecdOrFailedUAU(1, 40002, "", 9, false, false, Users({}));
  EXPECT_TRUE(Get(kColBlue).empty());
  EXPECT_EQ(Get(kColRed), (Items{"40002|6|1;f|9"}));
  L_ListS fresh(0, 0);
  L_PutS(fresh, -1, "40003|8|1;h");
  blue = std::move(fresh);
  w_->pRecdOrFailedUAU(-4, 40003, "-1", 0, false, false, Users({}));
  EXPECT_EQ(Get(kColAmber), (Items{"40003|8|1;h|-1|"}));
}

TEST_F(SetIntakeTest, ARunOfResultsLeavesHolesThatCloseUpOnceWithShowNextKept) {
  Items blue;
  for (int p = 1; p <= 10; ++p) blue.push_back(std::to_string(p == 8 ? 40003 : 40000 + p) + "|" + std::to_string(p));
  Put(kColBlue, blue);
  w_->dNxtInxBtoShow = 6;  // 40006|6
  w_->dNxtInxGtoShow = 0;
  for (std::int32_t page : {40003, 40005, 40009}) {
    w_->pRecdOrFailedUAU(-4, page, "", 0, false, false, Users({}));
  }
  // The counts leave out the holes without closing up the list.
  EXPECT_EQ(w_->pUbndLst(kColBlue), 6);
  EXPECT_EQ(w_->pUbndLst(-1), 10);
  EXPECT_EQ(w_->StoredList(kColBlue)->Ubound(), 10);
  EXPECT_EQ(w_->dNxtInxBtoShow, 6);
  // The first reader closes the list up: order kept, show-next on 40006.
  EXPECT_EQ(Get(kColBlue), (Items{"40001|1", "40002|2", "40004|4", "40006|6", "40007|7", "40010|10"}));
  EXPECT_EQ(w_->dNxtInxBtoShow, 4);
  EXPECT_EQ(Get(kColGreen), (Items{"40003|8||", "40003|3||", "40005|5||", "40009|9||"}));
  // A show-next index on an item that went falls back to the one before.
  w_->dNxtInxBtoShow = 3;  // 40004
  w_->pRecdOrFailedUAU(1, 40004, "", 7, false, false, Users({}));
  w_->pRecdOrFailedUAU(1, 40002, "", 7, false, false, Users({}));
  EXPECT_EQ(*w_->NxtInxOf(kColBlue), 1);
  // Holes in Amber too, and a list store move between results.
  w_->pRecdOrFailedUAU(-4, 40007, "-50001", 0, false, false, Users({}));
  w_->pRecdOrFailedUAU(-4, 40010, "-50002", 0, false, false, Users({}));
  w_->pRecdOrFailedUAU(-4, 50001, "", 0, false, false, Users({40007}));
  w_->pMoveListItem(1, kColBlue, kColPurple);
  w_->pRecdOrFailedUAU(-4, 40006, "", 0, false, false, Users({}));
  w_->pRecdOrFailedUAU(-4, 50002, "", 0, false, false, Users({40010}));
  EXPECT_TRUE(Get(kColBlue).empty());
  EXPECT_TRUE(Get(kColAmber).empty());
  EXPECT_EQ(Get(kColPurple), (Items{"40001|1"}));
  EXPECT_EQ(Get(kColGreen).size(), 7U);
  EXPECT_EQ(Get(kColGreen).back(), "40010|10|||");
  EXPECT_TRUE(errors_.empty());
}

}  // namespace
}  // namespace velto::testing
