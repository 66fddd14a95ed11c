/*
 * Pins down how text becomes numbers and numbers become text: the lenient reader, the strict
 * conversions that raise errors, the roundings to whole numbers and the written forms. Tests
 * mostly run a table through one function and print the input of a failing row, so one wrong row
 * does not hide the next. Errors are compared by number through ErrorOf. Two tests compare results
 * with a second way of getting them instead of fixed values: plain decimals against the general
 * reader, and written numbers against a reference writer.
 */
#include "runtime/convert.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "runtime/vb_error.h"
#include "testing/number_text_reference.h"
#include "tests/support/error_of.h"

namespace velto::runtime {
namespace {

using velto::testing::ErrorOf;

// Val skips blanks even between digits and stops at the first character that does not fit, so it
// gives 0 where nothing could be read. An exponent without digits is left out: "1e" is 1.
TEST(ConvertTest, ValReadsTheLeadingNumber) {
  struct Case { const char* text; double want; };
  // Hex and octal values that fit 16 bits are read as signed 16-bit numbers: &HFFFF is 65535 -
  // 65536 = -1. &H10000 needs more bits and stays 65536, and the sign then comes from bit 32,
  // which makes &HFFFFFFFF -1.
  const Case cases[] = {
      {"12abc", 12},          {" 1 2 3", 123},      {"abc", 0},          {"", 0},
      {"1.5", 1.5},           {"-1.5", -1.5},       {"+7", 7},           {".5", 0.5},
      {"-.5", -0.5},          {"1.", 1},            {"1.5.3", 1.5},      {"\t\n42", 42},
      {"1 0\t0", 100},        {"- 5", -5},          {"--1", 0},          {"1e3", 1000},
      {"1.5E+2x", 150},       {"2d2", 200},         {"1e", 1},           {"1e-2", 0.01},
      {"&H1F", 31},           {"&hff", 255},        {"&HFFFF", -1},      {"&H8000", -32768},
      {"&H10000", 65536},     {"&HFFFFFFFF", -1},   {"&H7FFFFFFF", 2147483647},
      {"&O17", 15},           {"&o177777", -1},     {"&H", 0},           {"&X12", 0},
      {"&HFG", 15},           {"1,000", 1},         {"1e-400", 0},       {"12%", 12},
      {"0000000000000000000000000001", 1},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(Val(c.text), c.want) << c.text;
}

// A plain decimal ("-12", "3600.25") is read on a path of its own; a blank
// in front sends the same number down the general reader, which must give
// the very same Double (sign of zero and last bit included).
TEST(ConvertTest, PlainDecimalsReadAsTheGeneralReaderReadsThem) {
  // The long rows differ by one digit, 24 against 25. 9007199254740993 is 2^53 + 1, halfway
  // between two Doubles, so a difference in rounding shows up there.
  const char* texts[] = {"0",     "-0",     "007",  "12",    "-12",   "3600.25", "46004.6180787037",
                         "0.1",   "-0.0001", "1.",  "-",     "-.5",   "5.x",     "123456789012345678901234",
                         "1234567890123456789012345", "99999999999999999999.99", "1.7976931348623157",
                         "4.9406564584124654", "0.30000000000000004", "9007199254740993"};
  for (const char* text : texts) {
    const double plain = Val(text), general = Val(std::string(" ") + text);
    // Compared as bits because == takes 0 and -0 for equal.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(plain), std::bit_cast<std::uint64_t>(general)) << text;
  }
}

TEST(ConvertTest, ValOverflowRaisesSix) {
  // Just past the largest Double, about 1.8e308. A number too small is no error: "1e-400" reads as
  // 0 in the table above.
  EXPECT_EQ(ErrorOf([] { Val("1e309"); }), kErrOverflow);
  // Needs 33 bits, one more than a hex value may have.
  EXPECT_EQ(ErrorOf([] { Val("&H100000000"); }), kErrOverflow);
  EXPECT_EQ(ErrorOf([] { Val("9" + std::string(400, '9')); }), kErrOverflow);
  // The exponent itself is too long for an integer, yet it must still end in the overflow error
  // and not wrap around.
  EXPECT_EQ(ErrorOf([] { Val("1e99999999999999999999"); }), kErrOverflow);
}

TEST(ConvertTest, IsNumericTakesWholeNumberTexts) {
  struct Case { const char* text; bool want; };
  // The entire text must be a number here, so "12abc" fails although Val reads 12 from it. A comma
  // may stand after a digit but not in front, and a value out of range, such as "1e400", gives
  // false instead of an error.
  const Case cases[] = {
      {"12", true},     {" 12 ", true},  {"-1.5", true},  {"+.5", true},     {"1e5", true},
      {"1D-2", true},   {"&HFF", true},  {"&O7", true},   {"1,000.5", true}, {"- 3", true},
      {"", false},      {"  ", false},   {".", false},    {"12abc", false},  {"1e", false},
      {"$5", false},    {"&HFG", false}, {"&H", false},   {"1e400", false},  {",1", false},
      {"1.2.3", false}, {"&H1FFFFFFFF", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsNumeric(c.text), c.want) << c.text;
}

TEST(ConvertTest, WholeNumberConversionsRoundHalfToEven) {
  struct Case { double in; std::int32_t want; };
  // Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The range applies to the rounded
  // value, so -32768.5 still fits as -32768.
  const Case cases[] = {
      {0.5, 0},   {1.5, 2},   {2.5, 2},   {3.5, 4},   {-0.5, 0},  {-1.5, -2},
      {-2.5, -2}, {2.4, 2},   {2.6, 3},   {-2.6, -3}, {32767.4, 32767}, {-32768.5, -32768},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CInt(c.in), c.want) << c.in;
    EXPECT_EQ(CLng(c.in), c.want) << c.in;
  }
  EXPECT_EQ(CLng(2147483647.0), 2147483647);
  // Written as a subtraction because 2147483648 does not fit an int, so the minus sign would apply
  // to a wider type.
  EXPECT_EQ(CLng(-2147483648.0), -2147483647 - 1);
  EXPECT_EQ(CLng(2147483646.5), 2147483646);
  EXPECT_EQ(CByte(254.5), 254);
  EXPECT_DOUBLE_EQ(Round(2.5), 2);
  EXPECT_DOUBLE_EQ(Round(3.5), 4);
  // 1.25 lies between 1.2 and 1.3 and takes the even last digit, 2; by the same rule 1.35 gives
  // 1.4.
  EXPECT_DOUBLE_EQ(Round(1.25, 1), 1.2);
  EXPECT_DOUBLE_EQ(Round(1.35, 1), 1.4);
  EXPECT_DOUBLE_EQ(Round(-1.5), -2);
}

// Stored numbers: half to even like CLng, but out of range they cap above and
// give 0 below (or raise 6 below when asked), never raising for a bad file.
TEST(ConvertTest, ToLongRoundsHalfToEvenAndCaps) {
  struct Case { double in; std::int32_t want; };
  // The lowest Long, -2147483648, is in range and kept; only values below it become 0. NaN gives 0
  // as well.
  const Case cases[] = {
      {2.5, 2}, {3.5, 4}, {-2.5, -2}, {65535.5, 65536}, {80.5, 80},
      {3e9, 2147483647}, {-3e9, 0}, {-2147483648.0, -2147483647 - 1}, {std::nan(""), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ToLong(c.in), c.want) << c.in;
  // The flag changes only what happens below the range; above it the value is still capped.
  EXPECT_EQ(ToLong(3e9, true), 2147483647);
  EXPECT_EQ(ToLong(2.5, true), 2);
  EXPECT_EQ(ErrorOf([] { ToLong(-3e9, true); }), kErrOverflow);
}

// Whole numbers of stored records: the fraction cut off, held in range at
// both ends, never raising.
TEST(ConvertTest, TruncToLongCutsTheFractionAndHoldsTheRange) {
  struct Case { double in; std::int32_t want; };
  // Differs from ToLong at the low end: -3e9 is held at the lowest Long instead of becoming 0. The
  // cut goes towards zero, so -2.9 gives -2.
  const Case cases[] = {
      {2.9, 2}, {-2.9, -2}, {3e9, 2147483647}, {-3e9, -2147483647 - 1},
      {2147483647.0, 2147483647}, {-2147483648.0, -2147483647 - 1}, {std::nan(""), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(TruncToLong(c.in), c.want) << c.in;
}

TEST(ConvertTest, OutOfRangeAndNonNumericTextRaise) {
  struct Case { std::function<void()> fn; int want; const char* what; };
  // 32767.5 is a tie that goes to the even 32768, one too many, and -32768.51 rounds to -32769.
  // Text that is no number is a type mismatch, while "40000" is read well and only then found too
  // large for CInt.
  const Case cases[] = {
      {[] { CInt(32767.5); }, kErrOverflow, "CInt(32767.5)"},
      {[] { CInt(-32768.51); }, kErrOverflow, "CInt(-32768.51)"},
      {[] { CLng(2147483647.5); }, kErrOverflow, "CLng(2147483647.5)"},
      {[] { CLng(-2147483648.6); }, kErrOverflow, "CLng(-2147483648.6)"},
      {[] { CLng(std::nan("")); }, kErrOverflow, "CLng(NaN)"},
      {[] { CByte(-1.0); }, kErrOverflow, "CByte(-1)"},
      {[] { CSng(1e300); }, kErrOverflow, "CSng(1e300)"},
      {[] { CInt("abc"); }, kErrTypeMismatch, "CInt(abc)"},
      {[] { CDbl("12abc"); }, kErrTypeMismatch, "CDbl(12abc)"},
      {[] { CLng(""); }, kErrTypeMismatch, "CLng()"},
      {[] { CBool("yes"); }, kErrTypeMismatch, "CBool(yes)"},
      {[] { CInt("40000"); }, kErrOverflow, "CInt(40000)"},
      {[] { Round(1.5, -1); }, kErrInvalidCall, "Round(1.5,-1)"},
      {[] { Hex(3e9); }, kErrOverflow, "Hex(3e9)"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.fn), c.want) << c.what;
}

TEST(ConvertTest, TextConversions) {
  EXPECT_EQ(CInt(" 2.5 "), 2);
  EXPECT_EQ(CLng("1,234"), 1234);
  EXPECT_EQ(CLng("&HFFFF"), -1);
  EXPECT_DOUBLE_EQ(CDbl("-1.5e2"), -150);
  // The words are taken in either case and with blanks around them; other text must be a number,
  // where 0 is false and -1 is true.
  EXPECT_TRUE(CBool("true"));
  EXPECT_FALSE(CBool(" FALSE "));
  EXPECT_TRUE(CBool("-1"));
  EXPECT_FALSE(CBool("0"));
  EXPECT_FLOAT_EQ(CSng("0.1"), 0.1f);
}

TEST(ConvertTest, ShortestTextForms) {
  struct Case { double in; const char* want; };
  // 15 significant digits at most. The exponent form starts at 1E+15 and below 0.0001, with at
  // least two exponent digits. 1234567890123456 has 16 digits, so it is rounded to
  // 1.23456789012346E+15.
  const Case cases[] = {
      {0, "0"},           {1.5, "1.5"},          {-1.5, "-1.5"},         {1e20, "1E+20"},
      {1e15, "1E+15"},    {123456789012345.0, "123456789012345"},     {0.1, "0.1"},
      {0.0001, "0.0001"}, {0.00001, "1E-05"},    {1.5e-7, "1.5E-07"},    {1.0 / 3, "0.333333333333333"},
      {100, "100"},       {2.0 / 3 * 1e20, "6.66666666666667E+19"},     {-1e-300, "-1E-300"},
      {1234567890123456.0, "1.23456789012346E+15"},
  };
  for (const Case& c : cases) EXPECT_EQ(CStr(c.in), c.want) << c.in;
  EXPECT_EQ(CStr(0.1f), "0.1");
  EXPECT_EQ(CStr(1.0f / 3), "0.3333333");
  EXPECT_EQ(CStr(true), "True");
  EXPECT_EQ(CStr("abc"), "abc");
  EXPECT_EQ(CStr(std::int16_t{-7}), "-7");
  // Str keeps a place for the sign, a blank when the number is not negative; CStr does not.
  EXPECT_EQ(Str(5), " 5");
  EXPECT_EQ(Str(-5), "-5");
  EXPECT_EQ(Str(0.5), " 0.5");
}

// Numbers are written from their shortest digits when those are few enough,
// and whole numbers straight from their value: every text must still be the
// number rounded to 15 (a Single's 7) significant digits. Whole numbers at
// the edges of the digit counts, values next to powers of ten, subnormals
// and a spread of bit patterns.
TEST(ConvertTest, ShortestTextIsTheRoundedText) {
  std::vector<double> values = {std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(),
                                std::numeric_limits<double>::max(), 5e-324, 2.2250738585072009e-308,
                                0.1 + 0.2, 46004.62109375, 9007199254740993.0};
  for (double p = 1; p < 1e22; p *= 10) {
    // At p = 1 the first value is 0, which also brings in -0 and the infinities from 1 / v. For
    // large p, adding 1 may change nothing, so nextafter supplies the true neighbours.
    for (double v : {p - 1, p, p + 1, std::nextafter(p, 0.0), std::nextafter(p, 1e300), p / 3}) {
      values.push_back(v);
      values.push_back(-v);
      values.push_back(1 / v);
    }
  }
  // A fixed start and unsigned arithmetic that wraps give the same patterns on every run. Some of
  // them may be NaN, infinity or subnormal.
  std::uint64_t bits = 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < 20000; ++i) {
    bits = bits * 6364136223846793005ull + 1442695040888963407ull;
    values.push_back(std::bit_cast<double>(bits));
    // Numbers of the sizes the programs write: times, sizes, counts.
    values.push_back(static_cast<double>(bits >> 40) / static_cast<double>(1u << (bits & 15)));
  }
  for (double v : values) {
    EXPECT_EQ(CStr(v), reference::NumberText(v, 15)) << std::bit_cast<std::uint64_t>(v);
    const float f = static_cast<float>(v);
    EXPECT_EQ(CStr(f), reference::NumberText(f, 7)) << std::bit_cast<std::uint32_t>(f);
    // The text already there must be kept, which the "x" shows.
    std::string appended = "x";
    AppendShortestNumberText(appended, v, 15);
    EXPECT_EQ(appended, "x" + reference::NumberText(v, 15));
  }
}

TEST(ConvertTest, FixIntHexOct) {
  // Fix cuts towards zero and Int goes down, so the two differ only for negative numbers with a
  // fraction.
  EXPECT_DOUBLE_EQ(Fix(-8.4), -8);
  EXPECT_DOUBLE_EQ(Int(-8.4), -9);
  EXPECT_DOUBLE_EQ(Fix(8.9), 8);
  EXPECT_DOUBLE_EQ(Int(8.9), 8);
  EXPECT_EQ(Hex(255), "FF");
  EXPECT_EQ(Hex(0), "0");
  // The width follows the argument's type: -1 has four hex digits as a 16-bit number and eight as
  // an int.
  EXPECT_EQ(Hex(std::int16_t{-1}), "FFFF");
  EXPECT_EQ(Hex(-1), "FFFFFFFF");
  EXPECT_EQ(Hex(65536), "10000");
  // 459.5 becomes 460, which is 1 * 256 + 12 * 16 + 12.
  EXPECT_EQ(Hex(459.5), "1CC");  // rounds half to even first
  EXPECT_EQ(Oct(8), "10");
  EXPECT_EQ(Oct(std::int16_t{-1}), "177777");
  EXPECT_EQ(Oct(-1), "37777777777");
}

}  // namespace
}  // namespace velto::runtime
