// The toolbar's log: one line per refused message or failed step on the
// standard error stream, which the browser keeps for its native hosts.
#pragma once

#include <string_view>

namespace velto {

void TB_Log(std::string_view what);

}  // namespace velto
