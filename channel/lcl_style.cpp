#include "channel/lcl_style.h"

#include <unordered_map>

#include "channel/lcl_file_read.h"
#include "channel/lcl_page_fs.h"
#include "channel/lcl_state.h"
#include "common/core/host_hooks.h"
#include "common/files/fo.h"
#include "runtime/text.h"

namespace velto {

namespace {

constexpr std::string_view kUrlOpen = "url(";
constexpr std::string_view kSheetHead = "\r\n/* \r\n<!--ORL\r\n";
constexpr std::string_view kSheetTail = "\r\nORL--> */\r\n";

bool IsQuote(char c) { return c == '"' || c == '\''; }

// The text of a localised sheet without the block an earlier run put in
// front of it; `keys`/`values` receive that block.
std::string WithoutOldBlock(const std::string& text, std::vector<std::string>& keys,
                            std::vector<std::string>& values) {
  if (!text.starts_with(kSheetHead)) return text;
  const std::size_t end = text.find(kSheetTail);
  if (end == std::string::npos) return text;
  LCL_ParseInfoBlock(std::string_view(text).substr(0, end + kSheetTail.size()), keys, values, -1);
  return text.substr(end + kSheetTail.size());
}

}  // namespace

void LCL_RewriteStyleURLs(const std::string& prefix, std::string& text_INOUT, LclPageContext& ctx) {
  // 1. The style sheet's addresses and the references that name them.
  std::vector<std::string> addresses, references, properties;
  LCL_ScanStyleURLs(text_INOUT, addresses, references, properties);
  if (references.size() <= 1) return;
  const std::string base = LCL_URLNoQuery(ctx.URL);
  // 2, 3. The new reference of each raw inner text.
  std::unordered_map<std::string, std::string> replacement;
  for (std::size_t i = 1; i < references.size(); ++i) {
    const std::string kind = runtime::UCase(prefix) + "." + properties[i];
    const std::string local = LCL_ComponentRef(LCL_ResolveLink(addresses[i], base), kind, ctx);
    const std::string& ref = references[i];
    const std::string raw = ref.substr(kUrlOpen.size(), ref.size() - kUrlOpen.size() - 1);
    const std::string lead = runtime::TabsToBlanksTrimmed(raw);
    std::string fresh;
    const std::size_t at = addresses[i].empty() ? std::string::npos : raw.find(addresses[i]);
    if (!lead.empty() && IsQuote(lead[0]) && at != std::string::npos) {
      // The address keeps its own quotes, wherever they stand.
      fresh = raw.substr(0, at) + local + raw.substr(at + addresses[i].size());
    } else if (!lead.empty() && IsQuote(lead[0])) {
      fresh = std::string(1, lead[0]) + local + std::string(1, lead[0]);
    } else {
      fresh = "\"" + local + "\"";
    }
    replacement.emplace(raw, std::string(kUrlOpen) + fresh + ")");
  }
  // 4. Every "url(" in any letter case whose inner text is a recorded one.
  const std::string lower = runtime::LowerAscii(text_INOUT);
  std::string out;
  out.reserve(text_INOUT.size() + 64 * replacement.size());
  std::size_t pos = 0;
  for (;;) {
    const std::size_t at = lower.find(kUrlOpen, pos);
    if (at == std::string::npos) break;
    const std::size_t inner = at + kUrlOpen.size();
    const std::size_t close = text_INOUT.find(')', inner);
    if (close == std::string::npos) break;
    const auto it = replacement.find(text_INOUT.substr(inner, close - inner));
    if (it == replacement.end()) {
      out.append(text_INOUT, pos, inner - pos);
      pos = inner;
      continue;
    }
    out.append(text_INOUT, pos, at - pos);
    out += it->second;
    pos = close + 1;
  }
  out.append(text_INOUT, pos, std::string::npos);
  text_INOUT = std::move(out);
}

void LCL_LocaliseStyleFile(const std::string& path, const std::string& url,
                           std::string& mark_list_INOUT, const ShowFlags& flags,
                           double request_time, std::int32_t page_index,
                           const std::string& cache_folder, std::string& summary_OUT,
                           std::string* whole_OUT) {
  summary_OUT.clear();
  if (whole_OUT) whole_OUT->clear();
  // The sheet's folders are asked once for all its names.
  LclPageFs page_fs;
  // 1. The whole style sheet, or nothing when it cannot be read: one open
  // for reading where it gives what the checked opener would.
  std::string text, reason, details = "-1";
  VbBool cut = kFalse, past_end = kFalse;
  bool head_cut = false;
  const bool read_once = LCL_ReadChecked(path, 0, text, head_cut);
  bool read = read_once;
  if (!read_once) {
    std::int32_t to_read = 0;
    FO_State().FO_MissingMode = "C";
    read = FO_ReadText(path, 1, 0, kFalse, text, cut, to_read, reason, past_end, details) != kFalse;
    FO_State().FO_MissingMode = "E";
  }
  if (!read) {
    if (page_index >= 0) PG_AddExtraInfo(page_index, 9, "80");
    return;
  }
  // 2. A sheet localised before loses its old block and keeps its addresses.
  LclComponentLists lists;
  LclPageContext ctx;
  LCL_InitPageContext(ctx, url);
  ctx.MarkList = &mark_list_INOUT;
  ctx.Flags = flags;
  ctx.RequestTime = request_time;
  ctx.PageIndex = page_index;
  ctx.CacheFolder = cache_folder;
  ctx.Lists = &lists;
  std::vector<std::string> keys, values;
  std::string sheet = WithoutOldBlock(text, keys, values);
  LCL_TakeOldAddresses(ctx, keys, values);
  LCL_RewriteStyleURLs("STYLE", sheet, ctx);
  // 3. A style sheet without components stays as it was.
  if (!lists.HasKinds()) {
    if (read_once && whole_OUT) *whole_OUT = std::move(text);
    return;
  }
  // 4, 5. The sheet is written again behind its information block.
  LclOutput out(path);
  out.Reserve(sheet.size() + 1024);
  LCL_WriteInfoBlock(out, kSheetHead, lists, url, flags, cut != kFalse, cache_folder);
  LCL_PutText(out, kSheetTail);
  LCL_PutText(out, sheet);
  if (!out.Commit(reason)) {
    if (page_index >= 0) PG_AddExtraInfo(page_index, 9, "81");
    return;
  }
  ++LCL_State().StyleSheetsWritten;
  summary_OUT = std::string("True|") + (cut ? "-1" : "0");
  if (whole_OUT) *whole_OUT = std::move(out.Text());
}

}  // namespace velto
