// Velto's start-up: the whole start runs as one ordered sequence (START_Main)
// and then returns, leaving the program alive in its message loop, driven by
// the timers of the scheduler window.
//
// Single instance: the marker window "Velto MainTmrFrm" is taken atomically
// as the instance test itself (of two Velto started together exactly one
// gets it). A start with a context command while Velto runs hands the
// command over through the context-command queue and ends with code 0; any
// other second start shows "Cannot start two copies of Velto" and ends with
// code kExitSecondCopy. The temporary files of command jobs are cleared only
// by the instance that holds the marker, never under a running Velto's job.
//
// Errors: up to the marker (step 13) any error ends the start with a
// non-zero code; from step 14 on an error is logged and the next step runs.
#pragma once

#include <cstdint>
#include <string>

namespace velto {

inline constexpr int kExitSecondCopy = 1;
inline constexpr int kExitStartFailed = 5;
// How long a restart ("/RSTRT") waits for the ending Velto to free the marker.
inline constexpr float kRestartMarkerWaitSecs = 10.0f;
// The clean-up runs this long after the start.
inline constexpr double kCleanupDelaySecs = 120;

// The client id of this run: "Hoard", the date, the clock and the process
// id, so ids of different days and of processes started in the same
// hundredth of a second never meet.
std::string START_NewClientID();

// Runs the start-up with the given command line (the text after the
// program name).
void START_Main(const std::string& command_line);

// The text of "velto --help".
std::string START_HelpText();

// The tips of the day over the scheduler window's picture (force: -1 always,
// 0 as the start-up switch says; text: a welcome text in their place).
void START_ShowTips(std::int16_t force, const std::string& text);

}  // namespace velto
