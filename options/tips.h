// The tips of the day: one tip per dialog from tips.ini [Tips] (reached
// through the host's section-to-file map, file "::*"), stepping forward and
// back, with the switch that shows them at start.
//
// Contract:
// - Tips are "T0", "T1", ... without gaps; [Tips] "Curr No" is the number of
//   the next tip to show (missing reads 0) and every shown tip advances it,
//   so the next start shows the next tip. Tip n is shown as "Tip No" n + 1.
// - A "Curr No" past the last tip (or below 0, after Prev Tip on the first)
//   starts again at T0. With no T0 the user is told "All tips have been
//   deleted." and "Curr No" is left as it was.
// - Unless force is -1, nothing is shown while [Tips] "Show At Start" is
//   off. After every dialog the check box is written back to it.
// - OK, Esc and the close box end the tips; Next Tip and Prev Tip show the
//   next or previous one. A dialog that ends without any button (it could
//   not be shown) ends them too, so no loop runs without a user.
// - Errors of the dialog engine and the INI layer reach the caller.
#pragma once

#include <cstdint>
#include <string>

#include "platform/forms/picture.h"

namespace velto {

inline constexpr const char* kTipsSection = "Tips";

// text: "<before the header>|<after the header>".
void TIPS_Show(std::int16_t force, const platform::Picture& picture, const std::string& text);

}  // namespace velto
