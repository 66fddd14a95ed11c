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

// The options every program answers, as its help text lists them.
inline constexpr std::string_view kPI_InfoOptions =
    "Options:\n"
    "  --help     this text\n"
    "  --version  the version of this program\n";

// The help text of a background program (the page fetcher, the localiser):
// its summary, then the options, the environment and the exit codes they
// share.
std::string PI_BackgroundHelpText(std::string_view summary);

// The one line a background program ends with (exit code 1) when it cannot
// take its window caption although no other copy holds it: the run folder
// below the prefix cannot be used.
std::string PI_RunFolderProblem();

}  // namespace velto
