// Feeds arbitrary bytes through the native host's frame reader (split at a
// point the input chooses) and every message read through the JSON reader,
// and the same bytes through the grab-record reader Velto uses: no crash, a
// refusal always has a reason, and a record read back builds to a record that
// reads to the same fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "channel/ctx_record.h"
#include "toolbar/native_host.h"
#include "web/json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velto;
  if (size == 0) return 0;
  const std::string_view all(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t cut = all.empty() ? 0 : data[0] % (all.size() + 1);

  NativeFrameReader reader;
  std::vector<NativeFrameReader::Event> events;
  reader.Feed(all.substr(0, cut), events);
  reader.Feed(all.substr(cut), events);
  for (const auto& e : events) {
    if (!e.ok) {
      if (e.text.empty()) std::abort();
      continue;
    }
    if (e.text.size() > kNativeMessageMax) std::abort();
    web::JsonValue v;
    std::string reason;
    if (!web::JsonParse(e.text, v, reason) && reason.empty()) std::abort();
  }

  CtxGrabRecord record;
  std::string reason;
  if (CTX_ParseRecord(all, record, reason)) {
    CtxGrabRecord again;
    if (!CTX_ParseRecord(CTX_BuildRecord(record), again, reason)) std::abort();
    if (again.target != record.target || again.page_url != record.page_url || again.link_text != record.link_text ||
        again.title != record.title || again.image != record.image || again.save_as != record.save_as) {
      std::abort();
    }
  } else if (reason.empty()) {
    std::abort();
  }
  std::string accept_reason;
  if (!CTX_IsAcceptedCommand(all, accept_reason) && accept_reason.empty()) std::abort();
  return 0;
}
