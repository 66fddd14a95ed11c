#include "web/http_fields.h"

#include "runtime/text.h"

namespace velto {

namespace {

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && runtime::IsSpaceOrTab(s.front())) s.remove_prefix(1);
  while (!s.empty() && runtime::IsSpaceOrTab(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

void HTTP_HdrFields(std::string_view header, std::string& content_type_OUT,
                    std::string& transfer_encoding_OUT, std::string& location_OUT,
                    std::string& content_encoding_OUT) {
  // 1. Clear the four outputs.
  content_type_OUT.clear();
  transfer_encoding_OUT.clear();
  location_OUT.clear();
  content_encoding_OUT.clear();
  // 2. Each CR LF line: the name before the first ":", the value after it.
  std::size_t start = 0;
  while (start <= header.size()) {
    std::size_t end = header.find("\r\n", start);
    if (end == std::string_view::npos) end = header.size();
    const std::string_view line = header.substr(start, end - start);
    start = end + 2;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) continue;
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = TrimBlanks(line.substr(colon + 1));
    // 3. The four known names; the last line of a name wins.
    if (runtime::TextEquals(name, "content-type")) {
      content_type_OUT.assign(value);
    } else if (runtime::TextEquals(name, "transfer-encoding")) {
      transfer_encoding_OUT.assign(value);
    } else if (runtime::TextEquals(name, "location")) {
      location_OUT.assign(value);
    } else if (runtime::TextEquals(name, "content-encoding")) {
      content_encoding_OUT.assign(value);
    }
  }
}

}  // namespace velto
