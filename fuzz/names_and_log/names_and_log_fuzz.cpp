// Outside text (page titles, URL parts, control values) becomes file names
// through the name cleaners and log fields through the record writer. This
// target checks their promises on any input:
// - a cleaned name holds no refused character (bar a full path's drive colon);
// - a record written from any field texts is one line that reads back as
//   twelve fields equal to the texts with their line breaks turned to blanks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/ui/err_handler.h"
#include "common/files/pafn.h"

namespace {

std::string Normalised(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += ' ';
      ++i;
    } else if (text[i] == '\n') {
      out += ' ';
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velto;
  const std::string input(reinterpret_cast<const char*>(data), size);

  std::string cleaned = input;
  PAFN_ReplaceBadChars(cleaned, "_", kTrue);
  std::string bad;
  if (!PAFN_FindBadChars(cleaned, bad, kTrue)) std::abort();
  std::string path = input;
  PAFN_CheckPathParts(path, "-", kTrue);

  // Fields: the input split at the byte 0xFF.
  std::string f[4];
  int n = 0;
  for (char c : input) {
    if (static_cast<unsigned char>(c) == 0xFF && n < 3) {
      ++n;
    } else {
      f[n] += c;
    }
  }
  const std::string rec =
      ERR_FormatRecord(45000.5, -7, f[0], f[1], "exe", "title", true, f[2], "TextBox", f[3], f[0]);
  const std::string line = rec.substr(0, rec.size() - 2);
  if (line.find("\r\n") != std::string::npos || line.find('\n') != std::string::npos) std::abort();
  std::string back[12];
  if (!ERR_ParseRecord(line, back)) std::abort();
  if (back[3] != Normalised(f[0]) || back[4] != Normalised(f[1]) || back[8] != Normalised(f[2]) ||
      back[10] != Normalised(f[3]) || back[2] != "-7") {
    std::abort();
  }
  return 0;
}
