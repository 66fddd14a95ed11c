// Another installation's request-file paths on arbitrary input: the input is
// a request-file path and, after a NUL byte, that installation's pages
// folder. Wherever the path points, its copy lands inside the local pages
// folder: below it as written, and below it once dot segments and links are
// resolved.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_files.h"
#include "runtime/paths.h"
#include "sets/saved/set_otherdrive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velto;
  static const std::string root = fuzz::MakeRoot("otherpaths");
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string req = fuzz::InputPart(input, 0);
  const std::string other = fuzz::InputPart(input, 1);
  const std::string local = "C:\\Velto Data\\pages\\";
  const std::string target = SET_MapOtherReqFile(req, other, local);
  if (target.size() <= local.size() || target.compare(0, local.size(), local) != 0) std::abort();
  const std::string rest = target.substr(local.size());
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = rest.find('\\', start);
    const std::string part = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part.empty() || part == "." || part == ".." || part.find('/') != std::string::npos) std::abort();
    if (end == std::string::npos) break;
    start = end + 1;
  }
  const std::string base = runtime::ResolvedNative(local);
  const std::string resolved = runtime::ResolvedNative(target);
  if (resolved.compare(0, base.size(), base) != 0) std::abort();
  return 0;
}
