#include "sets/lists/lst_recheck.h"

#include <algorithm>
#include <vector>

#include "common/core/page_check.h"
#include "common/files/pafn.h"
#include "common/text/chunk.h"
#include "pages/lst_colour.h"
#include "pages/lst_items.h"
#include "pages/req_add.h"
#include "pages/req_files.h"
#include "pages/uau_table.h"
#include "runtime/clock.h"
#include "runtime/vb_error.h"
#include "sets/window/blockssetfrm.h"

namespace velto {

namespace {

std::vector<std::int32_t> Positions(const std::string& text) {
  std::vector<std::int32_t> out;
  const std::int32_t n = text.empty() ? 0 : CHUNK_Count(text);
  for (std::int32_t c = 1; c <= n; ++c) {
    const std::string chunk = CHUNK_Get(c, text);
    if (!chunk.empty()) out.push_back(LST_ItemIndex(chunk));
  }
  return out;
}

bool Holds(const std::vector<std::int32_t>& list, std::int32_t value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

void AddChanged(L_ListI& changed, std::int16_t colour) {
  std::int32_t start = 1;
  if (L_FindI(changed, colour, start) < 0) L_PutI(changed, -1, colour);
}

// The "|" text without its chunks equal to `chunk`.
std::string WithoutChunk(const std::string& text, const std::string& chunk) {
  std::string out;
  std::size_t start = 0;
  bool first = true;
  for (;;) {
    const std::size_t bar = text.find('|', start);
    const std::string_view piece = std::string_view(text).substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    if (piece != chunk) {
      if (!first) out += '|';
      out.append(piece);
      first = false;
    }
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return out;
}

}  // namespace

void LST_RecheckItems(BlocksSetfrm& win, const std::string& sel, std::int16_t from,
                      L_ListI& changed_OUT, const std::string& moves, std::int16_t to) {
  // 1.-2. Every position once, highest first.
  const std::vector<std::int32_t> checked = Positions(sel);
  std::vector<std::int32_t> all = checked;
  for (std::int32_t m : Positions(moves)) {
    if (!Holds(all, m)) all.push_back(m);
  }
  std::sort(all.begin(), all.end(), std::greater<>());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  // 3. No colour touched yet.
  changed_OUT.ReDim(0, 0);
  changed_OUT(0) = -1;
  // 4. A move straight to the target, or a check.
  for (std::int32_t index : all) {
    if (!Holds(checked, index)) {
      if (from != to) win.pMoveListItem(index, from, to);
      AddChanged(changed_OUT, from);
      AddChanged(changed_OUT, to);
      continue;
    }
    L_ListS* list = win.ColourList(from);
    if (list == nullptr || index < 1 || index > L_UbndS(*list, 0)) runtime::Raise(runtime::kErrSubscript);
    std::int16_t new_colour = from;
    LST_RecheckItem(win, index, (*list)(index), from, changed_OUT, new_colour);
    if (new_colour != from) win.pMoveListItem(index, from, new_colour);
  }
}

void LST_RecheckItem(BlocksSetfrm& win, std::int32_t index, std::string item, std::int16_t colour,
                     L_ListI& changed_INOUT, std::int16_t& new_colour_OUT) {
  // 1. The page and its cache folder.
  const std::int32_t page = LST_ItemIndex(CHUNK_Get(1, item));
  const std::string cache_dir = LST_ItemCacheDir(item);
  // 2. Amber, Green and Purple items start again from their first three fields.
  if (colour == kClrAmber || colour == kClrGreen || colour == kClrPurple) {
    item = CHUNK_Get(1, item) + "|" + CHUNK_Get(2, item) + "|" + CHUNK_Get(3, item);
    win.pPutArr_Inx(-3, index, item, 0, colour);
  }
  // 3. The main settings' show flags and the page file a saved page names.
  bool missing = false;
  ShowFlags opts = REQ_ShowFlags(PAFN_State().gPAFN_MainIni, missing);
  std::int32_t link_no = 0;
  std::string kind;
  const std::string page_file = LST_ItemPageFile(item, link_no, kind);
  // 4. The page check; a file link is read from wherever it lies only when
  // the item's request came from a page of this machine.
  std::string seen, comp_text, link_no_unused;
  PageCheckResult checked;
  checked.page = page;
  const bool from_local_page = REQ_FromLocalPage(LST_ItemReqFile(item, link_no_unused));
  PG_CheckPage(seen,
               {CHUNK_Get(2, UAU_GetKey(page)), kind, opts, runtime::Now(), -1, cache_dir, page_file, false,
                from_local_page},
               comp_text, checked);
  const std::int32_t checked_page = checked.page;
  const VbBool is_local = checked.is_local, present = checked.present;
  // 5. The page is not its own pending component.
  comp_text = WithoutChunk(comp_text, "-" + std::to_string(page));
  // 6. The check must have answered for this page.
  if (checked_page != page) {
    runtime::Raise(kErrRecheckOtherPage, "The page check answered for page " + std::to_string(checked_page) +
                                             " instead of page " + std::to_string(page));
  }
  // 7. The colour, with the check's entries added to the item.
  new_colour_OUT = LST_ChooseColour(is_local != kFalse, present != kFalse, comp_text, item);
  win.pPutArr_Inx(-3, index, item, 0, colour);
  // 8. Both colours are recounted when the item changes colour.
  if (new_colour_OUT != colour) {
    AddChanged(changed_INOUT, colour);
    AddChanged(changed_INOUT, new_colour_OUT);
  }
}

}  // namespace velto
