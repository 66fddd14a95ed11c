#include "sets/store/set_delete.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "channel/dcreq.h"
#include "channel/queue.h"
#include "common/core/err.h"
#include "common/core/llist.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "pages/lst_items.h"
#include "pages/req_files.h"
#include "pages/uau_table.h"
#include "platform/forms/form.h"
#include "runtime/convert.h"
#include "runtime/vb_error.h"
#include "sets/window/blockssetfrm.h"
#include "sets/window/set_page_index.h"
#include "sets/state/set_state.h"

namespace velto {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Calls f(page) for every pending component entry "|-<page>|" of the item,
// written exactly (no sign, no leading zero).
template <class F>
void ForEachPendingEntry(const std::string& item, F&& f) {
  for (std::size_t at = item.find("|-"); at != std::string::npos; at = item.find("|-", at + 1)) {
    std::size_t i = at + 2;
    if (i >= item.size() || !IsDigit(item[i]) || (item[i] == '0' && i + 1 < item.size() && IsDigit(item[i + 1]))) {
      continue;
    }
    std::int64_t n = 0;
    while (i < item.size() && IsDigit(item[i]) && n <= 2147483647) n = n * 10 + (item[i++] - '0');
    if (i < item.size() && item[i] == '|' && n <= 2147483647) f(static_cast<std::int32_t>(n));
  }
}

void AddOnce(L_ListL& pages, std::int32_t page) {
  if (!pages.HasStorage()) pages.ReDim(0, 0);
  const auto& items = pages.Items();
  if (std::find(items.begin() + 1, items.end(), page) != items.end()) return;
  L_PutL(pages, -1, page);
}

}  // namespace

void LST_ItemPages(const std::string& item, L_ListL& pages) {
  // 1. The item's own page.
  AddOnce(pages, LST_ItemPageNo(item));
  // 2. The pages it still waits for: the number at the start of every piece
  //    after a "|-".
  const std::string text = item + "-";
  for (std::size_t at = text.find("|-"); at != std::string::npos; at = text.find("|-", at + 2)) {
    std::size_t i = at + 2;
    if (i >= text.size() || !IsDigit(text[i])) continue;
    std::int64_t n = 0;
    while (i < text.size() && IsDigit(text[i]) && n <= 2147483647) n = n * 10 + (text[i++] - '0');
    AddOnce(pages, n <= 2147483647 ? static_cast<std::int32_t>(n) : -1);
  }
  // 3. The link leaves its request file's list of links.
  ErrTrap t("LST_ItemPages");
  t([&] {
    std::string link_no;
    const std::string req_file = LST_ItemReqFile(item, link_no);
    if (req_file.empty()) return;
    REQ_DropLinkNo(req_file, runtime::CStr(LST_ItemLinkSecNo(3, item, ";")));
  });
}

void LST_DeleteItemsAt(std::vector<std::int32_t> positions, L_ListS& list) {
  if (positions.empty()) return;
  std::sort(positions.begin(), positions.end());
  // 1. The pages of each item, from the last position to the first.
  L_ListL pages(0, 0);
  for (auto it = positions.rbegin(); it != positions.rend(); ++it) LST_ItemPages(list(*it), pages);
  // 2. The list without them, rebuilt once; element 0 stays the blank.
  const std::int32_t ubound = list.Ubound();
  L_ListS kept(0, ubound - static_cast<std::int32_t>(positions.size()));
  std::size_t next_gone = 0;
  std::int32_t to = 0;
  for (std::int32_t i = 0; i <= ubound; ++i) {
    if (next_gone < positions.size() && positions[next_gone] == i) {
      ++next_gone;
      continue;
    }
    kept(to++) = std::move(list(i));
  }
  list = std::move(kept);
  // 3. Fetches nobody needs any more.
  UAU_WithdrawFetches(pages, "");
}

void LST_DeleteItems(const std::string& sel, L_ListS& list) {
  // 1. Positions, each once; every one must name an item.
  std::vector<std::int32_t> positions;
  const std::int32_t ubound = list.HasStorage() ? list.Ubound() : 0;
  const std::int32_t n = CHUNK_Count(sel);
  for (std::int32_t c = 1; c <= n; ++c) {
    const std::int32_t k = LST_AsPage(CHUNK_GetN(c, sel));
    if (k < 1 || k > ubound) runtime::Raise(runtime::kErrSubscript);
    if (std::find(positions.begin(), positions.end(), k) == positions.end()) positions.push_back(k);
  }
  // 2., 3. The items go, the ones after them close up.
  LST_DeleteItemsAt(std::move(positions), list);
}

