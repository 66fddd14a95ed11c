/*
 * Checks the text helpers with tables of inputs and expected results, each table run through one
 * loop that prints the row's input or name when it fails. Texts are handled as single bytes,
 * positions count from 1, and flags are VbBool values in which kTrue is -1, so several tables also
 * pass other nonzero values to pin down how a helper reads them. Helpers that change their
 * argument are checked through the variable passed in, often with a second call on the result of
 * the first. Expected failures go through ErrorOf, which yields the number of the error raised.
 * The tests stand alone except for the constants at the end, whose shared state is reset before it
 * is read.
 */
#include "common/text/txt.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "runtime/date.h"
#include "runtime/vb_error.h"
#include "tests/support/error_of.h"

namespace velto {
namespace {

using ::testing::ElementsAre;

using velto::testing::ErrorOf;

// ---------------------------------------------------------------------------
// Free tokens.

TEST(TxtUnusedToken, FirstFreeCandidateWithoutRepeatedCharacter) {
  // Fields a and b are character codes the token must not contain. Candidates start at code 33 and
  // the last character moves fastest: for x!"y the pair !! is out as a repeat and !" occurs in the
  // text, which leaves !#.
  struct Case {
    std::string text;
    std::int32_t length, a, b;
    std::string expected;
  } cases[] = {
      {"", 2, 0, 0, "!\""},
      {"!!", 2, 0, 0, "!\""},         // two equal characters are never a token
      {"x!\"y", 2, 0, 0, "!#"},
      {"", 2, 33, 0, "\"#"},           // excluded codes are skipped in every place
      {"", 2, 34, 0, "!#"},
      {"", 2, 0, 300, "!\""},          // codes outside 33..254 exclude nothing
      {"", 1, 0, 0, "!"},
      {"!\"", 1, 0, 0, "#"},
      {"", 3, 0, 0, "!!\""},           // never first equal to last
      {"", 7, 0, 0, "!!\""},           // any other length means 3
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TXT_UnusedToken(c.text, c.length, c.a, c.b), c.expected)
        << c.text << " " << c.length << " " << c.a << " " << c.b;
  }
}

TEST(TxtUnusedToken, SkipsExcludedCharacterAfterManyUsedPairs) {
  // Every pair beginning with "!" occurs, and so do pairs with the bar.
  std::string text;
  // The blank after each pair has code 32, below the candidate range, so two neighbouring pairs
  // cannot form a further candidate between them.
  for (int c = 34; c <= 254; ++c) text += std::string("!") + static_cast<char>(c) + " ";
  for (int c = 33; c <= 254; ++c) text += std::string("\"") + static_cast<char>(c) + " ";
  // Pairs starting with ! or " are used up and # is excluded, so the first character has to move
  // on to $. Its first partner, !, is free again because the text holds !$ but not $!.
  std::string t = TXT_UnusedToken(text, 2, '#', 0);
  EXPECT_EQ(t, "$!");
  EXPECT_EQ(text.find(t), std::string::npos);
}

TEST(TxtUnusedToken, RaisesWhenEveryCandidateOccurs) {
  // One copy of each code from 33 to 254 leaves no single character free, so a search of length 1
  // must end with the error instead of returning a token that is in use.
  std::string all;
  for (int c = 33; c <= 254; ++c) all += static_cast<char>(c);
  EXPECT_EQ(ErrorOf([&] { TXT_UnusedToken(all, 1, 0, 0); }), 9910);
  std::string pairs;
  // The same exhaustion for length 2: 222 codes in each place, again with a blank between pairs. A
  // search that failed to stop after the last pair would show up here.
  for (int a = 33; a <= 254; ++a) {
    for (int b = 33; b <= 254; ++b) pairs += std::string{static_cast<char>(a), static_cast<char>(b), ' '};
  }
  EXPECT_EQ(ErrorOf([&] { TXT_UnusedToken(pairs, 2, 0, 0); }), 9910);
}

// ---------------------------------------------------------------------------
// Cutting at a separator.

TEST(TxtCut, AtFirstAndLast) {
  // One cut: the text and separator, the case flag, the piece cut off, the
  // text kept, and the flag the call sets (not found / found).
  struct CutCase {
    std::string text, sep;
    VbBool case_flag;
    std::string cut, kept;
    VbBool flag;
  };
  // TXT_CutAtFirst cuts off the head; its flag says "not found".
  const CutCase firsts[] = {
      {"a=b=c", "=", kTrue, "a", "b=c", kFalse},
      {"abc", "=", kTrue, "", "abc", kTrue},
      {"abc", "", kTrue, "", "abc", kFalse},  // an empty separator is found at position 1
      {"aXbxc", "x", kFalse, "a", "bxc", kFalse},
      {"aXbxc", "x", 1, "aXb", "c", kFalse},
  };
  // TXT_CutAtLast cuts off the tail; its flag says "found".
  const CutCase lasts[] = {
      {"c:\\x\\y.txt", "\\", kTrue, "y.txt", "c:\\x", kTrue},
      {"abc", "\\", kTrue, "", "abc", kFalse},
      {"aXbxc", "X", 1, "c", "aXb", kTrue},  // only -1 is exact
      {"aXbxc", "X", kTrue, "bxc", "a", kTrue},
  };
  for (const bool at_first : {true, false}) {
    // The two tables differ in length and so in type; viewing both as spans gives the conditional
    // one common type to loop over.
    for (const CutCase& c : at_first ? std::span<const CutCase>(firsts) : std::span<const CutCase>(lasts)) {
      // The presets "junk" and 99 match no expected value, so a row passes only if the call writes
      // both outputs, even when the separator is not found and the piece is empty.
      std::string text = c.text, cut = "junk";
      VbBool flag = 99;
      if (at_first) {
        TXT_CutAtFirst(text, c.sep, cut, c.case_flag, flag);
      } else {
        TXT_CutAtLast(text, c.sep, cut, c.case_flag, flag);
      }
      EXPECT_EQ(cut, c.cut) << c.text;
      EXPECT_EQ(text, c.kept) << c.text;
      EXPECT_EQ(flag, c.flag) << c.text;
    }
  }
}

TEST(TxtCut, BeforeAfterAndReplaceTail) {
  std::string before;
  EXPECT_EQ(TXT_AfterLast("c:\\x\\y.txt", "\\", kTrue, before), "y.txt");
  EXPECT_EQ(before, "c:\\x");
  // Without a separator both the result and the text before it are the whole input. TXT_CutAtLast
  // differs here: it leaves the piece cut off empty.
  EXPECT_EQ(TXT_AfterLast("name", ".", kTrue, before), "name");
  EXPECT_EQ(before, "name");
  EXPECT_EQ(TXT_BeforeFirst("a.b.c", ".", kTrue), "a");
  EXPECT_EQ(TXT_BeforeFirst("abc", ".", kTrue), "abc");
  EXPECT_EQ(TXT_BeforeFirst("aXb", "x", kFalse), "a");
  EXPECT_EQ(TXT_AfterFirst("a.b.c", ".", kTrue), "b.c");
  EXPECT_EQ(TXT_AfterFirst("abc", ".", kTrue), "abc");
  // A flag of 5 is not exact, so the X at position 2 already counts as the separator. An exact
  // search would stop at the later x and return "c".
  EXPECT_EQ(TXT_AfterFirst("aXbxc", "x", 5), "bxc");
  EXPECT_EQ(TXT_ReplaceAfterLast("name.htm", ".", "txt"), "name.txt");
  // With no separator to cut at, the separator and the new tail are appended, so the result has an
  // extension either way.
  EXPECT_EQ(TXT_ReplaceAfterLast("name", ".", "txt"), "name.txt");
  EXPECT_EQ(TXT_ReplaceAfterLast("a.b.htm", ".", "txt"), "a.b.txt");
}

// ---------------------------------------------------------------------------
// Bounded parts.

TEST(TxtParts, LeftRightMid) {
  // The limit n includes the mark in fix: with n = 4 and "..." one character of text remains. A
  // mark still keeps at least one character, so n = 0 with ".." gives three characters, more than
  // n. Text that fits is returned without the mark.
  struct Case {
    std::string text;
    std::int32_t n;
    std::string fix, left, right;
  } cases[] = {
      {"abcdef", 4, "...", "a...", "...f"},
      {"abcdef", 10, "...", "abcdef", "abcdef"},
      {"abcdef", 0, "", "", ""},
      {"abcdef", 0, "..", "a..", "..f"},
      {"abcdef", 5, "..", "abc..", "..def"},
      {"abcdef", 3, "", "abc", "def"},
      {"abcdef", -3, "", "", ""},
      {"", 4, "...", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TXT_LeftN(c.text, c.n, c.fix), c.left) << c.text << " " << c.n << " " << c.fix;
    EXPECT_EQ(TXT_RightN(c.text, c.n, c.fix), c.right) << c.text << " " << c.n << " " << c.fix;
  }

  // The end is an inclusive position, so 2 to 4 gives three characters, and an end before the
  // start gives the empty text. A length reaching past the text is clipped. The row with
  // 2147483646 matters because adding a start of 2 would exceed the 32-bit range.
  struct MidCase {
    std::int32_t start, length, end;
    std::string expected;
  } mids[] = {
      {2, kLenNotGiven, 4, "bcd"},
      {5, 10, kEndNotGiven, "ef"},
      {7, 1, kEndNotGiven, ""},
      {2, 2, kEndNotGiven, "bc"},
      {2, 0, kEndNotGiven, ""},
      {3, kLenNotGiven, 2, ""},
      {2, 2, 6, "bc"},  // a given length wins over the end
      {3, kLenNotGiven, kEndNotGiven, "cdef"},
      {2, 2147483646, kEndNotGiven, "bcdef"},  // no overflow in start + length
      {0, 0, kEndNotGiven, ""},
  };
  for (const auto& m : mids) {
    EXPECT_EQ(TXT_MidB("abcdef", m.start, m.length, m.end), m.expected) << m.start << " " << m.length;
  }
  // Start 0 is accepted in the table above only because the length is 0 there; with a length of 2
  // it raises error 5.
  EXPECT_EQ(ErrorOf([] { TXT_MidB("abcdef", 0, 2); }), 5);

  EXPECT_EQ(TXT_DropLeft("abcdef", 2), "cdef");
  EXPECT_EQ(TXT_DropRight("abcdef", 2), "abcd");
  EXPECT_EQ(TXT_DropLeft("abc", 3), "");
  // Counts are clamped at both ends: dropping more than there is leaves the empty text, and a
  // negative count drops nothing.
  EXPECT_EQ(TXT_DropRight("abc", 9), "");
  EXPECT_EQ(TXT_DropLeft("abc", -1), "abc");
  std::string s = "abcdef";
  // These two work in place, so the second call sees the result of the first: abcdef becomes
  // bcdef, then bcd.
  TXT_CutLeft(s, 1);
  TXT_CutRight(s, 2);
  EXPECT_EQ(s, "bcd");
  std::string empty;
  TXT_CutLeft(empty, 3);
  EXPECT_EQ(empty, "");
}

// ---------------------------------------------------------------------------
// Tests and comparison.

TEST(TxtCompare, CaseFlags) {
  EXPECT_EQ(TXT_CmpMode(kTrue), runtime::vbBinaryCompare);
  // Here a nonzero flag other than -1 still selects the binary comparison, whereas cutting,
  // counting and replacing treat 1 as ignoring case. Routing those helpers through TXT_CmpMode
  // would change their results for such flags.
  EXPECT_EQ(TXT_CmpMode(3), runtime::vbBinaryCompare);
  EXPECT_EQ(TXT_CmpMode(kFalse), runtime::vbTextCompare);

  EXPECT_EQ(TXT_Eq("ABC", "abc", kFalse), kTrue);
  EXPECT_EQ(TXT_Eq("ABC", "abc", kTrue), kFalse);
  EXPECT_EQ(TXT_Eq("\xC4", "\xE4", kFalse), kTrue);  // 1252 letters fold too
  EXPECT_EQ(TXT_Eq("ab", "abc", kFalse), kFalse);

  // Each row tests both ends. A part longer than the text matches neither end, and an empty part
  // matches both, even in an empty text.
  struct Case {
    std::string text, part;
    VbBool case_flag;
    VbBool starts, ends;
  } cases[] = {
      {"Hello.HTM", "hello", kFalse, kTrue, kFalse}, {"Hello.HTM", ".htm", kFalse, kFalse, kTrue},
      {"Hello.HTM", ".htm", kTrue, kFalse, kFalse},  {"ab", "abc", kFalse, kFalse, kFalse},
      {"ab", "", kTrue, kTrue, kTrue},               {"", "", kTrue, kTrue, kTrue},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TXT_StartsWith(c.text, c.part, c.case_flag), c.starts) << c.text << " " << c.part;
    EXPECT_EQ(TXT_EndsWith(c.text, c.part, c.case_flag), c.ends) << c.text << " " << c.part;
  }

