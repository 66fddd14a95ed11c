// The language's Format function. Named formats (any letter case): "General
// Date", "Long Date", "Medium Date", "Short Date", "Long Time", "Medium
// Time", "Short Time", "General Number", "Currency", "Fixed", "Standard",
// "Percent", "Scientific", "Yes/No", "True/False", "On/Off". Otherwise a
// pattern of up to four ";" sections made of
//   dates: d dd ddd dddd ddddd dddddd w ww m mm mmm mmmm q y yy yyyy h hh n nn
//          s ss ttttt c AM/PM am/pm A/P a/p AMPM, "/" and ":" (m or mm right
//          after an hour placeholder means minutes);
//   numbers: 0 # . , (thousands; scaling by 1000 right before the point or
//          the end) % E+ E- e+ e-, sections positive;negative;zero;null;
//   text: @ & < > ! , sections non-empty;empty;
// with literal characters, "\" escapes and double-quoted literals. A text
// that is numeric formats as a number; a text that reads as a date formats
// with date patterns; any other text meets numeric patterns unchanged.
// English (United States) conventions, from UserLocale().
#pragma once

#include <string>
#include <string_view>

#include "runtime/date.h"
#include "runtime/variant.h"

namespace velto::runtime {

std::string Format(const Variant& value, std::string_view pattern = {}, int first_day = vbSunday,
                   int first_week = vbFirstJan1);
// A Double taken as a date serial.
std::string FormatDate(double serial, std::string_view pattern, int first_day = vbSunday,
                       int first_week = vbFirstJan1);

}  // namespace velto::runtime
