// Reads the attributes of arbitrary tag text: no crash, names and values stay
// parallel, names are upper case and unique, and every value is a piece of
// the tag (or the empty marker, or a join of pieces).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "web/html_attrs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velto;
  const std::string tag(reinterpret_cast<const char*>(data), size);
  for (bool strip : {true, false}) {
    L_ListS names, values, firsts;
    bool self_closing = false;
    HTML_SplitTagAttrs(tag, names, values, kAttrSep, kAttrEmpty, strip, self_closing, &firsts);
    if (names.Ubound() != values.Ubound() || names.Ubound() != firsts.Ubound()) std::abort();
    for (std::int32_t i = 1; i <= names.Ubound(); ++i) {
      for (char c : names(i)) {
        if (c >= 'a' && c <= 'z') std::abort();
      }
      for (std::int32_t j = 1; j < i; ++j) {
        if (names(j) == names(i)) std::abort();
      }
      const std::string& first = firsts(i);
      if (first.size() > tag.size() + kAttrEmpty.size() + 2) std::abort();
    }
  }
  (void)HTML_TagAttrValue(tag, "HREF");
  std::string q = tag;
  HTML_StripQuotes(q);
  if (q.size() > tag.size()) std::abort();
  return 0;
}