  EXPECT_EQ(TXT_Contains("Ctrl+Shift", "shift", kFalse), kTrue);
  EXPECT_EQ(TXT_Contains("Ctrl+Shift", "shift", kTrue), kFalse);
  // The last two arguments are first and last position, both inclusive. Positions 2 to 4 hold
  // "bcd", which contains "cd" but not "de"; read as a length, the 4 would let "de" match as well.
  EXPECT_EQ(TXT_Contains("abcdef", "cd", kTrue, 2, 4), kTrue);
  EXPECT_EQ(TXT_Contains("abcdef", "de", kTrue, 2, 4), kFalse);
  EXPECT_EQ(TXT_Contains("abcdef", "ef", kTrue, 4), kTrue);

  // Matches may overlap: "aa" is found at positions 1 and 2. TXT_Replace moves past the whole
  // match instead, so this count is not the number of replacements it would make.
  EXPECT_EQ(TXT_CountOf("aaa", "aa", kTrue), 2);
  EXPECT_EQ(TXT_CountOf("aAa", "a", kTrue), 2);
  EXPECT_EQ(TXT_CountOf("aAa", "a", 1), 3);  // only -1 is exact
  // An empty part counts once for each character of the text.
  EXPECT_EQ(TXT_CountOf("abc", "", kTrue), 3);
  EXPECT_EQ(TXT_CountOf("", "a", kTrue), 0);
}

