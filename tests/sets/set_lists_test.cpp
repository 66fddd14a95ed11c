// The set window's list store: puts, counts, copies, moves and the lookup of
// a page's items, with the blank element 0 that no operation may move.
#include <gtest/gtest.h>

#include <random>

#include "common/core/err.h"
#include "common/text/chunk.h"
#include "pages/sets_settings.h"
#include "runtime/vb_error.h"
#include "sets/window/blockssetfrm.h"
#include "tests/sets/set_fixture.h"

namespace velto::testing {
namespace {

class SetListsTest : public SetWinTest {
 protected:
  void SetUp() override {
    SetWinTest::SetUp();
    w_ = NewWindow();
    Calls();
    // Set the bounds error aside: the tests that expect it read it.
    HostHooks().ErrorHandler = [this](std::int32_t err_no, HookForm, std::string& proc, std::string&) {
      errors_.push_back(proc + ": " + std::to_string(err_no));
    };
  }
  std::vector<std::string> Items(std::int16_t cinx) {
    std::vector<std::string> v;
    const L_ListS& l = *w_->ColourList(cinx);
    for (std::int32_t i = 0; i <= l.Ubound(); ++i) v.push_back(L_GetS(l, i, ""));
    return v;
  }
  void Fill(std::int16_t cinx, std::initializer_list<const char*> items) {
    for (const char* i : items) w_->pPutArr_Inx(-3, -1, i, 0, cinx);
    Calls();
  }
  std::shared_ptr<BlocksSetfrm> w_;
  std::vector<std::string> errors_;
};

TEST_F(SetListsTest, PutsGoBehindTheBlankAndRefreshTheCounterEvenWhenRefused) {
  EXPECT_EQ(w_->pPutArr_Inx(-3, -1, "7|1|1;u", 0, kColGreen), 1);
  EXPECT_EQ(w_->pPutArr_Inx(-3, -1, "8|2|1;v", 0, kColGreen, true), 2);
  // Uniqueness: the existing index, the list does not grow.
  EXPECT_EQ(w_->pPutArr_Inx(-3, -1, "7|1|1;u", 1, kColGreen), 1);
  EXPECT_EQ(Items(kColGreen), (std::vector<std::string>{"", "7|1|1;u", "8|2|1;v"}));
  EXPECT_EQ(Calls(), (std::vector<std::string>{"LST_CntCaption(3|False)", "LST_CntCaption(3|True)",
                                               "LST_CntCaption(3|False)"}));
  // No colour (the default, or the sets counter 4): nothing stored.
  EXPECT_EQ(w_->pPutArr_Inx(-3, -1, "x", 0), 0);
  EXPECT_EQ(w_->pPutArr_Inx(-3, -1, "x", 0, kColSets), 0);
  EXPECT_EQ(w_->pPutArr_Inx(-9, -1, "x", 0, kColGreen), 0);
  EXPECT_TRUE(Calls().empty());
  // The undimensioned link array takes its first link at 0, uncounted.
  EXPECT_EQ(w_->pPutArr_Inx(-1, -1, "7|0", 0), 0);
  EXPECT_EQ(w_->pPutArr_Inx(-2, -1, "C:\\r.ini|text", 0), 0);
  EXPECT_EQ(w_->pPutArr_Inx(-1, -1, "8|0", 0), 1);
  EXPECT_TRUE(Calls().empty());
  Fill(kColBlue, {"1", "2"});
  EXPECT_EQ(w_->pUbndLst(-1), 4);
  EXPECT_EQ(w_->pUbndLst(4), 0);
}

TEST_F(SetListsTest, ALoadEndedByAnErrorStillLeavesTheBlankElements) {
  // The counters' layout fails and errors are not resumed: the load stops
  // there, yet every list keeps its blank, so the first item is item 1.
  SetStandIn("LST_LayoutCounters", [](BlocksSetfrm*, const std::string&) { runtime::Raise(9); });
  ERR_State().Err_ResumeNext = false;
  auto w = platform::NewForm<BlocksSetfrm>();
  w->Load();
  for (std::int16_t c : {kColBlue, kColRed, kColAmber, kColGreen, kColPurple}) {
    EXPECT_EQ(w->pPutArr_Inx(-3, -1, "1|1|1;u", 0, c), 1) << c;
  }
  EXPECT_FALSE(errors_.empty());
}

TEST_F(SetListsTest, MovesPullTheShowNextIndexBackAndDeleteWithoutATarget) {
  struct Case {
    std::int32_t nxt_before;
    std::int32_t nxt_after;
  };
  for (const Case c : {Case{2, 1}, Case{1, 1}, Case{0, 0}, Case{3, 2}}) {
    SCOPED_TRACE(c.nxt_before);
    *w_->ColourList(kColGreen) = L_ListS();
    L_EnsureDimS(*w_->ColourList(kColGreen));
    *w_->ColourList(kColPurple) = L_ListS();
    L_EnsureDimS(*w_->ColourList(kColPurple));
    Fill(kColGreen, {"g1", "g2", "g3"});
    Fill(kColPurple, {"p1"});
    w_->dNxtInxGtoShow = c.nxt_before;
    std::int32_t to = -7;
    w_->pMoveListItem(2, kColGreen, kColPurple, &to);
    EXPECT_EQ(to, 2);
    EXPECT_EQ(Items(kColGreen), (std::vector<std::string>{"", "g1", "g3"}));
    EXPECT_EQ(Items(kColPurple), (std::vector<std::string>{"", "p1", "g2"}));
    EXPECT_EQ(w_->dNxtInxGtoShow, c.nxt_after);
  }
  // Moves refresh no counter.
  EXPECT_TRUE(Calls().empty());
  // Without a target list the item is only removed; the blank stays.
  Fill(kColBlue, {"b1"});
  w_->pMoveListItem(1, kColBlue, -1);
  EXPECT_EQ(Items(kColBlue), (std::vector<std::string>{""}));
  EXPECT_EQ(w_->pUbndLst(kColBlue), 0);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(SetListsTest, AMoveOfTheBlankOrPastTheEndIsRefusedBeforeAnythingChanges) {
  Fill(kColAmber, {"a1", "a2"});
  w_->dNxtInxAtoShow = 2;
  for (std::int32_t bad : {0, 3, -1}) {
    SCOPED_TRACE(bad);
    w_->pMoveListItem(bad, kColAmber, kColGreen);
    EXPECT_EQ(Items(kColAmber), (std::vector<std::string>{"", "a1", "a2"}));
    EXPECT_EQ(Items(kColGreen), (std::vector<std::string>{""}));
    EXPECT_EQ(w_->dNxtInxAtoShow, 2);
  }
  EXPECT_EQ(errors_, (std::vector<std::string>(3, "pMoveListItem: 9")));
  // A source that names no list moves nothing and reports nothing.
  errors_.clear();
  w_->pMoveListItem(1, kColSets, kColGreen);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(SetListsTest, ThePageLookupDeliversItemsInListOrderWith32BitPages) {
  Fill(kColAmber, {"70000|1|1;a", "5|2|1;b", "9|3|1;c", "70000|4|1;d"});
  L_ListL pages;
  L_PutL(pages, -1, 9);
  L_PutL(pages, -1, 70000);
  L_ListS items;
  L_ListL indexes;
  L_PutS(items, -1, "kept");
  L_PutL(indexes, -1, 0);
  w_->pGetListItmsForUAU(kColAmber, pages, items, indexes);
  EXPECT_EQ(items.Ubound(), 3);
  EXPECT_EQ(L_GetS(items, 1, ""), "70000|1|1;a");
  EXPECT_EQ(L_GetS(items, 2, ""), "9|3|1;c");
  EXPECT_EQ(L_GetS(items, 3, ""), "70000|4|1;d");
  EXPECT_EQ(L_GetL(indexes, 1, 0), 1);
  EXPECT_EQ(L_GetL(indexes, 2, 0), 3);
  EXPECT_EQ(L_GetL(indexes, 3, 0), 4);
  // No list: the outs stay as they were.
  w_->pGetListItmsForUAU(kColSets, pages, items, indexes);
  EXPECT_EQ(items.Ubound(), 3);
}

TEST_F(SetListsTest, TheSharedListIsAnExactCopyOfOneColour) {
  Fill(kColRed, {"r1", "r2"});
  w_->pSetgColrList(kColRed);
  EXPECT_EQ(SET_State().gColrList.Ubound(), 2);
  EXPECT_EQ(L_GetS(SET_State().gColrList, 0, "x"), "");
  EXPECT_EQ(L_GetS(SET_State().gColrList, 2, ""), "r2");
  w_->pSetgColrList(kColSets);
  EXPECT_EQ(SET_State().gColrList.Ubound(), 2);
}


// The links' duplicate check answers from an index kept beside the list.
// Every kind of put the window takes (a unique append exact or ignoring
// case, a plain append that adds a duplicate, a put over an element, a put
// past the end that leaves blanks) runs on the window and, as the scan
// would answer it, on a plain list: the answers and the lists must agree
// after each step, so a change the index missed shows at the next check.
TEST_F(SetListsTest, TheLinkDuplicateCheckSeesEveryChangeToTheLinks) {
  struct Step {
    std::int32_t inx;
    const char* value;
    std::int16_t uq;
  };
  const std::vector<Step> steps = {
      {-1, "7|0", kUqExact},       {-1, "8|0", kUqExact},      {-1, "7|0", kUqExact},
      {-1, "A|1", kUqExact},       {-1, "a|1", kUqIgnoreCase}, {-1, "a|1", kUqExact},
      {-1, "8|0", kUqNone},        {-1, "8|0", kUqExact},      {1, "9|0", kUqNone},
      {-1, "8|0", kUqExact},       {-1, "9|0", kUqExact},      {0, "8|0", kUqNone},
      {-1, "8|0", kUqExact},       {-1, "7|0", kUqExact},      {9, "x|2", kUqNone},
      {-1, "", kUqExact},          {-1, "X|2", kUqIgnoreCase}, {-1, "x|2", kUqExact},
      {3, "", kUqNone},            {-1, "", kUqExact},         {-1, "a|1", kUqIgnoreCase},
  };
  L_ListS scanned;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    const Step& s = steps[i];
    EXPECT_EQ(w_->pPutArr_Inx(-1, s.inx, s.value, s.uq), L_PutS(scanned, s.inx, s.value, s.uq));
    ASSERT_EQ(w_->SetLinkArr().Items(), scanned.Items());
  }
  // A long run of mixed puts over few texts, through the page engine's view
  // of the window as well: the same answers as the scan throughout.
  std::mt19937 rng(47);
  for (int i = 0; i < 3000; ++i) {
    SCOPED_TRACE(i);
    const std::string value = std::string(1, "abAB"[rng() % 4]) + "|" + std::to_string(rng() % 40);
    const auto uq = static_cast<std::int16_t>(rng() % 8 == 0 ? kUqNone : (rng() % 2 ? kUqExact : kUqIgnoreCase));
    const std::int32_t inx = rng() % 16 == 0 ? static_cast<std::int32_t>(rng() % (scanned.Ubound() + 3)) : -1;
    const std::int32_t got = i % 2 ? w_->pPutArr_Inx(-1, inx, value, uq) : w_->View().pPutArr_Inx(-1, inx, value, uq, 0, false);
    ASSERT_EQ(got, L_PutS(scanned, inx, value, uq));
    ASSERT_EQ(w_->SetLinkArr().Ubound(), scanned.Ubound());
  }
  EXPECT_EQ(w_->SetLinkArr().Items(), scanned.Items());
  EXPECT_TRUE(Calls().empty());
  EXPECT_TRUE(errors_.empty());
}

}  // namespace
}  // namespace velto::testing
