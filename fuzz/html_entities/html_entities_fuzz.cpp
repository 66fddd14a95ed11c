// Decodes arbitrary text into both targets and escapes it: no crash, the
// escape holds printable bytes only, and decoding the escape gives the text
// back whenever the text holds no "&" of its own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "web/html_entities.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velto;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string cp = HTML_DecodeEntities(text, false);
  // A decoded character is never longer than its reference; "???" marks add
  // six bytes to a name of at least one.
  if (cp.size() > size * 7 + 1) std::abort();
  (void)HTML_DecodeEntities(text, false, HtmlTarget::kUtf8);
  const std::string esc = HTML_EscNonPrintable(text, false);
  for (char ch : esc) {
    const auto c = static_cast<unsigned char>(ch);
    if (!((c >= 32 && c <= 126) || c >= 160)) std::abort();
  }
  if (text.find('&') == std::string::npos && HTML_DecodeEntities(esc, false) != text) std::abort();
  const std::string kept = HTML_EscNonPrintable(text, true);
  if (text.find('&') == std::string::npos && HTML_DecodeEntities(kept, false) != text) std::abort();
  return 0;
}
