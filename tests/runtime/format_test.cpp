/*
 * Checks how Format turns dates, numbers and text into strings, mostly through tables of a pattern
 * and the text wanted. The date table formats one shared moment, while the number and text tables
 * give a value in each row. Loops use EXPECT_EQ and print the pattern, so a failing row is named
 * and the rows after it still run. Cases that need another date, a week start or a special value
 * stand outside the tables.
 */
#include "runtime/format.h"

#include <gtest/gtest.h>

#include "runtime/date.h"

namespace velto::runtime {
namespace {

// Friday, 5 January 2024, 13:04:09.
const double kWhen = DateSerial(2024, 1, 5) + TimeSerial(13, 4, 9);

// The letter m depends on its neighbours: "mm" alone is the month, 01, but after an hour, as in
// "hh:mm", it is the minutes, 04. Three letters are a month name even after an hour, so "hh mmm"
// gives "13 Jan".
TEST(FormatTest, DatePatterns) {
  struct Case { const char* pattern; const char* want; };
  const Case cases[] = {
      {"yyyymmdd", "20240105"},
      {"yyyy-mm", "2024-01"},
      {"mmdd", "0105"},
      {"hhnnss", "130409"},
      {"hhnn", "1304"},
      {"hh:nn:ss", "13:04:09"},
      {"HH:NN:SS", "13:04:09"},
      {"dd mmm yyyy", "05 Jan 2024"},
      {"dd mmm yyyy hh:mm:ss", "05 Jan 2024 13:04:09"},
      {"dd mmmm yyyy HH:NN", "05 January 2024 13:04"},
      {"yyyy.mm.dd hh-nn", "2024.01.05 13-04"},
      {"hh:mm // dd mmm", "13:04 // 05 Jan"},
      {"m/d/yyyy h:mm", "1/5/2024 13:04"},
      {"hh mmm", "13 Jan"},
      {"mm", "01"},
      {"d/m/yy", "5/1/24"},
      {"ddd dddd", "Fri Friday"},
      {"w ww q y", "6 1 1 5"},
      {"h:n:s", "13:4:9"},
      {"hh AM/PM", "01 PM"},
      {"h am/pm", "1 pm"},
      {"h a/p", "1 p"},
      {"h A/P", "1 P"},
      {"h AMPM", "1 PM"},
      {"ddddd", "1/5/2024"},
      {"dddddd", "Friday, January 5, 2024"},
      {"ttttt", "1:04:09 PM"},
      {"c", "1/5/2024 1:04:09 PM"},
      {"\\d\\a\\y d", "day 5"},
      {"\"at\" hh", "at 13"},
      {"Short time", "13:04"},
      {"short date", "1/5/2024"},
      {"Long Date", "Friday, January 5, 2024"},
      {"Medium Date", "05-Jan-24"},
      {"Long Time", "1:04:09 PM"},
      {"Medium Time", "01:04 PM"},
      {"General Date", "1/5/2024 1:04:09 PM"},
      {"", "1/5/2024 1:04:09 PM"},
  };
  for (const Case& c : cases) EXPECT_EQ(Format(Variant::FromDate(kWhen), c.pattern), c.want) << c.pattern;
  // Midnight is hour 0, which a 12-hour clock writes as 12.
  EXPECT_EQ(Format(Variant::FromDate(DateSerial(2024, 1, 5)), "hh AM/PM"), "12 AM");
  // With no time of day in the value, General Date leaves the time out.
  EXPECT_EQ(Format(Variant::FromDate(DateSerial(2024, 1, 5)), "General Date"), "1/5/2024");
  // The whole part counts days from 30 December 1899, and the fraction is a time of day without
  // sign: -1 gives 29 December and .25 gives 06:00. Plain subtraction would land on 28 December at
  // 18:00.
  EXPECT_EQ(Format(Variant::FromDate(-1.25), "yyyy-mm-dd hh:nn"), "1899-12-29 06:00");
  // 7 January 2024 is a Sunday, so it ends week 1 when weeks start on Monday; with a Sunday start
  // it would open week 2.
  EXPECT_EQ(Format(Variant::FromDate(DateSerial(2024, 1, 7)), "ww", vbMonday), "1");
}

// Rounding follows the decimal digits: 2.675 gives 2.68 although the nearest double lies just
// below it. A value rounded to zero loses its minus sign, an empty negative section falls back to
// the first, and a trailing comma divides by a thousand, so 1234567 under "#,##0," becomes 1,235.
TEST(FormatTest, NumberPatterns) {
  struct Case { double v; const char* pattern; const char* want; };
  const Case cases[] = {
      {5, "0", "5"},
      {2.5, "0", "3"},  // Format rounds half away from zero
      {-2.5, "0", "-3"},
      {1234.5678, "0.00", "1234.57"},
      {0.5, "0.00", "0.50"},
      {0.125, "0.00", "0.13"},
      {2.675, "0.00", "2.68"},
      {7, "0000", "0007"},
      {123456789, "0000", "123456789"},
      {42, "00000000", "00000042"},
      {42, "0000000000", "0000000042"},
      {0, "#0", "0"},
      {5.7, "#0", "6"},
      {1234567, "#,###,##0", "1,234,567"},
      {0, "#,###,##0", "0"},
      {999, "#,###,##0", "999"},
      {1024, "#,###,##0K", "1,024K"},
      {2097151.99, "#,###,##0K", "2,097,152K"},
      {1234.5, "standard", "1,234.50"},
      {-1234.5, "Standard", "-1,234.50"},
      {1234.5, "Fixed", "1234.50"},
      {1234.5, "Currency", "$1,234.50"},
      {-1234.5, "Currency", "($1,234.50)"},
      {0.256, "Percent", "25.60%"},
      {1234.5, "Scientific", "1.23E+03"},
      {0.000123, "0.00E-00", "1.23E-04"},
      {12345, "0.00E-00", "1.23E04"},
      {9.999, "0.00E+00", "1.00E+01"},
      {0, "0.00E+00", "0.00E+00"},
      {1234.5, "General Number", "1234.5"},
      {5, "Yes/No", "Yes"},
      {0, "On/Off", "Off"},
      {2, "True/False", "True"},
      {-5, "0;(0)", "(5)"},
      {0, "0;(0);\"zero\"", "zero"},
      {-5, "0;;", "-5"},
      {-0.001, "0.00", "0.00"},
      {5, "#.##", "5."},
      {0.5, "#.##", ".5"},
      {1234567, "#,##0,", "1,235"},
      {1234567, "0,,", "1"},
      {123456789, "000-00-0000", "123-45-6789"},
      {5, "\"$\"0", "$5"},
      {-5, "$0", "-$5"},
      {12.5, ".00", "12.50"},
      {0.5, "0%", "50%"},
      {1e20, "0", "100000000000000000000"},
      {0, "#", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Format(c.v, c.pattern), c.want) << c.v << " " << c.pattern;
}

// Placeholders fill from the right unless "!" comes first, so "abc" under five "@" gets two blanks
// in front, or behind with "!". An "&" without a character adds nothing, and text longer than its
// placeholders is kept whole.
TEST(FormatTest, TextPatterns) {
  struct Case { const char* text; const char* pattern; const char* want; };
  const Case cases[] = {
      {"1921680011", "@@@.@@@.@@@.@", "192.168.001.1"},
      {"abc", "@@@@@", "  abc"},
      {"abc", "!@@@@@", "abc  "},
      {"abc", "&&&&&", "abc"},
      {"abcdef", "@@@", "abcdef"},
      {"abcdef", "!@@@", "abcdef"},
      {"Hello", ">", "HELLO"},
      {"Hello", "<@@@@@@", " hello"},
      {"", "@;\"empty\"", "empty"},
      {"abc", "\"[\"@@@@\"]\"", "[ abc]"},
      {"short", "!@@@@@@@@@@@@@@@@@@@  ", "short                "},
      {"abc", "@@@ cm", "abc cm"},  // text placeholders win over date letters
  };
  for (const Case& c : cases) EXPECT_EQ(Format(c.text, c.pattern), c.want) << c.text << " " << c.pattern;
  // A number meets a text pattern as its digits, padded like any text.
  EXPECT_EQ(Format(123, "@@@@@"), "  123");
}

TEST(FormatTest, ValueKinds) {
  EXPECT_EQ(Format("12.5", "0.00"), "12.50");     // numeric text formats as a number
  EXPECT_EQ(Format(" 7 ", "0000"), "0007");
  EXPECT_EQ(Format("abc", "0.00"), "abc");        // other text is left alone
  EXPECT_EQ(Format("2024-01-05", "yyyymmdd"), "20240105");
  EXPECT_EQ(Format("45292", "yyyy-mm-dd"), "2024-01-01");
  EXPECT_EQ(Format("abc", "yyyy"), "abc");
  EXPECT_EQ(Format("5", "Yes/No"), "Yes");
  // An empty Variant gives no text here, not the "0" a numeric zero would give.
  EXPECT_EQ(Format(Variant(), "0"), "");
  EXPECT_EQ(Format(Variant(kNull), "0"), "");
  // Null takes the fourth section when the pattern has one.
  EXPECT_EQ(Format(Variant(kNull), "0;0;0;\"none\""), "none");
  EXPECT_EQ(Format(1.5), "1.5");
  EXPECT_EQ(Format(true), "True");
  // True counts as -1 under a numeric pattern.
  EXPECT_EQ(Format(true, "0"), "-1");
  EXPECT_EQ(Format(false, "Yes/No"), "No");
  // Widened to double, 1.1f is about 1.1000000238, which nine places would show as 1.100000024;
  // the single's own short decimal value is wanted.
  EXPECT_EQ(Format(1.1f, "0.000000000"), "1.100000000");
  EXPECT_EQ(Format(45292.5, "yyyy-mm-dd hh:nn"), "2024-01-01 12:00");
  // Under a number pattern a date shows its day count, with noon as .50.
  EXPECT_EQ(Format(Variant::FromDate(45292.5), "0.00"), "45292.50");
  EXPECT_EQ(FormatDate(45292, "dddd"), "Monday");
}

}  // namespace
}  // namespace velto::runtime
