// Feeds arbitrary bytes to the reader of context-menu commands as the running
// Velto takes them from its queue: the acceptance test, the grab-record
// reader and the save request made of a record. No crash; a refusal always
// has a reason; an accepted record has only fields of allowed length, builds
// back to a record that reads to the same fields, and gives a save request
// with a link text. A field's encoding never holds "|" or ":", and a decoded
// field encodes back to the text it was read from, decoded alike.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/context_cmds.h"
#include "channel/ctx_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velto;
  const std::string command(reinterpret_cast<const char*>(data), size);

  std::string reason;
  const bool accepted = CTX_IsAcceptedCommand(command, reason);
  if (!accepted && reason.empty()) std::abort();

  CtxGrabRecord record;
  reason.clear();
  if (CTX_ParseRecord(command, record, reason)) {
    if (!accepted) std::abort();
    for (const std::string* field : {&record.target, &record.page_url, &record.link_text, &record.title}) {
      if (field->size() > kCtxFieldMax) std::abort();
    }
    if (record.image && !record.link_text.empty()) std::abort();
    CtxGrabRecord again;
    if (!CTX_ParseRecord(CTX_BuildRecord(record), again, reason)) std::abort();
    if (again.target != record.target || again.page_url != record.page_url || again.link_text != record.link_text ||
        again.title != record.title || again.image != record.image || again.save_as != record.save_as) {
      std::abort();
    }
    const IecSaveItem item =
        IEC_SaveItemOf(record.target, record.page_url, record.link_text, record.title, record.save_as, record.image);
    if (item.link_text.empty() || item.url != record.target || item.save_as != record.save_as) std::abort();
    if (item.kind != (record.image ? "GrabIMG" : "")) std::abort();
  } else if (reason.empty()) {
    std::abort();
  }

  const std::string encoded = CTX_EncodeField(command);
  if (encoded.find_first_of("|:") != std::string::npos) std::abort();
  std::string decoded;
  if (command.size() <= kCtxFieldMax && (!CTX_DecodeField(encoded, decoded) || decoded != command)) std::abort();
  if (CTX_DecodeField(command, decoded)) {
    std::string back;
    if (!CTX_DecodeField(CTX_EncodeField(decoded), back) || back != decoded) std::abort();
  }
  return 0;
}
