/*
 * Splits date serials into calendar parts and back, does interval arithmetic and reads dates from
 * text. A serial holds its day in the whole part and its time in the size of the fraction, so it
 * does not run evenly below zero; arithmetic therefore goes through a continuous count of whole
 * seconds and becomes a serial again at the end. SplitDate is the common way in for the part
 * getters, DateDiff and DatePart. For text, Tokenize gathers loose parts, BuildDate and BuildTime
 * check them, and ParseDateText joins the results.
 */
#include "runtime/date.h"

#include <cmath>
#include <string>
#include <vector>

#include "runtime/clock.h"
#include "runtime/convert.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"

namespace velto::runtime {

const LocaleInfo& UserLocale() {
  // Built once, on the first call. The initializers are positional, so their order must follow the
  // fields of LocaleInfo, and the month names must run from January because MatchName turns an
  // index into a month number.
  static const LocaleInfo info{
      {"January", "February", "March", "April", "May", "June", "July", "August", "September",
       "October", "November", "December"},
      {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
      {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"},
      {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"},
      "m/d/yyyy",
      "dd-mmm-yy",
      "dddd, mmmm d, yyyy",
      "h:nn:ss AM/PM",
      "hh:nn AM/PM",
      "hh:nn",
      '/',
      ':',
      '.',
      ',',
      "AM",
      "PM",
      "$",
  };
  return info;
}

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// Day number of 1899-12-30 counted from 1970-01-01.
constexpr std::int64_t kEpochShift = 25569;

// Days from 1970-01-01 of a proleptic Gregorian date (month 1..12).
std::int64_t DaysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
  // Years are counted from March here, which puts the leap day at the very end of a year; January
  // and February belong to the year before.
  y -= m <= 2;
  // Division truncates toward zero, so a negative year is shifted first: year -1 gives -400 / 400
  // = era -1, and yoe stays within 0..399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  // (153 * month + 2) / 5 gives the days before a month counted from March = 0: April gives 155 /
  // 5 = 31, May 308 / 5 = 61.
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil, through the same 400-year eras of 146097 days and years that begin
// in March.
void CivilFromDays(std::int64_t z, std::int32_t& y, std::int32_t& m, std::int32_t& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  // Takes out the leap days already passed, so that dividing by 365 gives the year. Day 1460, the
  // leap day closing the first four years, becomes 1459 and stays in year 3 instead of opening
  // year 4.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<std::int32_t>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<std::int32_t>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<std::int32_t>(yoe + era * 400 + (m <= 2));
}

std::int64_t SerialDay(std::int64_t y, std::int64_t m, std::int64_t d) {
  return DaysFromCivil(y, m, d) + kEpochShift;
}

bool IsLeap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
std::int32_t DaysInMonth(std::int64_t y, std::int32_t m) {
  static constexpr std::int32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Two-digit years fall in 1930..2029: 29 becomes 2029 and 30 becomes 1930. Negative years and
// years from 100 up pass unchanged.
std::int64_t WindowYear(std::int64_t y) {
  if (y >= 0 && y < 30) return y + 2000;
  if (y >= 30 && y < 100) return y + 1900;
  return y;
}

double CheckedDate(double serial) {
  // The upper bound is one day past the last serial because that day may carry a time. Written as
  // a negated test so that NaN is refused too.
  if (!(serial >= kMinDateSerial && serial < kMaxDateSerial + 1)) Raise(kErrInvalidCall);
  return serial;
}

// Whole seconds on the continuous time line.
std::int64_t LinearSeconds(double serial) {
  // One day of slack at each end only keeps the conversion to an integer in bounds; callers apply
  // the exact range. NaN fails the test as well.
  if (!(serial >= kMinDateSerial - 1 && serial < kMaxDateSerial + 2)) Raise(kErrOverflow);
  return std::llround(DateToLinear(serial) * kSecondsPerDay);
}

double FromLinearSeconds(std::int64_t secs) {
  return LinearToDate(static_cast<double>(secs) / kSecondsPerDay);
}

// Division rounding down, for a positive divisor: -1 / 12 gives -1, where plain division gives 0.
// Times before day 0 and months before year 0 need this to land in the right day or year.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

double AddMonths(double serial, std::int64_t months) {
  const DateParts p = SplitDate(serial);
  const std::int64_t total = static_cast<std::int64_t>(p.year) * 12 + (p.month - 1) + months;
  const std::int64_t y = FloorDiv(total, 12);
  // Since y was rounded down, the remainder is 0..11 even for a negative total, and m is 1..12.
  const auto m = static_cast<std::int32_t>(total - y * 12 + 1);
  if (y < 100 || y > 9999) Raise(kErrInvalidCall);
  // A day missing from the target month becomes that month's last day: January 31 plus one month
  // is February 28, or 29 in a leap year.
  const std::int32_t d = std::min(p.day, DaysInMonth(y, m));
  const std::int64_t secs_of_day = LinearSeconds(serial) - p.day_number * kSecondsPerDay;
  return FromLinearSeconds(SerialDay(y, m, d) * kSecondsPerDay + secs_of_day);
}

enum class Interval { kYear, kQuarter, kMonth, kDayOfYear, kDay, kWeekday, kWeek, kHour, kMinute, kSecond };

// "m" is months and "n" minutes. An unknown name raises an error; there is no return after Raise
// because it throws.
Interval ParseInterval(std::string_view text) {
  const std::string t = LCase(text);
  if (t == "yyyy") return Interval::kYear;
  if (t == "q") return Interval::kQuarter;
  if (t == "m") return Interval::kMonth;
  if (t == "y") return Interval::kDayOfYear;
  if (t == "d") return Interval::kDay;
  if (t == "w") return Interval::kWeekday;
  if (t == "ww") return Interval::kWeek;
  if (t == "h") return Interval::kHour;
  if (t == "n") return Interval::kMinute;
  if (t == "s") return Interval::kSecond;
  Raise(kErrInvalidCall);
}

// The system setting stands for Sunday here, and any other value outside Sunday..Saturday raises
// an error.
int CheckFirstDay(int first_day) {
  if (first_day == vbUseSystemDayOfWeek) return vbSunday;
  if (first_day < vbSunday || first_day > vbSaturday) Raise(kErrInvalidCall);
  return first_day;
}

std::int32_t WeekdayOfDay(std::int64_t day_number, int first_day) {
  // Day 0 (1899-12-30) was a Saturday.
  const auto sunday_based = static_cast<std::int32_t>(((day_number + 6) % 7 + 7) % 7) + 1;
  // Counts from first_day, which gets 1. With Monday (2) as the first day, a Sunday gives (1 - 2 +
  // 7) % 7 + 1 = 7.
  return (sunday_based - first_day + 7) % 7 + 1;
}

std::int32_t WeekOfYear(std::int64_t day_number, std::int32_t year, int first_day, int first_week) {
  const std::int64_t jan1 = SerialDay(year, 1, 1);
  const std::int32_t wd = WeekdayOfDay(jan1, first_day);
  // Start of the week that holds January 1; wd is that day's place in its week, 1..7.
  std::int64_t week1 = jan1 - (wd - 1);
  // With wd above 4, at most three days of that week lie in the new year, so the four-day rule
  // starts week 1 a week later. The full-week rule does so unless January 1 opens the week.
  if ((first_week == vbFirstFourDays && wd > 4) || (first_week == vbFirstFullWeek && wd != 1)) {
    week1 += 7;
  }
  // Days before week 1 belong to the last week of the previous year. With Sunday weeks and the
  // four-day rule, 2027-01-01 comes before week 1 (January 3) and counts as week 52 of 2026.
  if (day_number < week1) return WeekOfYear(day_number, year - 1, first_day, first_week);
  return static_cast<std::int32_t>((day_number - week1) / 7 + 1);
}

}  // namespace

// Makes time run forward below zero: -1.25 is 06:00 on day -1, and becomes -1 + 0.25 = -0.75.
double DateToLinear(double serial) {
  const double day = std::trunc(serial);
  return day + std::fabs(serial - day);
}

// The inverse of DateToLinear: -0.75 has floor -1 and fraction 0.25, which gives -1.25.
double LinearToDate(double linear) {
  const double day = std::floor(linear);
  const double frac = linear - day;
  return day >= 0 ? day + frac : day - frac;
}

DateParts SplitDate(double serial) {
  DateParts p;
  // Rounding to whole seconds comes before the split, so a time within half a second of midnight
  // carries into the next day and no part ever reads 60.
  const std::int64_t secs = LinearSeconds(serial);
  p.day_number = FloorDiv(secs, kSecondsPerDay);
  // The exact range test, needed after LinearSeconds because of its slack and because rounding can
  // carry past the last day.
  if (p.day_number < kMinDateSerial || p.day_number > kMaxDateSerial) Raise(kErrOverflow);
  const std::int64_t tod = secs - p.day_number * kSecondsPerDay;
  CivilFromDays(p.day_number - kEpochShift, p.year, p.month, p.day);
  p.hour = static_cast<std::int32_t>(tod / 3600);
  p.minute = static_cast<std::int32_t>(tod / 60 % 60);
  p.second = static_cast<std::int32_t>(tod % 60);
  return p;
}

double DateSerial(std::int32_t year, std::int32_t month, std::int32_t day) {
  // The two-digit window applies to the year as given, before months carry over: year 29, month 13
  // is January 2030, not 1930.
  const std::int64_t total = WindowYear(year) * 12 + (static_cast<std::int64_t>(month) - 1);
  const std::int64_t y = FloorDiv(total, 12);
  const std::int64_t m = total - y * 12 + 1;
  if (y < -100000 || y > 100000) Raise(kErrInvalidCall);
  // The day is an offset from the first of the month, so it may be zero, negative or too large:
  // 2024, 3, 0 gives 2024-02-29. Only the final date has to be in range.
  return CheckedDate(static_cast<double>(SerialDay(y, m, 1) + (static_cast<std::int64_t>(day) - 1)));
}

double TimeSerial(std::int32_t hour, std::int32_t minute, std::int32_t second) {
  // Widened before multiplying so that large hours cannot overflow. Parts are not limited to a
  // clock face: 30 hours give 108000 seconds, serial 1.25.
  const std::int64_t secs = static_cast<std::int64_t>(hour) * 3600 +
                            static_cast<std::int64_t>(minute) * 60 + second;
  return CheckedDate(FromLinearSeconds(secs));
}

std::int32_t Year(double serial) { return SplitDate(serial).year; }
std::int32_t Month(double serial) { return SplitDate(serial).month; }
std::int32_t Day(double serial) { return SplitDate(serial).day; }
std::int32_t Hour(double serial) { return SplitDate(serial).hour; }
std::int32_t Minute(double serial) { return SplitDate(serial).minute; }
std::int32_t Second(double serial) { return SplitDate(serial).second; }

std::int32_t Weekday(double serial, int first_day) {
  return WeekdayOfDay(SplitDate(serial).day_number, CheckFirstDay(first_day));
}

double DateAdd(std::string_view interval, double number, double serial) {
  const Interval what = ParseInterval(interval);
  // CLng rounds half to even, so 1.5 adds 2 and 2.5 also adds 2. Held in 64 bits, the products
  // below cannot overflow.
  const std::int64_t n = CLng(number);
  std::int64_t seconds = 0;
  switch (what) {
    case Interval::kYear: return CheckedDate(AddMonths(serial, n * 12));
    case Interval::kQuarter: return CheckedDate(AddMonths(serial, n * 3));
    case Interval::kMonth: return CheckedDate(AddMonths(serial, n));
    // "y", "d" and "w" all add plain days; "w" does not skip weekends.
    case Interval::kDayOfYear:
    case Interval::kDay:
    case Interval::kWeekday: seconds = n * kSecondsPerDay; break;
    case Interval::kWeek: seconds = n * 7 * kSecondsPerDay; break;
    case Interval::kHour: seconds = n * 3600; break;
    case Interval::kMinute: seconds = n * 60; break;
    case Interval::kSecond: seconds = n; break;
  }
  return CheckedDate(FromLinearSeconds(LinearSeconds(serial) + seconds));
}

// The first-week rule changes none of the counts: "ww" counts the first days
// of weeks between the dates, whatever week the year starts with.
std::int64_t DateDiff(std::string_view interval, double date1, double date2, int first_day,
                      int /*first_week*/) {
  const Interval what = ParseInterval(interval);
  first_day = CheckFirstDay(first_day);
  const DateParts a = SplitDate(date1);
  const DateParts b = SplitDate(date2);
  const std::int64_t sa = LinearSeconds(date1);
  const std::int64_t sb = LinearSeconds(date2);
  switch (what) {
    // Counts year boundaries, not elapsed years: December 31 to January 1 gives 1. Quarters,
    // months, hours and minutes work the same way.
    case Interval::kYear: return b.year - a.year;
    case Interval::kQuarter:
      return (static_cast<std::int64_t>(b.year) * 4 + (b.month - 1) / 3) -
             (static_cast<std::int64_t>(a.year) * 4 + (a.month - 1) / 3);
    case Interval::kMonth:
      return (static_cast<std::int64_t>(b.year) * 12 + b.month) -
             (static_cast<std::int64_t>(a.year) * 12 + a.month);
    case Interval::kDayOfYear:
    case Interval::kDay: return b.day_number - a.day_number;
    // Whole seven-day spans, cut toward zero: 13 days give 1, and so do 7. Unlike "ww", the first
    // day of the week plays no part.
    case Interval::kWeekday: return (b.day_number - a.day_number) / 7;
    case Interval::kWeek: {
      // Weeks start on the day whose number is congruent to first_day mod 7.
      const std::int64_t anchor = first_day % 7;
      // Each quotient numbers a week, so the difference counts week starts after date1 up to
      // date2. From Saturday, day 0, to Sunday, day 1, with Sunday weeks: 0 - (-1) = 1.
      return FloorDiv(b.day_number - anchor, 7) - FloorDiv(a.day_number - anchor, 7);
    }
    case Interval::kHour: return FloorDiv(sb, 3600) - FloorDiv(sa, 3600);
    case Interval::kMinute: return FloorDiv(sb, 60) - FloorDiv(sa, 60);
    case Interval::kSecond: return sb - sa;
  }
  return 0;
}

std::int32_t DatePart(std::string_view interval, double serial, int first_day, int first_week) {
  const Interval what = ParseInterval(interval);
  first_day = CheckFirstDay(first_day);
  // Both week settings are checked for every interval, so a bad one raises an error even where the
  // result does not use it.
  if (first_week == vbUseSystem) first_week = vbFirstJan1;
  if (first_week < vbFirstJan1 || first_week > vbFirstFullWeek) Raise(kErrInvalidCall);
  const DateParts p = SplitDate(serial);
  switch (what) {
    case Interval::kYear: return p.year;
    case Interval::kQuarter: return (p.month - 1) / 3 + 1;
    case Interval::kMonth: return p.month;
    case Interval::kDayOfYear:
      return static_cast<std::int32_t>(p.day_number - SerialDay(p.year, 1, 1) + 1);
    case Interval::kDay: return p.day;
    case Interval::kWeekday: return WeekdayOfDay(p.day_number, first_day);
    case Interval::kWeek: return WeekOfYear(p.day_number, p.year, first_day, first_week);
    case Interval::kHour: return p.hour;
    case Interval::kMinute: return p.minute;
    case Interval::kSecond: return p.second;
  }
  return 0;
}

namespace {

// The parts of a date text, gathered before they are checked.
struct DateTokens {
  // The digit count is kept because it helps tell a year from a day: "005" counts as a year, "05"
  // does not.
  std::vector<std::pair<std::int64_t, int>> numbers;  // value, digit count
  int month_name = 0;                                 // 1..12 when given
  bool has_time = false;
  std::int64_t hour = 0, minute = 0, second = 0;
  int ampm = 0;  // 1 AM, 2 PM
  bool dot_separator = false;
};

// Longer digit runs make the whole text fail, which keeps the value far from overflow.
constexpr std::size_t kMaxDigits = 9;

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

// Month or weekday name: the full name or any prefix of at least three letters.
int MatchName(std::string_view word, const std::array<std::string_view, 12>& names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Three letters are enough to tell the month names apart, so the first match is the only one;
    // "Sept" is accepted, "Ma" is not.
    if (word.size() >= 3 && word.size() <= names[i].size() && TextEquals(word, names[i].substr(0, word.size()))) {
      return static_cast<int>(i) + 1;
    }
  }
  return 0;
}

// A weekday name is accepted and then ignored; it is not compared with the date.
bool IsDayName(std::string_view word) {
  for (std::string_view name : UserLocale().day_names) {
    if (word.size() >= 3 && word.size() <= name.size() && TextEquals(word, name.substr(0, word.size()))) return true;
  }
  return false;
}

// Collects parts in any order and fails at the first character or word it does not know. Ranges
// are left to BuildDate and BuildTime.
bool Tokenize(std::string_view text, DateTokens& t) {
  const LocaleInfo& loc = UserLocale();
  std::size_t i = 0;
  const std::size_t n = text.size();
  auto read_number = [&](std::int64_t& value, int& digits) {
    value = 0;
    digits = 0;
    while (i < n && IsDigitChar(text[i])) {
      if (static_cast<std::size_t>(++digits) > kMaxDigits) return false;
      value = value * 10 + (text[i++] - '0');
    }
    return digits > 0;
  };
  while (i < n) {
    const char c = text[i];
    // Separators are interchangeable and may repeat, so a minus sign is only a separator. The
    // point is remembered for the two-number test in BuildDate.
    if (c == ' ' || c == ',' || c == '-' || c == '/' || c == '.' || c == '\t') {
      if (c == '.') t.dot_separator = true;
      ++i;
    } else if (IsDigitChar(c)) {
      std::int64_t v;
      int digits;
      if (!read_number(v, digits)) return false;
      // Looks past blanks without moving i: a number followed by the time separator is an hour,
      // any other goes to the date numbers.
      std::size_t j = i;
      while (j < n && text[j] == ' ') ++j;
      if (j < n && text[j] == loc.time_separator) {
        if (t.has_time) return false;
        t.has_time = true;
        t.hour = v;
        i = j + 1;
        while (i < n && text[i] == ' ') ++i;
        if (!read_number(t.minute, digits) || digits > 2) return false;
        j = i;
        while (j < n && text[j] == ' ') ++j;
        if (j < n && text[j] == loc.time_separator) {
          i = j + 1;
          while (i < n && text[i] == ' ') ++i;
          if (!read_number(t.second, digits) || digits > 2) return false;
        }
      } else {
        t.numbers.emplace_back(v, digits);
      }
    } else if (IsAlpha(c)) {
      std::size_t j = i;
      while (j < n && IsAlpha(text[j])) ++j;
      const std::string_view word = text.substr(i, j - i);
      i = j;
      const bool am = TextEquals(word, "AM") || TextEquals(word, "A");
      const bool pm = TextEquals(word, "PM") || TextEquals(word, "P");
      if (am || pm) {
        if (t.ampm != 0) return false;
        t.ampm = am ? 1 : 2;
        // "10 AM": a lone number before the marker is the hour.
        if (!t.has_time) {
          // A marker needs a time or a number before it, so "AM 10:30" is refused.
          if (t.numbers.empty()) return false;
          t.has_time = true;
          t.hour = t.numbers.back().first;
          t.numbers.pop_back();
        }
      } else if (int m = MatchName(word, loc.month_names); m != 0) {
        if (t.month_name != 0) return false;
        t.month_name = m;
      } else if (!IsDayName(word)) {
        return false;
      }
    } else {
      return false;
    }
  }
  return true;
}

bool IsYearLike(const std::pair<std::int64_t, int>& n) { return n.second >= 3 || n.first > 31; }

bool BuildDate(const DateTokens& t, std::int64_t& day_number) {
  std::int64_t y = 0, m = 0, d = 0;
  const auto& nums = t.numbers;
  const std::int64_t this_year = Year(Now());
  if (t.month_name != 0) {
    m = t.month_name;
    if (nums.size() == 1) {
      // With one number beside the month name, "Jan 2024" means the first of that month and "Jan
      // 5" that day of the current year.
      if (IsYearLike(nums[0])) {
        y = nums[0].first;
        d = 1;
      } else {
        d = nums[0].first;
        y = this_year;
      }
    } else if (nums.size() == 2) {
      if (IsYearLike(nums[0])) {
        y = nums[0].first;
        d = nums[1].first;
      } else {
        d = nums[0].first;
        y = nums[1].first;
      }
    } else {
      return false;
    }
  } else if (nums.size() == 3) {
    // A leading year means year, month, day; otherwise month, day, year.
    if (IsYearLike(nums[0])) {
      y = nums[0].first;
      m = nums[1].first;
      d = nums[2].first;
    } else {
      m = nums[0].first;
      d = nums[1].first;
      y = nums[2].first;
      // Falls back to day first when the first number cannot be a month and the second can:
      // "25/12/2024" is December 25.
      if (m > 12 && d <= 12) std::swap(m, d);
    }
  } else if (nums.size() == 2) {
    // "1.5" is a number, not the fifth of January.
    if (t.dot_separator) return false;
    // "3/2024" is March 1, 2024. A leading year is not recognized with two numbers, so "2024/3"
    // fails the checks below.
    if (IsYearLike(nums[1])) {
      m = nums[0].first;
      y = nums[1].first;
      d = 1;
    } else {
      m = nums[0].first;
      d = nums[1].first;
      y = this_year;
      if (m > 12 && d <= 12) std::swap(m, d);
    }
  } else {
    return false;
  }
  y = WindowYear(y);
  // The month is tested before DaysInMonth, which uses it as an array index. Unlike DateSerial, a
  // day past the month's end is refused, not carried over.
  if (y < 100 || y > 9999 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, static_cast<std::int32_t>(m))) {
    return false;
  }
  day_number = SerialDay(y, m, d);
  return true;
}

bool BuildTime(const DateTokens& t, std::int64_t& seconds) {
  std::int64_t h = t.hour;
  if (t.ampm != 0) {
    if (h < 1 || h > 12) return false;
    // 12 AM becomes hour 0 and 12 PM stays 12.
    h = (h % 12) + (t.ampm == 2 ? 12 : 0);
  }
  if (h > 23 || t.minute > 59 || t.second > 59) return false;
  seconds = h * 3600 + t.minute * 60 + t.second;
  return true;
}

}  // namespace

// Writes `serial` only on success. A text with only a time falls on day 0, so "6:00" gives 0.25;
// one with only a date gets midnight.
bool ParseDateText(std::string_view text, double& serial) {
  DateTokens t;
  if (!Tokenize(text, t)) return false;
  std::int64_t day_number = 0, seconds = 0;
  const bool has_date = !t.numbers.empty() || t.month_name != 0;
  if (!has_date && !t.has_time) return false;
  if (has_date && !BuildDate(t, day_number)) return false;
  if (t.has_time && !BuildTime(t, seconds)) return false;
  serial = FromLinearSeconds(day_number * kSecondsPerDay + seconds);
  return true;
}

bool IsDate(std::string_view text) {
  double serial;
  return ParseDateText(text, serial);
}

double CDate(std::string_view text) {
  double serial;
  if (!ParseDateText(text, serial)) Raise(kErrTypeMismatch);
  return serial;
}

double DateValue(std::string_view text) { return std::trunc(CDate(text)); }

double TimeValue(std::string_view text) {
  // Rebuilds the time from its parts, so the result is not negative even for a date before day 0,
  // whose serial has a negative fraction.
  const DateParts p = SplitDate(CDate(text));
  return static_cast<double>(p.hour * 3600 + p.minute * 60 + p.second) / kSecondsPerDay;
}

}  // namespace velto::runtime
