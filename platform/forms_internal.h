// Helpers shared by the toolkit's own sources; not for other users.
#pragma once

#include <string>
#include <string_view>

namespace velto::platform::forms_detail {

// ASCII and 1252 lower case.
std::string Lower(std::string_view s);
// The whole text as a number (blanks around, sign, decimals, exponent, &H).
bool ParseNumber(std::string_view text, double& out);
// The number at the start of the text, 0 when there is none.
double LeadingNumber(std::string_view text);
// A caption without its "&" access marks ("&&" stands for one "&").
std::string StripAccessMarks(std::string_view caption);

}  // namespace velto::platform::forms_detail
