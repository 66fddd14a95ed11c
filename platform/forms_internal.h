// Helpers shared by the toolkit's own sources; not for other users.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/forms.h"

namespace velto::platform::forms_detail {

// A caption without its "&" access marks ("&&" stands for one "&").
std::string StripAccessMarks(std::string_view caption);
// Error 450 unless the property was given exactly `n` arguments.
void NeedArgs(PropArgs args, std::size_t n);

}  // namespace velto::platform::forms_detail