// ---------------------------------------------------------------------------
// Replacing and removing.

TEST(TxtReplace, ReplaceMultiRemoveStrip) {
  struct Case {
    std::string text, find, with;
    VbBool case_flag;
    std::string expected;
  } cases[] = {
      {"abc", "", "x", kTrue, "abc"},
      {"aXbx", "x", "y", kTrue, "aXby"},
      {"aXbx", "x", "y", kFalse, "ayby"},
      {"aXbx", "x", "y", 1, "ayby"},  // only -1 is exact
      {"aaaa", "aa", "a", kTrue, "aa"},  // left to right, not overlapping
      {"aXbx", "x", "X", kFalse, "aXbx"},  // equal under the comparison: unchanged
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TXT_Replace(c.text, c.find, c.with, c.case_flag), c.expected) << c.text << " " << c.find;
  }

  // Finds and replacements are paired by index. The empty find at index 2 changes nothing, so
  // "zzz" does not appear: xaby becomes xREPy through AB, then xREP! through y.
  VbArray<std::string> finds(0, {"unused", "AB", "", "y"});
  VbArray<std::string> reps(0, {"", "REP", "zzz", "!"});
  VbBool replaced = kFalse;
  EXPECT_EQ(TXT_MultiReplace("xaby", finds, reps, kFalse, replaced), "xREP!");
  EXPECT_EQ(replaced, kTrue);
  // The flag still holds kTrue from the call before, so this also shows that the call clears it
  // when nothing matches.
  EXPECT_EQ(TXT_MultiReplace("qq", finds, reps, kFalse, replaced), "qq");
  EXPECT_EQ(replaced, kFalse);
  // Each replacement applies to the result of the one before.
  VbArray<std::string> chain_f(0, {"", "a", "b"});
  // Order matters in the chain: a becomes b, and the next pair turns that b into c. With the pairs
  // swapped the result would be b.
  VbArray<std::string> chain_r(0, {"", "b", "c"});
  EXPECT_EQ(TXT_MultiReplace("a", chain_f, chain_r, kTrue, replaced), "c");

  // Removal repeats until no match is left, including matches formed by closing a gap: aabb loses
  // its inner ab, and the ab that remains goes too. In ababa the first aba is taken, leaving "ba".
  struct RemoveCase {
    std::string text, find;
    VbBool case_flag;
    std::string expected;
  } removes[] = {
      {"aabb", "ab", kTrue, ""},       {"aaabbbx", "ab", kTrue, "x"}, {"AaBb", "ab", kTrue, "AaBb"},
      {"AaBb", "ab", kFalse, ""},      {"abc", "", kTrue, "abc"},     {"ababa", "aba", kTrue, "ba"},
      {"x&y&&z", "&", kTrue, "xyz"},
  };
  for (const auto& c : removes) {
    EXPECT_EQ(TXT_RemoveAll(c.text, c.find, c.case_flag), c.expected) << c.text << " " << c.find;
  }
  // A doubled ampersand is removed completely rather than reduced to one, so the blanks on either
  // side of it end up next to each other.
  EXPECT_EQ(TXT_NoAmp("&Open && Save"), "Open  Save");

  // An opening mark without a closing one is dropped on its own while the text after it stays: the
  // "<" before d goes, the d is kept.
  EXPECT_EQ(TXT_StripBetween("a<b>c<d", "<", ">"), "acd");
  EXPECT_EQ(TXT_StripBetween("x<!--a-->y<!--b-->z", "<!--", "-->"), "xyz");
  EXPECT_EQ(TXT_StripBetween("a<b>c", "", ">"), "a<b>c");
  // Two opening marks share one closing mark here, and neither is left behind.
  EXPECT_EQ(TXT_StripBetween("a<<b>c", "<", ">"), "ac");

  // Suffixes and blanks alternate at the end of this text. The call has to trim blanks again after
  // each suffix it removes, otherwise it would stop at the first blank between backslashes.
  std::string s = "path\\\\ \\ ";
  TXT_StripSuffixAll(s, "\\", kTrue);
  EXPECT_EQ(s, "path");
  s = "path\\ ";
  // Without the flag blanks are not trimmed, so the text ends in a blank, the suffix does not
  // match and nothing changes.
  TXT_StripSuffixAll(s, "\\", kFalse);
  EXPECT_EQ(s, "path\\ ");
  // An empty suffix matches the end of a text however often it is removed, so it must not enter
  // the repeated stripping. The text comes back as it was, trailing blank included.
  TXT_StripSuffixAll(s, "", kTrue);
  EXPECT_EQ(s, "path\\ ");

  s = "C:\\Data  ";
  // Trailing blanks go first, so the backslash directly follows the name. Repeating the call adds
  // no second backslash.
  TXT_EnsureSuffix(s, "\\", kTrue, kTrue);
  EXPECT_EQ(s, "C:\\Data\\");
  TXT_EnsureSuffix(s, "\\", kTrue, kTrue);
  EXPECT_EQ(s, "C:\\Data\\");
  s = "page.HTM";
  TXT_EnsureSuffix(s, ".htm", kFalse, kFalse);
  EXPECT_EQ(s, "page.HTM");
  // The last flag selects the comparison. Compared exactly, .HTM is not .htm, so the suffix is
  // added although the call before accepted it.
  TXT_EnsureSuffix(s, ".htm", kFalse, kTrue);
  EXPECT_EQ(s, "page.HTM.htm");
}

