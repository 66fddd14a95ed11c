/*
 * Pins down the text functions: cutting and searching by positions that count from 1, replacing,
 * trimming, comparing and case mapping, on strings whose bytes are code page 1252 characters.
 * Bytes above 0x7F are written as escapes, so the encoding of the source plays no part. Arguments
 * out of range raise error 5, while a start past the end just gives an empty text or 0. Lowering
 * is held against a separate rule, ExpectedLower, for all 256 byte values.
 */
#include "runtime/text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "runtime/vb_error.h"

namespace velto::runtime {
namespace {

TEST(TextTest, MidLeftRightCut) {
  EXPECT_EQ(Mid("abcdef", 2, 3), "bcd");
  EXPECT_EQ(Mid("abcdef", 5), "ef");
  EXPECT_EQ(Mid("abc", 4), "");
  EXPECT_EQ(Mid("abc", 2, 0), "");
  EXPECT_EQ(Left("abc", 5), "abc");
  EXPECT_EQ(Right("abc", 2), "bc");
  EXPECT_EQ(Right("abc", 9), "abc");
}

TEST(TextTest, BadArgumentsRaiseInvalidCall) {
  // A call that returns normally reaches ADD_FAILURE, so a missing error cannot pass unnoticed.
  auto expect5 = [](auto fn) {
    try {
      fn();
      ADD_FAILURE() << "no error";
    } catch (const VbError& e) {
      EXPECT_EQ(e.Number(), 5);
      EXPECT_EQ(e.Description(), "Invalid procedure call or argument");
    }
  };
  expect5([] { Mid("abc", 0); });
  expect5([] { Mid("abc", 1, -1); });
  expect5([] { Left("abc", -1); });
  expect5([] { InStr(0, "abc", "a"); });
  // A start of 0 is refused, though -1 is accepted and searches from the end.
  expect5([] { InStrRev("abc", "a", 0); });
  expect5([] { Chr(256); });
  expect5([] { Asc(""); });
}

TEST(TextTest, InStrForwardAndBackward) {
  // The result counts from the beginning of the text, not from start: from 4, the "c" of "abcabc"
  // is found at 6. An empty needle is found at start itself.
  struct Case { std::int32_t start; const char* s; const char* find; CompareMode mode; std::int32_t want; };
  const Case cases[] = {
      {1, "abcabc", "c", vbBinaryCompare, 3},
      {4, "abcabc", "c", vbBinaryCompare, 6},
      {7, "abcabc", "c", vbBinaryCompare, 0},
      {1, "abcabc", "C", vbBinaryCompare, 0},
      {1, "abcabc", "C", vbTextCompare, 3},
      {2, "abc", "", vbBinaryCompare, 2},
      {1, "\xC9t\xE9", "\xE9T\xC9", vbTextCompare, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(InStr(c.start, c.s, c.find, c.mode), c.want) << c.s << "/" << c.find;
  EXPECT_EQ(InStrRev("abcabc", "bc"), 5);
  // A match must end at or before the start position. The "bc" at 5 reaches to 6, so a start of 5
  // leaves only the one at 2.
  EXPECT_EQ(InStrRev("abcabc", "bc", 5), 2);
  EXPECT_EQ(InStrRev("abcabc", "BC", -1, vbTextCompare), 5);
  EXPECT_EQ(InStrRev("abc", ""), 3);
  EXPECT_EQ(InStrRev("abc", "a", 9), 0);
}

TEST(TextTest, ReplaceReturnsTextFromStart) {
  EXPECT_EQ(Replace("abcabc", "b", "XY"), "aXYcaXYc");
  // What lies before start is missing from the result: from 3 on, "cabc" remains and becomes
  // "caXc".
  EXPECT_EQ(Replace("abcabc", "b", "X", 3), "caXc");
  EXPECT_EQ(Replace("abcabc", "B", "X", 1, 1, vbTextCompare), "aXcabc");
  // The search goes on behind the inserted text and does not read it again; the one "a" left over
  // cannot match.
  EXPECT_EQ(Replace("aaa", "aa", "a"), "aa");
  EXPECT_EQ(Replace("abc", "", "X"), "abc");
  EXPECT_EQ(Replace("abc", "b", "X", 4), "");
}

TEST(TextTest, TrimTouchesBlanksOnly) {
  // The tab stops the trimming, so only the last blank goes.
  EXPECT_EQ(Trim("  a b \t "), "a b \t");
  EXPECT_EQ(LTrim("  a "), "a ");
  EXPECT_EQ(RTrim("  a "), "  a");
  EXPECT_EQ(Trim("\xA0x\xA0"), "\xA0x\xA0");
}

TEST(TextTest, TabsToBlanksTrimmedKeepsInnerTabsAsBlanks) {
  EXPECT_EQ(TabsToBlanksTrimmed("\t 'a\tb' \t"), "'a b'");
  EXPECT_EQ(TabsToBlanksTrimmed("\r\n x"), "\r\n x");  // only tabs and blanks go
}

TEST(TextTest, BlankAndContains) {
  EXPECT_TRUE(IsBlank(""));
  EXPECT_TRUE(IsBlank("   "));
  EXPECT_FALSE(IsBlank(" \t "));
  EXPECT_FALSE(IsBlank(" \xA0"));
  EXPECT_TRUE(IsSpaceOrTab('\t'));
  EXPECT_FALSE(IsSpaceOrTab('\r'));
  EXPECT_TRUE(Contains("a|b", "|"));
  EXPECT_FALSE(Contains("a|b", "!"));
  EXPECT_FALSE(Contains("abc", ""));  // an empty needle is never contained
}

TEST(TextTest, CaseMappingCoversCodePage1252Letters) {
  // 0xFF and 0x9A have their capitals at 0x9F and 0x8A, not 32 below. 0xF7, the division sign,
  // lies among the small letters and must stay.
  EXPECT_EQ(UCase("ab\xE9\xFF\x9A\xF7"), "AB\xC9\x9F\x8A\xF7");
  EXPECT_EQ(LCase("AB\xC9\x9F\x8A\xD7"), "ab\xE9\xFF\x9A\xD7");
  EXPECT_EQ(StrComp("abc", "ABC", vbTextCompare), 0);
  EXPECT_EQ(StrComp("abc", "ABC"), 1);
  EXPECT_EQ(StrComp("ab", "abc"), -1);
  EXPECT_EQ(StrComp("\xE9", "e"), 1);  // bytes compare unsigned
}

// The lowering every byte must keep: the ASCII capitals, the accented
// capitals but the multiplication sign, and the four capitals 1252 places
// below 0xA0.
unsigned char ExpectedLower(unsigned c) {
  // Without the exception, 0xD7 would turn into 0xF7, a multiplication sign into a division sign.
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<unsigned char>(c + 32);
  if (c == 0x8A || c == 0x8C || c == 0x8E) return static_cast<unsigned char>(c + 0x10);
  if (c == 0x9F) return 0xFF;
  return static_cast<unsigned char>(c);
}

TEST(TextTest, LoweringAgreesForEveryByte) {
  for (unsigned c = 0; c < 256; ++c) {
    EXPECT_EQ(LowerChar(static_cast<unsigned char>(c)), ExpectedLower(c)) << "byte " << c;
  }
  // Each byte at every place of an ASCII run, so that it lands in a block
  // lowered whole as well as in the tail; the run's capitals must be lowered
  // whichever way its block goes.
  const std::string run = "Http://WWW.Example.COM/Path/To/A/Page.HTML";
  for (unsigned c = 0; c < 256; ++c) {
    // The run is 42 bytes long, so steps of 7 also put the byte before its first and after its
    // last character.
    for (std::size_t at = 0; at <= run.size(); at += 7) {
      std::string text = run;
      text.insert(at, 1, static_cast<char>(c));
      std::string expected = text;
      // The cast to unsigned char comes first: a negative char widened to unsigned would miss the
      // ranges above 0x7F.
      for (char& e : expected) e = static_cast<char>(ExpectedLower(static_cast<unsigned char>(e)));
      EXPECT_EQ(LCase(text), expected) << "byte " << c << " at " << at;
      LowerInPlace(text);
      EXPECT_EQ(text, expected) << "byte " << c << " at " << at << " in place";
    }
  }
}

TEST(TextTest, AsciiCaseMappingLeavesOtherBytes) {
  // "@", "`" and "{" are neighbours of the ASCII letter ranges and would change if a bound were
  // off by one.
  EXPECT_EQ(LowerAscii("URL(\xC9\x8A@Z"), "url(\xC9\x8A@z");
  EXPECT_EQ(UpperAscii("url(\xE9\x9A`z{"), "URL(\xE9\x9A`Z{");
}

TEST(TextTest, BuildersAndCodes) {
  EXPECT_EQ(Space(3), "   ");
  EXPECT_EQ(String(3, "xyz"), "xxx");
  EXPECT_EQ(Chr(160), "\xA0");
  EXPECT_EQ(Asc("\xA0z"), 160);
  std::string t = "abcdef";
  MidAssign(t, 5, "XYZ");
  // Only places 5 and 6 exist, so the "Z" is dropped and the length stays 6.
  EXPECT_EQ(t, "abcdXY");
}

}  // namespace
}  // namespace velto::runtime
