/*
 * Checks dates kept as Doubles, where the whole part counts days from 30 December 1899 and the
 * fraction is the time of day. The serials of known days are compared with fixed numbers first;
 * the other tests build many of their expected values from DateSerial and TimeSerial, so a fault
 * there would show in them too. Later tests cover taking a date apart, weeks, adding, counting
 * differences and reading text. Reading text depends on the current year, so that test sets a
 * virtual clock first.
 */
#include "runtime/date.h"

#include <gtest/gtest.h>

#include "runtime/clock.h"
#include "runtime/vb_error.h"
#include "tests/support/error_of.h"

namespace velto::runtime {
namespace {

using velto::testing::ErrorOf;

// A plain sum, right only from day 0 on. Before it the fraction still counts forward while the
// serial is negative: 29 December 1899, 06:00 is -1.25, but -1 + 0.25 would be -0.75. Such rows
// write the number out.
double At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return DateSerial(y, mo, d) + TimeSerial(h, mi, s);
}

TEST(DateTest, SerialsOfKnownDays) {
  struct Case { std::int32_t y, m, d; double want; };
  // Months and days out of range carry over: month 13 of 2024 is January 2025, day 0 is the last
  // day of the month before, and 30 February 2024 is 1 March. Two-digit years split between 29,
  // read as 2029, and 30, read as 1930.
  const Case cases[] = {
      {1899, 12, 30, 0},     {1899, 12, 31, 1},      {1900, 1, 1, 2},      {1899, 12, 29, -1},
      {2000, 1, 1, 36526},   {2024, 1, 1, 45292},    {100, 1, 1, -657434}, {9999, 12, 31, 2958465},
      {2024, 13, 1, 45658},  {2024, 2, 30, 45352},   {2024, 1, 0, 45291},  {2024, 0, 1, 45261},
      {2024, -11, 1, 44927}, {24, 1, 1, 45292},      {29, 1, 1, 47119},    {30, 1, 1, 10959},
      {99, 1, 1, 36161},     {2023, 1, 366, 45292},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(DateSerial(c.y, c.m, c.d), c.want) << c.y << "-" << c.m << "-" << c.d;
  EXPECT_EQ(ErrorOf([] { DateSerial(10000, 1, 1); }), kErrInvalidCall);
  // Year 99 is 1999, but the day count carries the date far below the earliest one, so the result
  // is checked and not only the year.
  EXPECT_EQ(ErrorOf([] { DateSerial(99, 1, -50000000); }), kErrInvalidCall);
}

TEST(DateTest, FieldsAndNegativeSerials) {
  const DateParts p = SplitDate(At(2024, 2, 29, 13, 45, 59));
  EXPECT_EQ(p.year, 2024);
  EXPECT_EQ(p.month, 2);
  EXPECT_EQ(p.day, 29);
  EXPECT_EQ(p.hour, 13);
  EXPECT_EQ(p.minute, 45);
  EXPECT_EQ(p.second, 59);
  // -1.25 is 29 December 1899, 06:00: the fraction counts forward.
  EXPECT_EQ(Day(-1.25), 29);
  EXPECT_EQ(Hour(-1.25), 6);
  EXPECT_EQ(Day(-0.5), 30);
  EXPECT_EQ(Hour(-0.5), 12);
  // A time within half a second of midnight rounds into the next day.
  EXPECT_EQ(Day(45292 + 0.9999999), 2);
  EXPECT_DOUBLE_EQ(TimeSerial(12, 0, 0), 0.5);
  EXPECT_DOUBLE_EQ(TimeSerial(25, 0, 0), 1 + 1.0 / 24);
  EXPECT_DOUBLE_EQ(TimeSerial(6, -15, 0), TimeSerial(5, 45, 0));
  // One hour before day 0 is 23:00 on 29 December, so both the hour and the day move back.
  EXPECT_EQ(Hour(TimeSerial(-1, 0, 0)), 23);
  EXPECT_EQ(Day(TimeSerial(-1, 0, 0)), 29);
  // Past the last serial, 2958465. Splitting such a number is an overflow, while DateSerial calls
  // its arguments invalid.
  EXPECT_EQ(ErrorOf([] { Year(3e6); }), kErrOverflow);
}

TEST(DateTest, WeekdayAndDatePart) {
  const double mon = DateSerial(2024, 1, 1);
  EXPECT_EQ(Weekday(mon), 2);
  EXPECT_EQ(Weekday(mon, vbMonday), 1);
  EXPECT_EQ(Weekday(0), 7);  // 30 December 1899 was a Saturday
  EXPECT_EQ(Weekday(-1), 6);
  EXPECT_EQ(DatePart("ww", mon), 1);
  // Without further arguments week 1 is the one holding 1 January, and weeks begin on Sunday. 7
  // January 2024 was a Sunday, so it opens week 2.
  EXPECT_EQ(DatePart("ww", DateSerial(2024, 1, 7)), 2);
  EXPECT_EQ(DatePart("ww", DateSerial(2024, 12, 31)), 53);
  // 1 January 2021 was a Friday. Only two days of that week lie in 2021, fewer than four, so it
  // still counts as week 53 of 2020, and week 1 begins on Sunday the 3rd.
  EXPECT_EQ(DatePart("ww", DateSerial(2021, 1, 1), vbSunday, vbFirstFourDays), 53);
  EXPECT_EQ(DatePart("ww", DateSerial(2021, 1, 3), vbSunday, vbFirstFourDays), 1);
  EXPECT_EQ(DatePart("y", DateSerial(2024, 12, 31)), 366);
  EXPECT_EQ(DatePart("q", DateSerial(2024, 5, 1)), 2);
  EXPECT_EQ(ErrorOf([] { Weekday(0, 8); }), kErrInvalidCall);
}

TEST(DateTest, DateAddTable) {
  struct Case { const char* interval; double n; double from; double want; };
  // Steps of months, quarters and years keep the day but stop at the month's end: 31 January plus
  // one month is 29 February 2024. "y" and "w" add single days just as "d" does. In the last row
  // six hours after midnight on 29 December 1899 make the serial smaller, from -1 to -1.25.
  const Case cases[] = {
      {"m", 1, At(2024, 1, 31), At(2024, 2, 29)},
      {"M", -1, At(2024, 3, 31, 10), At(2024, 2, 29, 10)},
      {"yyyy", 1, At(2024, 2, 29), At(2025, 2, 28)},
      {"q", 1, At(2024, 11, 30), At(2025, 2, 28)},
      {"d", -1, 0, -1},
      {"y", 366, At(2024, 1, 1), At(2025, 1, 1)},
      {"w", 2, At(2024, 1, 1), At(2024, 1, 3)},
      {"ww", 1, At(2024, 1, 1), At(2024, 1, 8)},
      {"h", 25, At(2024, 1, 1, 12), At(2024, 1, 2, 13)},
      {"n", -30, At(2024, 1, 1, 0, 10), At(2023, 12, 31, 23, 40)},
      {"s", 90, At(2024, 1, 1), At(2024, 1, 1, 0, 1, 30)},
      {"d", 1.5, At(2024, 1, 1), At(2024, 1, 3)},  // the number rounds half to even
      {"h", 6, -1.0, -1.25},
  };
  // Times are binary fractions of a day, so a tolerance is needed; 1e-9 day is under a tenth of a
  // millisecond.
  for (const Case& c : cases) EXPECT_NEAR(DateAdd(c.interval, c.n, c.from), c.want, 1e-9) << c.interval << " " << c.n;
  EXPECT_EQ(ErrorOf([] { DateAdd("x", 1, 0); }), kErrInvalidCall);
  EXPECT_EQ(ErrorOf([] { DateAdd("yyyy", 8000, 45292); }), kErrInvalidCall);
  EXPECT_EQ(ErrorOf([] { DateAdd("d", 1, kMaxDateSerial); }), kErrInvalidCall);
}

TEST(DateTest, DateDiffCountsBoundaries) {
  struct Case { const char* interval; double a; double b; int first_day; std::int64_t want; };
  // Counts the boundaries crossed, not the time passed: 23:59 to 00:01 is one day. "ww" counts the
  // starts of weeks passed, four Sundays in January 2024, while "w" counts full spans of seven
  // days. In the last row the dates are 29 and 30 December 1899, one day apart, though the serials
  // differ by 2.
  const Case cases[] = {
      {"d", At(2024, 1, 1, 23, 59), At(2024, 1, 2, 0, 1), vbSunday, 1},
      {"d", At(2024, 1, 2), At(2024, 1, 1), vbSunday, -1},
      {"yyyy", At(2023, 12, 31), At(2024, 1, 1), vbSunday, 1},
      {"q", At(2024, 3, 31), At(2024, 4, 1), vbSunday, 1},
      {"m", At(2024, 1, 31), At(2024, 2, 1), vbSunday, 1},
      {"ww", At(2024, 1, 6), At(2024, 1, 7), vbSunday, 1},   // Saturday to Sunday
      {"ww", At(2024, 1, 7), At(2024, 1, 13), vbSunday, 0},  // Sunday to Saturday
      {"ww", At(2024, 1, 7), At(2024, 1, 8), vbMonday, 1},
      {"ww", At(2024, 1, 1), At(2024, 1, 31), vbSunday, 4},
      {"w", At(2024, 1, 6), At(2024, 1, 7), vbSunday, 0},
      {"w", At(2024, 1, 1), At(2024, 1, 31), vbSunday, 4},
      {"w", At(2024, 1, 31), At(2024, 1, 1), vbSunday, -4},
      {"h", At(2024, 1, 1, 10, 59), At(2024, 1, 1, 11, 0), vbSunday, 1},
      {"n", At(2024, 1, 1, 10, 59, 59), At(2024, 1, 1, 11, 0, 0), vbSunday, 1},
      {"s", At(2024, 1, 1), At(2024, 1, 2), vbSunday, 86400},
      {"d", -1.75, 0.25, vbSunday, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(DateDiff(c.interval, c.a, c.b, c.first_day), c.want) << c.interval;
}

TEST(DateTest, TextToDate) {
  // Fixes the current year at 2025, which "1/5" takes as its own.
  ScopedVirtualClock clock(DateSerial(2025, 6, 1));
  struct Case { const char* text; double want; };
  // A missing day becomes the 1st, and a time alone gives a serial below 1. With AM or PM, hour 12
  // counts as 0, so "12:00 AM" is 0 and "12:15 pm" stays 12:15.
  const Case cases[] = {
      {"2024-01-05", At(2024, 1, 5)},
      {"2024-01-05 13:45:10", At(2024, 1, 5, 13, 45, 10)},
      {"05 Jan 2024", At(2024, 1, 5)},
      {"5 january 2024 10:30", At(2024, 1, 5, 10, 30)},
      {"Jan 5, 2024", At(2024, 1, 5)},
      {"Sept 5, 2024", At(2024, 9, 5)},
      {"Friday, January 5, 2024", At(2024, 1, 5)},
      {"1/5/2024", At(2024, 1, 5)},     // month first, as the user's short date
      {"13/1/2024", At(2024, 1, 13)},   // no 13th month: the day came first
      {"1/5/24", At(2024, 1, 5)},
      {"1/5/99", At(1999, 1, 5)},
      {"2024/1/5", At(2024, 1, 5)},
      {"2024.01.05", At(2024, 1, 5)},
      {"1/5", At(2025, 1, 5)},          // this year
      {"Jan 2024", At(2024, 1, 1)},
      {"10:30", TimeSerial(10, 30, 0)},
      {"10:30:15 PM", TimeSerial(22, 30, 15)},
      {"12:00 AM", 0},
      {"12:15 pm", TimeSerial(12, 15, 0)},
      {"9 AM", TimeSerial(9, 0, 0)},
      {"1/5/2024 9:05 pm", At(2024, 1, 5, 21, 5)},
      {"13:45 2024-01-05", At(2024, 1, 5, 13, 45)},
      {"1899-12-29 06:00", -1.25},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(IsDate(c.text)) << c.text;
    EXPECT_NEAR(CDate(c.text), c.want, 1e-9) << c.text;
  }
  // Text is not carried over as DateSerial does it, so 30 February fails. A plain number is no
  // date, and AM or PM needs an hour from 1 to 12, which rules out "13:00 PM" and "0:30 AM".
  for (const char* bad : {"", "abc", "2024-02-30", "25:00", "10:61", "13:00 PM", "0:30 AM", "1.5", "12",
                          "1/2/3/4", "2024-13-01", "Jan Feb 2024", "5 Jan 2024 x", "10:30:15:20",
                          "99999999999/1/1", "1/5/2024 AM PM"}) {
    EXPECT_FALSE(IsDate(bad)) << bad;
    EXPECT_EQ(ErrorOf([bad] { CDate(bad); }), kErrTypeMismatch) << bad;
  }
  EXPECT_DOUBLE_EQ(DateValue("2024-01-05 13:45"), At(2024, 1, 5));
  EXPECT_NEAR(TimeValue("2024-01-05 13:45"), TimeSerial(13, 45, 0), 1e-12);
  // The serial is -1.25, yet its time is 0.25 and not negative.
  EXPECT_NEAR(TimeValue("1899-12-29 06:00"), 0.25, 1e-12);
}

}  // namespace
}  // namespace velto::runtime
