// The developer log: the lines a program writes to its standard error for
// whoever runs it from a terminal or reads a test's output. The user's own
// record of failures is the error log (ERR_, VeltErr.LOG); this is not it.
//
// Contract:
//   - DEV_Log writes "<program>: <text>" and a line end in one write, so
//     lines of several processes sharing one terminal never mix. A text of
//     several lines (a message box's text) keeps its line ends, carriage
//     returns made line feeds.
//   - <program> is the name set by DEV_SetProgram, else the name the program
//     was started under (velto, velto-pagegrabber, ...).
//   - A line whose level is below the threshold is not written. The
//     threshold comes from the environment variable VELTO_LOG_LEVEL (error,
//     warning, info or debug, read once); unset or unknown means info, so
//     errors, warnings and information are written and debug lines are not.
//   - Thread-safe: a line is written with one call.
#pragma once

#include <string_view>

namespace velto::runtime {

enum class DevLevel { kError = 0, kWarning = 1, kInfo = 2, kDebug = 3 };

void DEV_SetProgram(std::string_view name);
void DEV_Log(DevLevel level, std::string_view text);
// Whether a line of this level would be written (to skip building costly texts).
bool DEV_Enabled(DevLevel level);

}  // namespace velto::runtime
