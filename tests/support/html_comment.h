// Test reading of HTML comments as a browser reads them.
#pragma once

#include <cstddef>
#include <string>

namespace velto::testing {

// True when the byte at `pos` lies inside an HTML comment, as a browser
// reads comments ("<!--" opens, "-->" or "--!>" closes).
inline bool InsideComment(const std::string& page, std::size_t pos) {
  bool in = false;
  for (std::size_t i = 0; i < pos && i < page.size(); ++i) {
    if (!in && page.compare(i, 4, "<!--") == 0) {
      in = true;
      i += 3;
    } else if (in && page.compare(i, 3, "-->") == 0) {
      in = false;
      i += 2;
    } else if (in && page.compare(i, 4, "--!>") == 0) {
      in = false;
      i += 3;
    }
  }
  return in;
}

}  // namespace velto::testing
