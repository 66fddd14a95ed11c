#include "sets/store/set_dupes.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/core/host_hooks.h"
#include "common/text/chunk.h"
#include "sets/window/blockssetfrm.h"
#include "sets/store/set_delete.h"
#include "sets/window/set_page_index.h"

namespace velto {

namespace {

constexpr std::int16_t kAllColours[] = {kColBlue, kColRed, kColAmber, kColGreen, kColPurple};

template <class F>
void ForEachItem(BlocksSetfrm& win, F&& f) {
  for (std::int16_t c : kAllColours) {
    const L_ListS& list = *win.ColourList(c);
    if (!list.HasStorage()) continue;
    for (std::int32_t i = 1; i <= list.Ubound(); ++i) f(list(i));
  }
}

}  // namespace

void LST_DeleteDupes(BlocksSetfrm& win, std::int16_t colour, std::int32_t& count_INOUT, bool all_sets,
                     double& progress_INOUT, std::int32_t report_no) {
  L_ListS* list = win.ColourList(colour);
  if (list == nullptr) return;
  // The window's pages with the number of items naming each, and the pages
  // of every other loaded set (other section), each read once.
  std::unordered_map<std::int32_t, std::int32_t> in_win;
  ForEachItem(win, [&](const std::string& item) { ++in_win[LST_ItemPageNo(item)]; });
  std::vector<std::unordered_set<std::int32_t>> others;
  if (all_sets) {
    for (BlocksSetfrm* other : SET_LoadedWins()) {
      if (other == &win || other->dSetSecName == win.dSetSecName) continue;
      auto& pages = others.emplace_back();
      ForEachItem(*other, [&](const std::string& item) { pages.insert(LST_ItemPageNo(item)); });
    }
  }
  // 1. From the last item to the first: an item is a duplicate while another
  //    item of the window names its page, or another set lists it. The items
  //    found go in one deletion, also when the walk is stopped part way.
  std::vector<std::int32_t> gone;
  try {
    for (std::int32_t k = L_UbndS(*list, -1); k >= 1; --k) {
      const std::int32_t page = LST_ItemPageNo((*list)(k));
      auto& n = in_win[page];
      bool dupe = n > 1;
      for (std::size_t o = 0; !dupe && o < others.size(); ++o) dupe = others[o].count(page) != 0;
      if (dupe) {
        gone.push_back(k);
        --n;
        ++count_INOUT;
      }
      if (progress_INOUT != -1) PIS_Update(progress_INOUT, "", report_no, kTrue, kFalse);
    }
  } catch (...) {
    LST_DeleteItemsAt(std::move(gone), *list);
    throw;
  }
  LST_DeleteItemsAt(std::move(gone), *list);
  // 2. The list's counter.
  if (win.IsLoaded()) SET_Ops().LST_CntCaption(win, colour, false);
}

}  // namespace velto
