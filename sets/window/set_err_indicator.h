// The red "E" error indicator of a set window.
//
// Counter 6 of the counters panel (fCnt) is the error indicator: loaded the
// first time an error is logged while no error box is shown, and kept for
// the rest of the run. It is a 300-twip label with a red "E" on white that
// sits at the start of the Purple counter's block: it takes the Yellow
// counter's (4) left edge and the Purple counter's (5) top, and the Purple
// counter moves right and narrows by the indicator's width. The Yellow
// counter is the reference, so laying it out again gives the same result;
// a new layout of the counters puts the indicator back in its place.
// A click on it opens the quality-feedback item (set_counter_events.cpp).
#pragma once

#include <cstdint>
#include <string_view>

#include "sets/state/set_state.h"

namespace velto {

inline constexpr std::int16_t kCntErrIndicator = 6;
inline constexpr float kErrIndicatorWidth = 300;
inline constexpr std::string_view kErrIndicatorTip =
    "Errors have occurred and details have been logged.\r\r"
    "Help / Problems - Quality Feedback Agent [on the Help menu] will help you to report the problem.";

// Loads the indicator on `win` when it is not there yet and lays it out.
void ERRIND_Show(BlocksSetfrm& win);
// Lays the indicator out again when `win` has one (after the counters moved).
void ERRIND_Relayout(BlocksSetfrm& win);

}  // namespace velto
