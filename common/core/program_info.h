// What every program of Velto answers on its command line before it starts
// anything: --help (or -h) prints its help text, --version its name, the
// version number and the build stamp, both on standard output with exit
// code 0. Nothing else is touched: no window, no queue file, no prefix.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velto {

// The build stamp (yymmddhhnn) and the version number of this release.
inline constexpr const char* kBuildStamp = "0603011656";
inline constexpr double kVersionNumber = 2.003;

// "<program> 2.00 (build 0603011656)".
std::string PI_VersionLine(std::string_view program);

// When the arguments ask for help or the version, prints the answer and
// returns the exit code (0); otherwise nothing is printed and nothing
// returned. The first such argument decides.
std::optional<int> PI_AnswerInfoArgs(int argc, const char* const* argv, std::string_view program,
                                     std::string_view help_text);

}  // namespace velto