// ---------------------------------------------------------------------------
// Shaping texts.

TEST(TxtShape, CaptionsListsAndCase) {
  // The letter is searched without regard to case, then written in the case of the key, so "F"
  // turns file into File. A key that does not occur is put in front together with its ampersand.
  EXPECT_EQ(TXT_SetAccel("Open file", "f"), "Open &file");
  EXPECT_EQ(TXT_SetAccel("Open file", "F"), "Open &File");
  EXPECT_EQ(TXT_SetAccel("Open file", "z"), "&zOpen file");
  EXPECT_EQ(TXT_SetAccel("Open file", "O"), "&Open file");

  // The separator goes in only when the list already holds something, so the list must start empty
  // to avoid a leading bar.
  std::string list;
  TXT_AppendBarItem("x", list);
  TXT_AppendBarItem("y", list);
  TXT_AppendBarItem("z", list);
  EXPECT_EQ(list, "x| y| z");
  TXT_LastBarToAnd(list);
  EXPECT_EQ(list, "x| y and z");
  std::string single = "x";
  TXT_LastBarToAnd(single);
  EXPECT_EQ(single, "x");

  // Only the first character of the whole text is raised; later words are lowered, not
  // capitalised.
  EXPECT_EQ(TXT_ProperCase("hELLO wORLD"), "Hello world");
  EXPECT_EQ(TXT_ProperCase("q"), "Q");
  EXPECT_EQ(TXT_ProperCase(""), "");

  EXPECT_EQ(TXT_Repeat("ab", 3), "ababab");
  EXPECT_EQ(TXT_Repeat("ab", 0), "");
  EXPECT_EQ(TXT_Repeat("ab", -2), "");

  std::string target = "mid";
  // The last argument chooses the side: kFalse appends and kTrue puts the piece in front, which
  // makes mid first midend and then startmidend.
  EXPECT_EQ(TXT_SafeConcat("end", target, kFalse), kTrue);
  EXPECT_EQ(TXT_SafeConcat("start", target, kTrue), kTrue);
  EXPECT_EQ(target, "startmidend");

  // Modifier names are found in any case and their bits add up: Ctrl with Shift gives 3, Alt gives
  // 4, the three together 7. Without a modifier the result is 0 if the text equals other and -1 if
  // it differs, so 0 and -1 have to be told apart.
  struct ModCase {
    std::string text, other;
    std::int16_t expected;
  } mods[] = {
      {"Ctrl+Shift", "", 3}, {"alt+CTRL+shift+x", "x", 7}, {"F5", "F5", 0},
      {"F5", "F6", -1},      {"Alt", "", 4},
  };
  for (const auto& m : mods) EXPECT_EQ(TXT_ModBits(m.text, m.other), m.expected) << m.text;
}

