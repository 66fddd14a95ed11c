/*
 * Builds the texts a program shows about itself and answers information options on standard
 * output. The argument scan takes its help text ready-made but builds the version line only on
 * request; no state is kept between calls.
 */
#include "common/core/program_info.h"

#include <cstdio>

#include "runtime/paths.h"

namespace velto {

std::string PI_VersionLine(std::string_view program) {
  char number[16];
  // Two decimals are kept, so 2.003 becomes "2.00"; longer text would be cut at 15 characters.
  std::snprintf(number, sizeof number, "%.2f", kVersionNumber);
  return std::string(program) + " " + number + " (build " + kBuildStamp + ")";
}

std::string PI_BackgroundHelpText(std::string_view summary) {
  std::string text(summary);
  text += "\n";
  text += kPI_InfoOptions;
  text +=
      "\n"
      "Environment:\n"
      "  VELTO_PREFIX  the folder that stands for drive C: and holds the run folder\n"
      "                (default: ~/.velto); scripts/install lays it out.\n"
      "\n"
      "Exit codes: 0 when asked to quit or when another copy is already running,\n"
      "1 when it cannot start (the reason is printed on standard error).\n";
  return text;
}

std::optional<int> PI_AnswerInfoArgs(int argc, const char* const* argv, std::string_view program,
                                     std::string_view help_text) {
  // Unknown arguments are passed over: "x --version --help" prints only the version.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      // Written by length, since a string_view need not end in a null.
      std::fwrite(help_text.data(), 1, help_text.size(), stdout);
      std::fflush(stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("%s\n", PI_VersionLine(program).c_str());
      std::fflush(stdout);
      return 0;
    }
  }
  // Empty means carry on; test for presence, because an answered request holds 0.
  return std::nullopt;
}

std::string PI_RunFolderProblem() {
  return "cannot use the run folder " + runtime::Prefix() + "/run (set VELTO_PREFIX to a writable folder)";
}

}  // namespace velto
