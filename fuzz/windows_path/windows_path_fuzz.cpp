// Windows paths and file patterns arrive from INI files, request records and
// pages: normalising them and matching names against them must never crash,
// and a normalised path must be a plain absolute path.
#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/filesys.h"
#include "runtime/paths.h"
#include "runtime/vb_error.h"

namespace {

void CheckFull(const std::string& full) {
  if (full.size() < 3 || full[1] != ':' || full[2] != '\\') __builtin_trap();
  std::size_t i = 3;
  while (i < full.size()) {
    std::size_t j = full.find('\\', i);
    if (j == std::string::npos) j = full.size();
    std::string comp = full.substr(i, j - i);
    bool last = j >= full.size() - 1;
    if (comp == "." || comp == ".." || (comp.empty() && !last)) __builtin_trap();
    i = j + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velto::runtime;
  static const bool ready = [] {
    // A prefix that does not exist keeps the fuzzer away from real files on C:.
    SetPrefix("/nonexistent/velto-fuzz-prefix");
    SetCurrentFolder("C:\\Velto Data\\param");
    SetCurrentDrive('C');
    return true;
  }();
  (void)ready;
  std::string in(reinterpret_cast<const char*>(data), size);
  if (std::size_t nl = in.find('\n'); nl != std::string::npos) {
    MatchesFilePattern(in.substr(0, nl), in.substr(nl + 1));
    in.resize(nl);
  }
  try {
    std::string full = FullWindowsPath(in);
    CheckFull(full);
    if (FullWindowsPath(full) != full) __builtin_trap();
    if (full[0] == 'C') ToNative(full);
  } catch (const VbError&) {
  }
  return 0;
}