void LST_SetCntArr(BlocksSetfrm& win, L_ListI& changed) {
  if (!changed.HasStorage()) {
    changed.ReDim(0, 5);
    for (std::int32_t i = 0; i <= 5; ++i) changed(i) = -1;
  } else if (changed.Ubound() < 5) {
    const std::int32_t old = changed.Ubound();
    changed.ReDimPreserve(5);
    for (std::int32_t i = old + 1; i <= 5; ++i) changed(i) = -1;
  }
  // A number outside the colours names no list.
  std::int16_t c[5];
  for (std::int32_t i = 1; i <= 5; ++i) {
    const auto v = static_cast<std::int64_t>(changed(i));
    c[i - 1] = v < -32768 || v > 32767 ? std::int16_t{-1} : static_cast<std::int16_t>(v);
  }
  SET_Ops().pSetCnt(win, c[0], c[1], c[2], c[3], c[4]);
}

std::vector<BlocksSetfrm*> SET_LoadedWins() {
  std::vector<BlocksSetfrm*> wins;
  for (platform::Form& f : platform::Forms()) {
    auto* w = dynamic_cast<BlocksSetfrm*>(&f);
    if (w != nullptr && w->IsLoaded() && CHUNK_Get(1, w->Tag()) == kSetWinKind) wins.push_back(w);
  }
  return wins;
}

void UAU_DropPagesInUse(L_ListL& pages, const std::string& skip_tag) {
  if (!pages.HasStorage() || pages.Ubound() < 1) return;
  std::unordered_set<std::int32_t> asked(pages.Items().begin() + 1, pages.Items().end());
  std::unordered_set<std::int32_t> used;
  // Each Blue and Amber item is read once: its page and its pending entries.
  for (BlocksSetfrm* w : SET_LoadedWins()) {
    if (w->Tag() == skip_tag) continue;
    for (std::int16_t c : {kColBlue, kColAmber}) {
      const L_ListS* list = w->ColourList(c);
      if (list == nullptr || !list->HasStorage()) continue;
      for (const std::string& item : list->Items()) {
        if (item.empty()) continue;
        if (const std::int32_t p = LST_ItemPageNo(item); asked.count(p) != 0) used.insert(p);
        ForEachPendingEntry(item, [&](std::int32_t p) {
          if (asked.count(p) != 0) used.insert(p);
        });
      }
    }
  }
  if (used.empty()) return;
  L_ListL left(0, 0);
  left(0) = pages(0);
  for (std::int32_t i = 1; i <= pages.Ubound(); ++i) {
    if (used.count(pages(i)) == 0) L_PutL(left, -1, pages(i));
  }
  pages = std::move(left);
}

void UAU_WithdrawFetches(L_ListL& pages, const std::string& skip_tag) {
  // 1. Pages a waiting item of a loaded set still uses are kept.
  UAU_DropPagesInUse(pages, skip_tag);
  if (!pages.HasStorage()) return;
  // 2. The queued request of each page left is erased.
  const std::string& queue = DC_ReqQueuePath();
  for (std::int32_t i = 1; i <= pages.Ubound(); ++i) {
    const std::string ref = UAU_GetFld(kUauFldFetchId, pages(i));
    const std::size_t bracket = ref.find(']');
    if (ref.empty() || bracket == std::string::npos || queue.empty()) continue;
    const std::int32_t channel = LST_AsPage(TXT_Val(ref.substr(0, bracket)));
    const std::int32_t entry = LST_AsPage(TXT_Val(ref.substr(bracket + 1)));
    if (channel < 0 || entry < 1) continue;
    Q_EraseEntry(queue, entry, channel, kQSideFileSize);
  }
  // 3. And no fetch of it is pending any more.
  for (std::int32_t i = pages.Ubound(); i >= 1; --i) UAU_DropPending(pages(i));
}

}  // namespace velto
