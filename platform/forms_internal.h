// Helpers shared by the toolkit's own sources; not for other users.
#pragma once

#include <string>
#include <string_view>

namespace velto::platform::forms_detail {

// ASCII and 1252 lower case.
std::string Lower(std::string_view s);
// Rounding half to even.
double RoundEven(double v);
// A caption without its "&" access marks ("&&" stands for one "&").
std::string StripAccessMarks(std::string_view caption);

}  // namespace velto::platform::forms_detail
