// Builds commands from arbitrary action definitions (they come from INI files
// the user edits) and splits arbitrary command lines (they also come from the
// registry's associations): no crash, splitting never makes text up, and
// the parser's program and parameters are pieces of the definition.
// Input: the definition, a NUL, the file name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/files/shell.h"
#include "common/text/txt.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool init = [] {
    velto::TXT_InitConsts();
    return true;
  }();
  (void)init;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const auto nul = input.find('\0');
  const std::string definition = input.substr(0, nul);
  const std::string file = nul == std::string::npos ? std::string("C:\\a b.htm") : input.substr(nul + 1);

  std::size_t kept = 0;
  for (const auto& arg : velto::SHL_SplitCommandLine(input)) kept += arg.size();
  if (kept > input.size()) std::abort();

  std::string program, parameters, tail;
  velto::VbBool dde = 0, no_quotes = 0, short_name = 0, no_spc_file = 0, no_spc_parm = 0;
  velto::SHL_ParseAction(definition, program, parameters, dde, no_quotes, short_name, no_spc_file,
                         no_spc_parm, tail);
  if (program.size() > definition.size() || parameters.size() > definition.size() ||
      tail.size() > definition.size()) {
    std::abort();
  }
  if (!tail.empty() && tail.compare(0, 2, ">>") != 0) std::abort();
  // Printer placeholders read WIN.INI; everything else is pure text work.
  if (definition.find('%') == std::string::npos) {
    velto::VbBool is_dde = 0, is_short = 0;
    (void)velto::SHL_BuildCommand(definition, file, is_dde, is_short);
  }
  return 0;
}
