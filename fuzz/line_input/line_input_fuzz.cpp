// Line Input reads files that came from outside (fetched pages, INI files,
// CSV imports): whatever the bytes, it must give lines without line-end
// characters that, with their ends, account for every byte of the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "runtime/paths.h"
#include "runtime/vbfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velto::runtime;
  static const std::string path = [] {
    char dir[] = "/tmp/velto-fuzz-XXXXXX";
    if (!mkdtemp(dir)) std::abort();
    return std::string(dir) + "/input.txt";
  }();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  std::string in(reinterpret_cast<const char*>(data), size);
  std::size_t ends = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (in[i] == '\n') ++ends;
    if (in[i] == '\r') ++ends, i += (i + 1 < size && in[i + 1] == '\n') ? 1 : 0;
  }
  std::size_t end_bytes = 0;
  for (char c : in) end_bytes += (c == '\r' || c == '\n');

  std::int16_t n = FreeFile();
  Open(ToWindows(path), OpenMode::Input, n);
  std::size_t lines = 0;
  std::size_t line_bytes = 0;
  while (!Eof(n)) {
    std::string line = LineInput(n);
    if (line.find_first_of("\r\n") != std::string::npos) __builtin_trap();
    line_bytes += line.size();
    ++lines;
  }
  Close(n);
  if (line_bytes + end_bytes != size) __builtin_trap();
  // Every line end closes a line; a last line without an end is one more.
  bool open_tail = size > 0 && in.back() != '\r' && in.back() != '\n';
  if (lines != ends + (open_tail ? 1 : 0)) __builtin_trap();
  unlink(path.c_str());
  return 0;
}
