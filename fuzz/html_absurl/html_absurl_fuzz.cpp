// Resolves arbitrary links against arbitrary bases: no crash, and a resolved
// URL never holds a control character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "web/html_links.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velto;
  const std::string input(reinterpret_cast<const char*>(data), size);
  // The link before the first "\x1F", the base after it (or a fixed base).
  const std::size_t cut = input.find('\x1F');
  const std::string link = input.substr(0, cut);
  const std::string base =
      cut == std::string::npos ? std::string("http://a/b/c/d;p?q") : input.substr(cut + 1);
  for (const std::string& url : {HTML_AbsURL(link, base), HTML_AbsURL(base, link)}) {
    for (char ch : url) {
      const auto c = static_cast<unsigned char>(ch);
      if (c < 0x20 || c == 0x7F) std::abort();
    }
  }
  return 0;
}
