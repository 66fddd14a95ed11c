// Dates of the language runtime. A date is a Double serial: the whole part
// counts days from 30 December 1899 (day 0; earlier days negative) and the
// fraction is the time of day. For a negative serial the fraction still
// counts forward from midnight, so -1.25 is 29 December 1899 06:00. Valid
// dates run from 1 January 100 to 31 December 9999.
//
// The user's conventions are fixed to English (United States) for now and
// live in one place, UserLocale(): month/day names, the short date order
// m/d/yyyy (also the reading order of an ambiguous "1/2/2024"), separators.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace velto::runtime {

struct LocaleInfo {
  std::array<std::string_view, 12> month_names;
  std::array<std::string_view, 12> month_abbrevs;
  std::array<std::string_view, 7> day_names;  // Sunday first
  std::array<std::string_view, 7> day_abbrevs;
  std::string_view short_date;   // as a format pattern
  std::string_view medium_date;
  std::string_view long_date;
  std::string_view long_time;
  std::string_view medium_time;
  std::string_view short_time;
  char date_separator;
  char time_separator;
  char decimal_point;
  char thousands_separator;
  std::string_view am;
  std::string_view pm;
  std::string_view currency_symbol;
};
const LocaleInfo& UserLocale();

enum VbDayOfWeek : int {
  vbUseSystemDayOfWeek = 0, vbSunday = 1, vbMonday, vbTuesday, vbWednesday, vbThursday, vbFriday,
  vbSaturday
};
enum VbFirstWeekOfYear : int { vbUseSystem = 0, vbFirstJan1 = 1, vbFirstFourDays = 2, vbFirstFullWeek = 3 };

inline constexpr double kMinDateSerial = -657434.0;  // 100-01-01
inline constexpr double kMaxDateSerial = 2958465.0;  // 9999-12-31

// A date broken into its fields, the time rounded to the nearest second.
struct DateParts {
  std::int32_t year = 1899, month = 12, day = 30;
  std::int32_t hour = 0, minute = 0, second = 0;
  std::int64_t day_number = 0;  // whole days from 1899-12-30
};
// Raises error 6 for a serial outside the valid dates.
DateParts SplitDate(double serial);

// Years 0..29 mean 2000..2029 and 30..99 mean 1930..1999; months and days
// outside their range roll over into the next or previous ones. A result
// outside the valid dates raises error 5.
double DateSerial(std::int32_t year, std::int32_t month, std::int32_t day);
// Hours, minutes and seconds of any size, rolling over into days.
double TimeSerial(std::int32_t hour, std::int32_t minute, std::int32_t second);

std::int32_t Year(double serial);
std::int32_t Month(double serial);
std::int32_t Day(double serial);
std::int32_t Hour(double serial);
std::int32_t Minute(double serial);
std::int32_t Second(double serial);
// 1..7 counted from `first_day` (Sunday by default).
std::int32_t Weekday(double serial, int first_day = vbSunday);

// Intervals: "yyyy" years, "q" quarters, "m" months, "y"/"d"/"w" days,
// "ww" weeks, "h" hours, "n" minutes, "s" seconds. An unknown interval or a
// result outside the valid dates raises error 5. The number is rounded to a
// whole one; adding months keeps the day, or the month's last day.
double DateAdd(std::string_view interval, double number, double serial);
// Boundaries crossed from date1 to date2 ("ww" counts weeks starting on
// `first_day`, "w" whole seven-day spans).
std::int64_t DateDiff(std::string_view interval, double date1, double date2,
                      int first_day = vbSunday, int first_week = vbFirstJan1);
// One field of the date; "ww" follows `first_week`.
std::int32_t DatePart(std::string_view interval, double serial, int first_day = vbSunday,
                      int first_week = vbFirstJan1);

// Text to date: "yyyy-mm-dd", "dd mmm yyyy", "mmm dd, yyyy", "m/d/yyyy"
// (a first number above 12 is read as the day), "yyyy/mm/dd", month names
// in full or abbreviated, optional weekday names, and times "h:nn[:ss]"
// with optional AM/PM (also "h AM"), before or after the date.
bool ParseDateText(std::string_view text, double& serial);
bool IsDate(std::string_view text);
// Error 13 when the text is no date.
double CDate(std::string_view text);
double DateValue(std::string_view text);  // date part only
double TimeValue(std::string_view text);  // time part only
inline double CDate(const char* text) { return CDate(std::string_view(text)); }

// The serial as one continuous time line (days plus fraction) and back.
double DateToLinear(double serial);
double LinearToDate(double linear);

}  // namespace velto::runtime