TEST(TxtShape, JoinLines) {
  // A run of breaks is cut to at most count, and fill takes its place when count is 0. With lone
  // set, a single \r or \n counts as a full break: \n\r\r is three breaks and shrinks to two \r\n.
  // The name is printed on failure since the texts are mostly control characters.
  struct Case {
    const char* name;
    std::string text;
    std::int32_t count;
    std::string fill;
    VbBool lone, tabs;
    std::string expected;
  } cases[] = {
      {"empty", "", 2, "", kTrue, kFalse, ""},
      {"run of three shrinks to two", "a\r\n\r\n\r\nb", 2, "", kTrue, kFalse, "a\r\n\r\nb"},
      {"run of two stays", "a\r\n\r\nb", 2, "", kTrue, kFalse, "a\r\n\r\nb"},
      {"lone breaks count", "a\n\r\rb", 2, "", kTrue, kFalse, "a\r\n\r\nb"},
      {"lone breaks kept without flag", "a\rb", 2, "", kFalse, kFalse, "a\rb"},
      {"count 0 glues lines", "a\r\nb\r\n c", 0, "", kTrue, kFalse, "ab c"},
      {"count 0 with fill", "a\r\nb", 0, " ", kTrue, kFalse, "a b"},
      {"blanks move before the run", "a\r\n  b", 2, "", kTrue, kFalse, "a  \r\nb"},
      {"tabs move with the flag", "a\r\n\tb", 2, "", kTrue, kTrue, "a\t\r\nb"},
      {"tabs stay without the flag", "a\r\n\tb", 2, "", kTrue, kFalse, "a\r\n\tb"},
      {"break at the end", "a\r\n\r\n\r\n", 2, "", kTrue, kFalse, "a\r\n\r\n"},
      {"count 1 keeps single breaks", "a\r\n\r\nb", 1, "", kTrue, kFalse, "a\r\nb"},
      // Text holding the free token's neighbours is not misread.
      {"bangs around a break", "x!\r\n\"y", 2, "", kTrue, kFalse, "x!\r\n\"y"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TXT_JoinLines(c.text, c.count, c.fill, c.lone, c.tabs), c.expected) << c.name;
  }
}

