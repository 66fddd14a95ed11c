/*
 * Checks Like against a table of texts and patterns in both compare modes, then the error for
 * malformed patterns and the cost of many stars.
 */
#include "runtime/like.h"

#include <gtest/gtest.h>

#include "runtime/vb_error.h"
#include "tests/support/error_of.h"

namespace velto::runtime {
namespace {

// Each row holds two answers, as letter case can decide the match: "f" fails "[A-Z]" in binary
// compare but passes in text compare.
TEST(LikeTest, PatternTable) {
  struct Case { const char* text; const char* pattern; bool binary; bool text_mode; };
  const Case cases[] = {
      {"aBBBa", "a*a", true, true},
      {"F", "[A-Z]", true, true},
      {"f", "[A-Z]", false, true},
      {"F", "[!A-Z]", false, false},
      {"a2a", "a#a", true, true},
      {"aM5b", "a[L-P]#[!c-e]", true, true},
      {"BAT123khg", "B?T*", true, true},
      {"CAT123khg", "B?T*", false, false},
      {"ab", "a?b", false, false},
      {"", "*", true, true},
      {"", "", true, true},
      {"a", "", false, false},
      {"abc", "***", true, true},
      {"abcabd", "*ab?", true, true},
      {"aaa", "*a*a*a*", true, true},
      {"aa", "*a*a*a*", false, false},
      {"*", "[*]", true, true},
      {"x?", "x[?]", true, true},
      {"#", "[#]", true, true},
      {"-", "[a-]", true, true},
      {"-", "[-a]", true, true},
      {",", "[a-z,A-Z]", true, true},  // a comma inside a list is a member
      {"C:\\dir", "[a-z,A-Z]:\\*", true, true},
      {",:\\", "[a-z,A-Z]:\\*", true, true},
      {"1:\\", "[a-z,A-Z]:\\*", false, false},
      {"ab", "a[]b", true, true},       // an empty list matches nothing at all
      {"a]", "a]", true, true},
      {"\xC9", "\xE9", false, true},    // 1252 letters fold in text compare
      {"abc", "ABC", false, true},
  };
  for (const Case& c : cases) {
    // Leaving out the compare argument must give the binary answer.
    EXPECT_EQ(Like(c.text, c.pattern), c.binary) << c.text << " Like " << c.pattern;
    EXPECT_EQ(Like(c.text, c.pattern, vbTextCompare), c.text_mode) << c.text << " Like " << c.pattern << " (text)";
  }
}

// An unclosed list or a range running backwards raises an error instead of counting as no match. A
// "]" with no list open is an ordinary character, as the table's "a]" row shows.
TEST(LikeTest, BadPatternsRaiseNinetyThree) {
  for (const char* pattern : {"[a-z", "a[", "[z-a]", "*[!"}) {
    EXPECT_EQ(velto::testing::ErrorOf([&] { Like("anything", pattern); }), 93) << pattern;
  }
}

TEST(LikeTest, ManyStarsStayFast) {
  const std::string text(5000, 'a');
  // With no "b" in the text, a matcher that retried every way of sharing 5000 letters among the
  // stars would practically never finish. No time limit is asserted.
  EXPECT_FALSE(Like(text, "*a*a*a*a*a*a*a*a*b"));
  EXPECT_TRUE(Like(text + "b", "*a*a*a*a*a*a*a*a*b"));
}

}  // namespace
}  // namespace velto::runtime
