// The INI layer's escape decoding and split-entry reading on arbitrary input:
// every value the writer can keep must come back unchanged, decoding any text
// must not crash, and a file with arbitrary split entries must read (or fail
// with a run-time error) without crashing.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "common/ini/ini.h"
#include "common/text/txt.h"
#include "runtime/paths.h"
#include "runtime/vb_error.h"

namespace {

bool Keepable(const std::string& v) {
  if (!v.empty() && v.front() == ' ') return false;  // leading blanks are trimmed by design
  for (std::size_t i = 0; i < v.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(v[i]);
    if (c == '\r' && i + 1 < v.size() && v[i + 1] == '\n') {
      ++i;
      continue;
    }
    if (c <= 13) return false;
  }
  return true;
}

const std::string& Root() {
  static const std::string root = [] {
    std::string r = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                    "/velto-ini-fuzz-" + std::to_string(getpid());
    std::filesystem::create_directories(r + "/drive_c");
    velto::runtime::SetPrefix(r);
    velto::TXT_InitConsts();
    return r;
  }();
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  // 1. Decoding any text.
  std::string decoded = input;
  velto::INI_Unescape(decoded);
  // 2. Round trip of the value profile, as a read gives the stored text back.
  if (Keepable(input)) {
    std::string stored = velto::INI_EscapeValue(input);
    while (!stored.empty() && stored.back() == ' ') stored.pop_back();
    velto::INI_Unescape(stored);
    if (stored != input) std::abort();
  }
  // 3. The input as an INI file with split entries.
  std::ofstream(Root() + "/drive_c/f.ini", std::ios::binary | std::ios::trunc) << input;
  try {
    velto::INI_GetV("S", "k", "C:\\f.ini", velto::INI_MissingMode::kMarker);
  } catch (const velto::runtime::VbError&) {
  }
  velto::INI_State().reset();
  return 0;
}
