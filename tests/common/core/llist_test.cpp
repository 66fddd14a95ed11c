/*
 * Pins down the edge cases of the typed list functions: bounds, defaults, storing, searching,
 * removing and copying. The tests mostly build a small list, change it with one call and read it
 * back through the bound and get functions. Those return the caller's default where there is
 * nothing to read, so the tests pass defaults such as "?" or -1 that cannot be mistaken for stored
 * data. Failures come back from ErrorOf as an error number.
 */
#include "common/core/llist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text/chunk.h"
#include "tests/support/error_of.h"

namespace velto {
namespace {

using velto::testing::ErrorOf;

L_ListS MakeS(std::vector<std::string> items, std::int32_t lower = 0) {
  // The upper bound is inclusive, hence the minus one: three items from 0 span 0 to 2, and two
  // items from -1 span -1 to 0. Callers pass at least one item, since none would put the upper
  // bound below the lower.
  L_ListS l(lower, lower + static_cast<std::int32_t>(items.size()) - 1);
  for (std::size_t i = 0; i < items.size(); ++i) l(lower + static_cast<std::int32_t>(i)) = items[i];
  return l;
}

TEST(LList, ReadsOfAListWithoutStorageGiveTheDefault) {
  L_ListS s;
  L_ListL l;
  EXPECT_FALSE(L_IsDimS(s));
  EXPECT_EQ(L_UbndS(s, -7), -7);
  EXPECT_EQ(L_LbndS(s, -3), -3);
  EXPECT_EQ(L_GetS(s, 0, "dflt"), "dflt");
  EXPECT_EQ(L_GetL(l, 0, 42), 42);
  EXPECT_EQ(L_FindS(s, "x", -1), -1);
  EXPECT_EQ(L_InxListS(s, 1), "");
  EXPECT_EQ(L_InxListS(s, -1), "");
  EXPECT_EQ(ErrorOf([&] { L_RemoveS(s, 0); }), 9);
  EXPECT_EQ(ErrorOf([&] { L_MinL(l, true); }), 9);
  std::int32_t start = -1;
  EXPECT_FALSE(L_RemoveValL(l, 1, false, start));
}

TEST(LList, GetOutsideTheBoundsGivesTheDefault) {
  L_ListS s = MakeS({"a", "", "c"});
  EXPECT_EQ(L_GetS(s, 3, "d"), "d");
  EXPECT_EQ(L_GetS(s, -1, "d"), "d");
  EXPECT_EQ(L_GetS(s, 2, "d"), "c");
  // Element 1 is inside the bounds but empty, so a plain get would return "" here; this variant
  // swaps in the default.
  EXPECT_EQ(L_GetSNotBlank(s, 1, "blank"), "blank");
  EXPECT_EQ(L_GetSNotBlank(s, 0, "blank"), "a");
}

TEST(LListPut, AppendToAListWithoutStorageStoresAtZero) {
  L_ListS s;
  // The three outputs start at values opposite to the expected ones, so an output left unwritten
  // fails the test.
  std::int32_t used = -9;
  bool oos = true, appended = false;
  L_PutS(s, -1, "first", 0, used, oos, appended);
  EXPECT_EQ(used, 0);
  EXPECT_TRUE(appended);
  EXPECT_FALSE(oos);
  EXPECT_EQ(L_UbndS(s, -1), 0);
}

TEST(LListPut, ReuseBlankFillsTheEnsuredEmptyElement) {
  L_ListS with, without;
  // The first call creates one blank element at 0 and reports it; the second finds storage and
  // changes nothing. A later append therefore lands at 1 unless blank reuse is asked for.
  EXPECT_TRUE(L_EnsureDimS(with));
  EXPECT_FALSE(L_EnsureDimS(with));
  L_EnsureDimS(without);
  EXPECT_EQ(L_PutS(with, -1, "x", 0, true), 0);
  EXPECT_EQ(L_UbndS(with, -1), 0);
  EXPECT_EQ(L_PutS(without, -1, "x", 0, false), 1);
  EXPECT_EQ(L_UbndS(without, -1), 1);
  EXPECT_EQ(L_GetS(without, 0, "?"), "");
  // Once the element holds text, reuse-blank appends.
  EXPECT_EQ(L_PutS(with, -1, "y", 0, true), 1);
}

TEST(LListPut, UniquenessOptionsRefuseOrAppend) {
  struct Case {
    std::int16_t uq;
    std::int32_t used;
    std::int32_t upper;
  } cases[] = {{kUqIgnoreCase, 3, 3}, {kUqExact, 4, 4}, {kUqNone, 4, 4}};
  for (const auto& c : cases) {
    L_ListS s = MakeS({"a", "b", "c", "Item"});
    std::int32_t used = -1;
    bool oos = false, appended = true;
    // "ITEM" differs from the stored "Item" only in case. Ignoring case, the append is refused and
    // the index of the match, 3, comes back; the exact and unchecked options append at 4.
    L_PutS(s, -1, "ITEM", c.uq, used, oos, appended);
    EXPECT_EQ(used, c.used) << c.uq;
    EXPECT_EQ(L_UbndS(s, -1), c.upper) << c.uq;
    EXPECT_EQ(appended, c.upper == 4) << c.uq;
    EXPECT_EQ(L_GetS(s, 3, ""), "Item") << c.uq;
  }
  // Number lists refuse an equal number under 1 and 2 alike.
  for (std::int16_t uq : {kUqExact, kUqIgnoreCase}) {
    L_ListL l(0, 2);
    l(1) = 7;
    EXPECT_EQ(L_PutL(l, -1, 7, uq), 1);
    EXPECT_EQ(L_UbndL(l, -1), 2);
  }
}

TEST(LListPut, ExplicitIndexExtendsExactlyAndBelowLowerRaises) {
  L_ListS s = MakeS({"a", "b"});
  EXPECT_EQ(L_PutS(s, 5, "f"), 5);
  EXPECT_EQ(L_UbndS(s, -1), 5);
  for (int i = 2; i <= 4; ++i) EXPECT_EQ(L_GetS(s, i, "?"), "");
  L_ListS one = MakeS({"a"}, 1);
  EXPECT_EQ(ErrorOf([&] { L_PutS(one, 0, "x"); }), 9);
  // Appending is asked for with -1, but -2 is treated as an ordinary index and fails for lying
  // below the lower bound 1.
  EXPECT_EQ(ErrorOf([&] { L_PutS(one, -2, "x"); }), 9);
}

TEST(LListFind, CaseOptionsChunksAndStart) {
  L_ListS s = MakeS({"k|Alpha", "x", "m|beta|z", "Beta"});
  // Only the second "|" chunk is compared, so "m|beta|z" matches at 2 while "Beta" at 3, which has
  // no second chunk, does not.
  EXPECT_EQ(L_FindS(s, "beta", -1, kCaseExact, 2), 2);
  EXPECT_EQ(L_FindS(s, "BETA", -1, kCaseExact, 2), -1);
  EXPECT_EQ(L_FindS(s, "BETA", -1, kCaseIgnore, 2), 2);
  EXPECT_EQ(L_FindS(s, "beta", -1, kCaseIgnore, kWholeItem), 3);
  EXPECT_EQ(L_FindS(s, "Beta", -1, 1, kWholeItem), -1);  // any other case option finds nothing
  EXPECT_EQ(L_FindS(s, "", -1, kCaseExact, 5), 0);       // a missing chunk reads as ""
  std::int32_t start = -5;
  EXPECT_EQ(L_FindS(s, "x", start), 1);
  EXPECT_EQ(start, 0);  // a negative start becomes the lower bound in the caller's variable
  // The search does not wrap round: "x" sits at 1, before this start.
  start = 2;
  EXPECT_EQ(L_FindS(s, "x", start), -1);
  L_ListSng f(0, 1);
  // 0.5 has an exact binary form, so comparing floats for equality is reliable here.
  f(1) = 0.5f;
  EXPECT_EQ(L_FindSng(f, 0.5f, -1), 1);
}

TEST(LListRemove, RemovingLastOrMiddleElement) {
  L_ListS only = MakeS({"solo"});
  // Removing the sole element blanks it and keeps the list at bounds 0 to 0, rather than leaving
  // it without storage.
  L_RemoveS(only, 0);
  EXPECT_EQ(L_UbndS(only, -1), 0);
  EXPECT_EQ(L_GetS(only, 0, "?"), "");

  L_ListS three = MakeS({"a", "b", "c"});
  L_RemoveS(three, 1);
  EXPECT_EQ(L_UbndS(three, -1), 1);
  EXPECT_EQ(L_GetS(three, 0, ""), "a");
  EXPECT_EQ(L_GetS(three, 1, ""), "c");
  L_RemoveS(three, 1);  // the last element
  EXPECT_EQ(L_UbndS(three, -1), 0);
  EXPECT_EQ(L_GetS(three, 0, ""), "a");
  L_RemoveS(three, 7);  // outside: nothing
  EXPECT_EQ(L_UbndS(three, -1), 0);

  L_ListI l(0, 4);
  l(0) = 2, l(1) = 5, l(2) = 2, l(3) = 9, l(4) = 2;
  std::int32_t start = -1;
  // With the flag false, each 2 goes: 2, 5, 2, 9, 2 becomes 5, 9. The list of 3s below passes true
  // and loses just one element.
  EXPECT_TRUE(L_RemoveValI(l, 2, false, start));
  EXPECT_EQ(L_UbndI(l, -1), 1);
  EXPECT_EQ(L_GetI(l, 0, 0), 5);
  EXPECT_EQ(L_GetI(l, 1, 0), 9);
  L_ListL m(0, 2);
  m(0) = 3, m(1) = 3, m(2) = 3;
  start = -1;
  EXPECT_TRUE(L_RemoveValL(m, 3, true, start));
  EXPECT_EQ(L_UbndL(m, -1), 1);
}

TEST(LListCopy, ShiftDropsFirstElementsAndRaisesBoundToZero) {
  L_ListS src = MakeS({"a", "b", "c", "d"});
  L_ListS dst = MakeS({"old"});
  L_CopyS(src, dst, 2);
  EXPECT_EQ(L_LbndS(dst, -1), 0);
  EXPECT_EQ(L_UbndS(dst, -1), 1);
  EXPECT_EQ(L_GetS(dst, 0, ""), "c");
  L_ListS neg = MakeS({"x", "y"}, -1);
  // The bounds are -1 to 0 and the copy starts at index 0, so "x" at -1 is dropped even with a
  // shift of 0.
  L_CopyS(neg, dst, 0);
  EXPECT_EQ(L_LbndS(dst, -9), 0);
  EXPECT_EQ(L_GetS(dst, 0, ""), "y");
  L_ListS none;
  L_CopyS(none, dst, 0);  // untouched
  EXPECT_EQ(L_GetS(dst, 0, ""), "y");
  EXPECT_EQ(ErrorOf([&] { L_CopyS(src, dst, 9); }), 9);
}

TEST(LList, RangesReplaceMinUniqueNameAndIndexList) {
  L_ListS src = MakeS({"a", "b", "A", "c"});
  L_ListS dst;
  bool oos = true;
  // The start -5 is pulled up to the lower bound 0, so "a", "b" and "A" are offered. Refusing the
  // duplicate does not set oos.
  L_AddRangeS(src, dst, -5, 2, kUqIgnoreCase, oos);
  EXPECT_FALSE(oos);
  EXPECT_EQ(L_UbndS(dst, -1), 1);  // "A" refused under option 2
  L_ListI isrc(0, 2), idst;
  isrc(0) = 1, isrc(1) = 2, isrc(2) = 3;
  L_AddRangeI(isrc, idst, 1, 99, kUqNone, oos);
  EXPECT_EQ(L_UbndI(idst, -1), 1);
  EXPECT_EQ(L_GetI(idst, 0, 0), 2);

  L_ListS r = MakeS({"xAx", "xax", "xax"});
  L_ReplaceInS(r, "a", "-", kCaseIgnore, 0, 1);
  EXPECT_EQ(L_GetS(r, 0, ""), "x-x");
  EXPECT_EQ(L_GetS(r, 1, ""), "x-x");
  EXPECT_EQ(L_GetS(r, 2, ""), "xax");
  L_ReplaceInS(r, "A", "+", kCaseExact, 0, 9);
  EXPECT_EQ(L_GetS(r, 2, ""), "xax");

  L_ListL m(0, 2);
  m(0) = 0, m(1) = 5, m(2) = 3;
  EXPECT_EQ(L_MinL(m, true), 3);
  EXPECT_EQ(L_MinL(m, false), 0);
  L_ListL zeros(0, 1);
  EXPECT_EQ(L_MinL(zeros, true), 0);

  L_ListS names = MakeS({"b.1", "B.2"});
  // The number after the separator counts up from 1 until the name is free. "B.2" blocks "b.2"
  // because case is ignored, which leaves "b.3".
  EXPECT_EQ(L_MkUniqueName(names, 1, "b", "."), "b.3");
  // The result lists indexes, not contents: bounds 0 to 3 from 1 give "1|2|3". A start below the
  // lower bound begins at that bound, and one past the end gives "".
  EXPECT_EQ(L_InxListS(MakeS({"", "", "", ""}), 1), "1|2|3");
  EXPECT_EQ(L_InxListS(MakeS({"", ""}, 3), -1), "3|4");
  EXPECT_EQ(L_InxListS(MakeS({""}), 5), "");
}

TEST(LList, AppendsKeepTheUpperBoundAtTheLastElement) {
  L_ListL l;
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(L_PutL(l, -1, i), i);
  EXPECT_EQ(L_UbndL(l, -1), 999);
  EXPECT_EQ(L_GetL(l, 1000, -1), -1);
  L_ListO o;
  EXPECT_EQ(L_UbndO(o, -4), -4);
  EXPECT_EQ(L_GetO(o, 0), nullptr);
}

}  // namespace
}  // namespace velto
