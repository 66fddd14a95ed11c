#include "web/http_fields.h"

namespace velto {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool NameIs(std::string_view name, std::string_view lower) {
  if (name.size() != lower.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != lower[i]) return false;
  }
  return true;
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
    if (NameIs(name, "content-type")) {
      content_type_OUT.assign(value);
    } else if (NameIs(name, "transfer-encoding")) {
      transfer_encoding_OUT.assign(value);
    } else if (NameIs(name, "location")) {
      location_OUT.assign(value);
    } else if (NameIs(name, "content-encoding")) {
      content_encoding_OUT.assign(value);
    }
  }
}

}  // namespace velto
