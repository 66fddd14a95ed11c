// The language's Like operator: "*" any run of characters, "?" any one
// character, "#" one digit, "[list]" one character of the list (ranges as
// "a-z"; every other character, a comma too, is a member) and "[!list]" one
// character outside it. An unterminated "[" or a descending range raises
// error 93. Binary compare matches bytes exactly; text compare ignores case.
#pragma once

#include <string_view>

#include "runtime/text.h"

namespace velto::runtime {

bool Like(std::string_view text, std::string_view pattern, CompareMode mode = vbBinaryCompare);

}  // namespace velto::runtime