// ---------------------------------------------------------------------------
// Numbers, booleans and bits.

TEST(TxtNumbers, ValReadsLeadingNumber) {
  // Blanks inside the number are skipped, and reading stops at the first character that cannot
  // continue it: "1,5" ends at the comma, and -2.5e2x is -2.5 times 100. D works as an exponent
  // letter like E, and &H1F is 16 + 15.
  struct Case {
    std::string text;
    double expected;
  } cases[] = {
      {"12abc", 12},   {" 1 2 3", 123},  {"abc", 0},     {"1.5", 1.5},    {"&H1F", 31},
      {"", 0},         {"-2.5e2x", -250}, {"&O17", 15},  {"1,5", 1},      {"\t\n7", 7},
      {"1D2", 100},    {"+.5", 0.5},
      // Too wide for the reader; without "&" it reads once more (as no number).
      {"&H123456789", 0},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(TXT_Val(c.text), c.expected) << "[" << c.text << "]";
  }
  // A failure of the second reading reaches the caller.
  EXPECT_EQ(ErrorOf([] { TXT_Val("1e999"); }), 6);

  // The value is compared, not the spelling, so a decimal zero, a leading zero or trailing letters
  // do not matter.
  EXPECT_EQ(TXT_IsOne("1.0"), kTrue);
  EXPECT_EQ(TXT_IsOne("1"), kTrue);
  EXPECT_EQ(TXT_IsOne("01x"), kTrue);
  EXPECT_EQ(TXT_IsOne("2"), kFalse);
  EXPECT_EQ(TXT_IsOne(""), kFalse);
}

TEST(TxtNumbers, BooleansAsText) {
  EXPECT_EQ(TXT_Bool10(kTrue), "1");
  EXPECT_EQ(TXT_Bool10(kFalse), "0");
  EXPECT_EQ(TXT_PickPair(5, "Yes|No"), "Yes");
  EXPECT_EQ(TXT_PickPair(0, "Yes|No"), "No");
  // Zero picks the part after the bar; without a bar there is no such part and the result is
  // empty.
  EXPECT_EQ(TXT_PickPair(0, "Yes"), "");
  EXPECT_EQ(TXT_BoolInt(7), -1);
  EXPECT_EQ(TXT_BoolInt(0), 0);
}

