/*
 * Resolves what a colour list item points at: its page file, request file, link address and text,
 * or the item that holds a given page. Chunk 1 leads to the page table, chunk 2 to the link lists,
 * and chunk 3 through the request list to a request file, whose settings are then read by link
 * number. Indexes used for lookups raise error 9 when unusable, while page numbers fall back to
 * -1. The page table and the current set window are shared state that must already be filled.
 */
#include "pages/lst_items.h"

#include <algorithm>
#include <cmath>

#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "pages/sets_settings.h"
#include "pages/uau_table.h"
#include "runtime/vb_error.h"

namespace velto {

namespace {

// A number read from outside text as an index; error 9 when it cannot be one.
std::int32_t IndexOf(std::string_view text) { return LST_ItemIndex(text); }

// The request file named by the request index before the first ";" of
// chunk 3 of the item.
std::string ReqFileOf(const std::string& item) {
  const std::string field = CHUNK_Get(3, item);
  // Without a ";" find gives npos and the whole chunk is taken; "7;12" gives request 7.
  const std::int32_t req = IndexOf(field.substr(0, field.find(';')));
  return CHUNK_Get(1, UAU_Table().ReqFileList(req));
}

// Gives -1 instead of raising, so one malformed item cannot stop the scan in LST_ItemsOfPage.
std::int32_t PageOf(const std::string& item) {
  const double value = TXT_Val(CHUNK_Get(1, item));
  return std::isfinite(value) && value >= 0 && value <= INT32_MAX ? static_cast<std::int32_t>(value) : -1;
}

}  // namespace

std::int32_t LST_ItemIndex(std::string_view text) {
  const double value = TXT_Val(text);
  // The test must precede the cast, as converting NaN or an out-of-range double is undefined.
  // Negative values pass, leaving bounds to the list being indexed.
  if (!std::isfinite(value) || value < INT32_MIN || value > INT32_MAX) runtime::Raise(runtime::kErrSubscript);
  return static_cast<std::int32_t>(value);
}

std::string LST_ItemShowFile(const std::string& item, std::string& other_OUT) {
  const std::int32_t page = PageOf(item);
  const std::string shown = UAU_GetFld(kUauFldContainer, page);
  if (!shown.empty()) {
    // The page's own file is handed back separately only when a container is shown in its place.
    other_OUT = UAU_GetFld(kUauFldFile, page);
    return shown;
  }
  other_OUT.clear();
  return UAU_GetFld(kUauFldFile, page);
}

std::string LST_ItemReqFile(const std::string& item, std::string& link_no_OUT) {
  const std::string field = CHUNK_Get(3, item);
  // Splits at the last ";", so "7;12" gives request 7 and link "12"; with no ";" the link number
  // is empty.
  const std::size_t semi = field.rfind(';');
  link_no_OUT = semi == std::string::npos ? std::string() : field.substr(semi + 1);
  const std::int32_t req = IndexOf(field.substr(0, semi));
  return CHUNK_Get(1, UAU_Table().ReqFileList(req));
}

std::int32_t LST_ItemLinkSecNo(std::int32_t n, const std::string& text, const std::string& sep) {
  const std::string chunk = CHUNK_Get(n, text);
  // rfind would match an empty separator at the chunk's end, so this case is settled first; 0
  // means no number.
  if (sep.empty()) return 0;
  const std::size_t at = chunk.rfind(sep);
  if (at == std::string::npos) return 0;
  return IndexOf(std::string_view(chunk).substr(at + sep.size()));
}

std::string LST_LinkFragment(const std::string& link_entry) {
  const std::string fragment = CHUNK_Get(3, link_entry);
  return fragment.empty() ? std::string() : "#" + fragment;
}

// Follows two hops: an entry "5|2|top" takes its address from page key 5 plus "#top", and its
// request file and text from source 2. The address is already set if the second hop raises.
void LST_ItemLinkInfo(std::int32_t link_index, const L_ListS& link_arr, const L_ListS& link_src_arr,
                      std::string& link_text_OUT, std::string& link_url_OUT,
                      std::string& from_req_file_OUT) {
  const std::string& entry = link_arr(link_index);
  link_url_OUT = CHUNK_Get(2, UAU_GetKey(IndexOf(CHUNK_Get(1, entry)))) + LST_LinkFragment(entry);
  const std::string& source = link_src_arr(IndexOf(CHUNK_Get(2, entry)));
  from_req_file_OUT = CHUNK_Get(1, source);
  link_text_OUT = CHUNK_Get(2, source);
}

std::string LST_ItemCacheDir(const std::string& item) {
  const std::string folder = INI_GetV("Main", "UseCacheDir", ReqFileOf(item), INI_MissingMode::kEmpty);
  return folder.empty() ? std::string(kLstPagesToken) : folder;
}

std::string LST_ItemPageFile(const std::string& item, std::int32_t& num_OUT, std::string& kind_OUT) {
  const std::string section = std::to_string(LST_ItemLinkSecNo(3, item, ";"));
  const std::string rec = INI_GetV(section, "OverrdPAFN", ReqFileOf(item), INI_MissingMode::kEmpty);
  const double num = TXT_Val(CHUNK_Get(2, rec));
  // An unusable number becomes 0 rather than an error.
  num_OUT = std::isfinite(num) && num >= INT32_MIN && num <= INT32_MAX ? static_cast<std::int32_t>(num) : 0;
  kind_OUT = CHUNK_Get(3, rec);
  if (kind_OUT.empty()) kind_OUT = "HTML";
  return CHUNK_Get(1, rec);
}

bool LST_ItemsOfPage(std::int32_t page, SetWin*& win_INOUT, std::string& item_OUT,
                     std::int16_t& colour_OUT, std::int32_t& item_idx_OUT,
                     const std::string& previous) {
  // The window chosen here stays in the caller's pointer, even when the result is false.
  if (win_INOUT == nullptr) win_INOUT = SET_State().CurrentSetWin;
  if (win_INOUT == nullptr) return false;
  // 1. The colour order: the marked colours, then Purple, Green, Amber,
  // Blue and Red, each once. Yellow has no list.
  std::vector<std::int16_t> order;
  const auto add = [&order](std::int16_t c) {
    if (c >= kClrBlue && c <= kClrPurple && c != kClrYellow && std::find(order.begin(), order.end(), c) == order.end()) {
      order.push_back(c);
    }
  };
  // Marked colours "2|0" give the order Amber, Blue, Purple, Green, Red.
  const std::string marked = LST_MarkedColours(*win_INOUT);
  if (!marked.empty()) {
    const std::int32_t n = CHUNK_Count(marked);
    for (std::int32_t i = 1; i <= n; ++i) add(static_cast<std::int16_t>(TXT_Val(CHUNK_Get(i, marked))));
  }
  for (std::int16_t c : {kClrPurple, kClrGreen, kClrAmber, kClrBlue, kClrRed}) add(c);
  // 2. The first colour with an item of the page gives it, stepping past
  // the item `previous` names.
  const bool has_previous = !previous.empty();
  // Without a previous item, -1 matches no colour or position.
  const double prev_colour = has_previous ? TXT_Val(CHUNK_Get(1, previous)) : -1;
  const double prev_pos = has_previous ? TXT_Val(CHUNK_Get(2, previous)) : -1;
  for (std::int16_t c : order) {
    // The first two items of the page in this list are all that can be taken.
    std::vector<std::int32_t> positions;
    const std::int32_t count = win_INOUT->pUbndLst(c);
    for (std::int32_t i = 1; i <= count && positions.size() < 2; ++i) {
      if (PageOf(win_INOUT->ListItem(c, i)) == page) positions.push_back(i);
    }
    if (positions.empty()) continue;
    std::size_t pick = 0;
    // With the page at positions 4 and 9 of Green, previous "3|4" gives 9 and "3|9" gives 4 again.
    // A sole match that was the previous one passes the search to the next colour.
    if (has_previous && prev_colour == c && prev_pos == positions[0]) {
      if (positions.size() < 2) continue;
      pick = 1;
    }
    item_idx_OUT = positions[pick];
    item_OUT = win_INOUT->ListItem(c, item_idx_OUT);
    colour_OUT = c;
    return true;
  }
  return false;
}

}  // namespace velto
