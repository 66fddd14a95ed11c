// Feeds arbitrary bytes from the browser's channel through the frame reader
// (split at a point the input chooses) and the JSON reader: no crash, and
// every message read is written back to a text that reads to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "web/devtools_pipe.h"
#include "web/json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velto::web;
  if (size == 0) return 0;
  const std::string_view all(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t cut = all.empty() ? 0 : data[0] % (all.size() + 1);
  DevToolsFrameReader reader(4096);
  auto check = [](std::string&& message) {
    JsonValue v;
    std::string reason;
    if (!JsonParse(message, v, reason)) {
      if (reason.empty()) std::abort();
      return;
    }
    const std::string once = JsonWrite(v);
    JsonValue again;
    if (!JsonParse(once, again, reason)) std::abort();
    if (JsonWrite(again) != once) std::abort();
  };
  if (reader.Feed(all.substr(0, cut), check)) reader.Feed(all.substr(cut), check);
  return 0;
}