// ---------------------------------------------------------------------------
// Formats and dates.

TEST(TxtFormat, EveryPatternInUse) {
  using runtime::Variant;
  // The day is the whole part of the serial and the time its fraction, so adding them makes one
  // moment. Month 3, day 5, minute 7 and second 9 all differ, so a pattern that mixes them up
  // cannot pass by chance.
  const Variant when = Variant::FromDate(runtime::DateSerial(2024, 3, 5) + runtime::TimeSerial(14, 7, 9));
  struct Case {
    Variant value;
    std::string format, expected;
  } cases[] = {
      {when, "yyyymmdd", "20240305"},
      {when, "yyyy-mm", "2024-03"},
      {when, "mmdd", "0305"},
      {when, "hhnnss", "140709"},
      {when, "hhnn", "1407"},
      {when, "hh:nn:ss", "14:07:09"},
      {when, "HH:NN:SS", "14:07:09"},
      {when, "dd mmm yyyy", "05 Mar 2024"},
      {when, "dd mmm yyyy hh:mm:ss", "05 Mar 2024 14:07:09"},  // mm after hh: minutes
      {when, "dd mmmm yyyy HH:NN", "05 March 2024 14:07"},
      {when, "yyyy.mm.dd hh-nn", "2024.03.05 14-07"},
      {when, "hh:mm // dd mmm", "14:07 // 05 Mar"},
      {when, "Short time", "14:07"},
      {Variant(1234.567), "0", "1235"},
      {Variant(1234.567), "0.00", "1234.57"},
      {Variant(-7.25), "0.00", "-7.25"},
      {Variant(42.0), "0000", "0042"},
      {Variant(std::int32_t{123}), "00000000", "00000123"},
      {Variant(0.0), "#0", "0"},
      {Variant(std::int32_t{1234567}), "#,###,##0K", "1,234,567K"},
      {Variant(42.0), "#,###,##0K", "42K"},
      {Variant("1921680011"), "@@@.@@@.@@@.@", "192.168.001.1"},
      // A failure while formatting gives the empty text.
      {Variant(1e300), "yyyy", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TXT_Fmt(c.value, c.format), c.expected) << c.format;

  EXPECT_EQ(TXT_FmtNum(0.5, "0.00"), "0.50");
  EXPECT_EQ(TXT_FmtStr("ab", "@@@@"), "  ab");
  // The leading "!" fills the places from the left and the two closing blanks are literal. Long
  // text is cut to 19 characters plus 2 blanks; "abc" takes 3 places and leaves 16 + 2 = 18
  // blanks. The total width is 21 either way.
  const std::string fixed19 = "!" + std::string(19, '@') + "  ";
  const std::string fixed30 = "!" + std::string(30, '@') + "  ";
  EXPECT_EQ(TXT_FmtChars("abcdefghijklmnopqrstuvwxyz", fixed19), "abcdefghijklmnopqrs  ");
  EXPECT_EQ(TXT_FmtChars("abc", fixed19), "abc" + std::string(18, ' '));
  EXPECT_EQ(TXT_FmtChars("abcdefghijklmnopqrstuvwxyz0123456789", fixed30),
            "abcdefghijklmnopqrstuvwxyz0123  ");
  EXPECT_EQ(TXT_FmtChars("abcdefghijklmnopqrstuvwxyz", "@@@@@"), "vwxyz");  // without "!": the last ones

  EXPECT_EQ(TXT_FmtBool(kTrue, "Yes/No", "a|b"), "Yes");
  // An empty format falls back to the pair in the last argument, with the part before the bar
  // standing for true.
  EXPECT_EQ(TXT_FmtBool(kTrue, "", "-1|0"), "-1");
  EXPECT_EQ(TXT_FmtBool(kFalse, "", "-1|0"), "0");

  EXPECT_EQ(TXT_Norm(Variant(""), "x", kTrue, kFalse, kFalse), "x");
  EXPECT_EQ(TXT_Norm(Variant(" AbC"), "x", kTrue, kTrue, kFalse), "abc");
  EXPECT_EQ(TXT_Norm(Variant(" AbC "), "x", kFalse, kFalse, kTrue), " ABC ");
  // The default is chosen after trimming, so a text of blanks counts as empty when the trim flag
  // is set.
  EXPECT_EQ(TXT_Norm(Variant("   "), "x", kTrue, kFalse, kFalse), "x");
  EXPECT_EQ(TXT_Norm(Variant(runtime::kNull), "x", kFalse, kFalse, kFalse), "x");
  EXPECT_EQ(TXT_Norm(Variant(2.5), "", kFalse, kFalse, kFalse), "2.5");
}

TEST(TxtDates, DayNumberAndShortTime) {
  using runtime::Variant;
  // Day 0 is 30 December 1899. The fraction is cut towards zero, so -1.5 gives -1 where rounding
  // down would give -2. Unreadable text, Empty and Null also give 0, which a caller cannot tell
  // from the real day 0.
  struct Case {
    Variant value;
    std::int32_t expected;
  } cases[] = {
      {Variant::FromDate(runtime::DateSerial(1900, 1, 1)), 2},
      {Variant::FromDate(0.0), 0},
      {Variant::FromDate(2.75), 2},      // the time of day is dropped
      {Variant::FromDate(-1.5), -1},     // 29 December 1899, noon
      {Variant(45356.9), 45356},         // a number is read as a date serial
      {Variant("2024-03-05 13:00"), 45356},
      {Variant("abc"), 0},
      {Variant(), 0},
      {Variant(runtime::kNull), 0},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(TXT_DayNo(cases[i].value), cases[i].expected) << "case " << i;
  }

  // Both the date and the 59 seconds are dropped; rounding to the nearest minute would give 14:08.
  Variant t = TXT_ShortTime(Variant::FromDate(45356.0 + runtime::TimeSerial(14, 7, 59)));
  ASSERT_EQ(t.VarType(), runtime::vbDate);
  EXPECT_DOUBLE_EQ(t.ToDouble(), runtime::TimeSerial(14, 7, 0));
  EXPECT_TRUE(TXT_ShortTime(Variant("no time")).IsEmpty());
}

TEST(TxtBits, ReadSetClear) {
  VbArray<VbBool> bits;
  // The array starts unallocated and the call sizes it to 1 to 8, lowest bit first: 5 is 1 + 4, so
  // items 1 and 3 are set.
  TXT_ByteBits(5, bits);
  EXPECT_EQ(bits.LBound(), 1);
  EXPECT_THAT(bits.Items(), ElementsAre(kTrue, kFalse, kTrue, kFalse, kFalse, kFalse, kFalse, kFalse));
  TXT_ByteBits(256, bits);
  EXPECT_THAT(bits.Items(), ElementsAre(kFalse, kFalse, kFalse, kFalse, kFalse, kFalse, kFalse, kFalse));
  // A value below the byte range clears the items instead of being wrapped to 255, which would set
  // bit 8.
  TXT_ByteBits(-1, bits);
  EXPECT_EQ(bits.UBound(), 8);
  EXPECT_EQ(bits(8), kFalse);
  TXT_ByteBits(128, bits);
  EXPECT_EQ(bits(8), kTrue);

  // Bit n has the value 2 to the power n - 1. Setting a set bit or clearing a clear one changes
  // nothing, so 4 goes to 5, stays there, and drops to 1 when bit 3 is cleared.
  Byte b = 4;
  TXT_SetBit(1, b);
  EXPECT_EQ(b, 5);
  TXT_SetBit(1, b);
  EXPECT_EQ(b, 5);
  TXT_ClrBit(3, b);
  EXPECT_EQ(b, 1);
  TXT_ClrBit(3, b);
  EXPECT_EQ(b, 1);
  // A nonzero flag sets the bit: 128 + 1 = 129.
  TXT_PutBit(8, b, 3);
  EXPECT_EQ(b, 129);
  TXT_PutBit(1, b, kFalse);
  EXPECT_EQ(b, 128);
  // Bit numbers run from 1 to 8, and the first number outside on each side raises error 9.
  EXPECT_EQ(ErrorOf([&] { TXT_SetBit(0, b); }), 9);
  EXPECT_EQ(ErrorOf([&] { TXT_ClrBit(9, b); }), 9);
}

TEST(TxtConsts, EmptyUntilInitialised) {
  // The constants live in shared state that an earlier test may have filled, so it is reset to
  // make the empty readings independent of test order. TXT_InitConsts has to run before the
  // constants are of use.
  TXT_State().reset();
  EXPECT_EQ(gCRCR(), "");
  EXPECT_EQ(gCR(), "");
  TXT_InitConsts();
  EXPECT_EQ(gCR(), "\r");
  EXPECT_EQ(gCRCR(), "\r\r");
  EXPECT_EQ(gLF(), "\n");
}

}  // namespace
}  // namespace velto
