/*
 * Answers which positions in a list hold a page's items by turning stable slot numbers into
 * current positions. A lookup builds the index when it does not match the list, takes the page's
 * slots and converts each one through a prefix sum. The change handlers go the other way, from
 * position to slot, and then adjust the counts. They must run after the list itself has changed,
 * because they compare its new size with the remembered one; when the two do not fit, they drop
 * the index and leave the rebuild to the next lookup.
 */
#include "sets/window/set_page_index.h"

#include <algorithm>
#include <cmath>

#include "common/core/err.h"
#include "common/text/chunk.h"

namespace velto {

std::int32_t LST_AsPage(double v) {
  // The range test comes before the cast because converting an out-of-range double to an integer
  // is undefined. Fractions are cut, so 3.9 gives 3.
  if (!std::isfinite(v) || v < -2147483648.0 || v > 2147483647.0) return -1;
  return static_cast<std::int32_t>(v);
}

std::int32_t LST_ItemPageNo(const std::string& item) {
  // The usual item starts with the page's digits: read them without copying.
  std::size_t i = 0;
  // Ten digits cannot overflow 64 bits, so the int32 limit is tested once at the end. An eleventh
  // digit fails the '|' test and takes the slower path.
  std::int64_t n = 0;
  while (i < item.size() && i < 10 && item[i] >= '0' && item[i] <= '9') n = n * 10 + (item[i++] - '0');
  if (i > 0 && (i == item.size() || item[i] == '|')) return n <= 2147483647 ? static_cast<std::int32_t>(n) : -1;
  // Anything else is read as the number it starts with; one that overflows
  // names no page.
  double v = -1;
  // If the read raises an error, v keeps its -1 and the item names no page.
  IgnoreErrors([&] { v = CHUNK_GetN(1, item); });
  return LST_AsPage(v);
}

namespace {

std::int32_t UpperBound(const L_ListS& list) {
  // Element 0 is not an item: a storage of 4 elements has upper bound 3.
  return list.HasStorage() ? static_cast<std::int32_t>(list.Items().size()) - 1 : 0;
}

}  // namespace

bool SetPageIndex::Matches(const L_ListS& list) const {
  return built_ && list.Items().data() == data_ && list.Items().size() == size_;
}

void SetPageIndex::Note(const L_ListS& list) {
  data_ = list.Items().data();
  size_ = list.Items().size();
}

void SetPageIndex::Add(std::int32_t slot, std::int32_t delta) {
  // i & (~i + 1) is the lowest set bit, so with capacity 16 slot 6 updates nodes 6, 8 and 16. Slot
  // 0 would never advance; callers pass 1 or more.
  for (auto i = static_cast<std::size_t>(slot); i < tree_.size(); i += i & (~i + 1)) tree_[i] += delta;
}

std::int32_t SetPageIndex::Prefix(std::int32_t slot) const {
  std::int32_t sum = 0;
  for (auto i = static_cast<std::size_t>(slot); i > 0; i -= i & (~i + 1)) sum += tree_[i];
  return sum;
}

// Descends the tree by halving steps. With slots 1 to 4 and slot 2 removed, the prefix counts are
// 1, 1, 2, 3, so position 2 gives slot 3. A pos above the total count gives a slot past the
// counted ones, which callers must reject.
std::int32_t SetPageIndex::SlotAt(std::int32_t pos) const {
  // The smallest slot whose prefix count reaches pos.
  std::size_t at = 0;
  std::size_t step = 1;
  while (step * 2 < tree_.size()) step *= 2;
  for (; step > 0; step /= 2) {
    if (at + step < tree_.size() && tree_[at + step] < pos) {
      at += step;
      pos -= tree_[at];
    }
  }
  return static_cast<std::int32_t>(at + 1);
}

void SetPageIndex::Build(const L_ListS& list, const std::vector<std::uint8_t>& holes) {
  const std::int32_t n = UpperBound(list);
  // The spare half takes appends without a rebuild: 100 items get 200 slots.
  const std::size_t capacity = static_cast<std::size_t>(std::max<std::int32_t>(16, 2 * n));
  tree_.assign(capacity + 1, 0);
  alive_.assign(capacity + 1, 0);
  by_page_.clear();
  holes_.clear();
  slots_ = n;
  for (std::int32_t s = 1; s <= n; ++s) {
    tree_[static_cast<std::size_t>(s)] = 1;
    if (static_cast<std::size_t>(s) < holes.size() && holes[static_cast<std::size_t>(s)] != 0) {
      holes_.push_back(s);
      continue;
    }
    alive_[static_cast<std::size_t>(s)] = 1;
    by_page_[LST_ItemPageNo(list(s))].push_back(s);
  }
  // Each node adds its sum to its parent, up to the last node (also the
  // nodes above n, which cover live slots too).
  for (std::size_t i = 1; i < tree_.size(); ++i) {
    // A parent's index is higher than its child's, so a node's sum is complete when the loop
    // reaches it.
    const std::size_t parent = i + (i & (~i + 1));
    if (parent < tree_.size()) tree_[parent] += tree_[i];
  }
  built_ = true;
  Note(list);
}

std::vector<std::int32_t> SetPageIndex::Positions(std::int32_t page, const L_ListS& list,
                                                  const std::vector<std::uint8_t>& holes) {
  std::vector<std::int32_t> out;
  // The first pass may find the index stale; the second then works on a fresh build.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!Matches(list)) Build(list, holes);
    out.clear();
    bool stale = false;
    auto it = by_page_.find(page);
    if (it != by_page_.end()) {
      auto& slots = it->second;
      // Dead slots leave the page's entry on the way.
      std::erase_if(slots, [this](std::int32_t s) { return alive_[static_cast<std::size_t>(s)] == 0; });
      for (std::int32_t s : slots) {
        const std::int32_t pos = Prefix(s);
        if (pos < 1 || pos > UpperBound(list) || LST_ItemPageNo(list(pos)) != page) {
          stale = true;
          break;
        }
        out.push_back(pos);
      }
      if (slots.empty()) by_page_.erase(it);
    }
    if (!stale) return out;
    built_ = false;
  }
  return out;
}

void SetPageIndex::OnRemove(std::int32_t pos, const L_ListS& list) {
  // size_ is still the size before the removal. With holes pending the index is dropped instead of
  // adjusted.
  if (!built_ || !holes_.empty() || size_ != list.Items().size() + 1 || pos < 1 || pos > slots_) {
    built_ = false;
    return;
  }
  const std::int32_t slot = SlotAt(pos);
  if (slot > slots_ || alive_[static_cast<std::size_t>(slot)] == 0) {
    built_ = false;
    return;
  }
  // by_page_ still lists the slot; the next lookup of that page drops it.
  alive_[static_cast<std::size_t>(slot)] = 0;
  Add(slot, -1);
  Note(list);
}

void SetPageIndex::OnHole(std::int32_t pos) {
  if (!built_) return;
  const std::int32_t slot = pos >= 1 && pos <= Prefix(slots_) ? SlotAt(pos) : 0;
  if (slot < 1 || slot > slots_ || alive_[static_cast<std::size_t>(slot)] == 0) {
    built_ = false;
    return;
  }
  // The slot keeps counting until the list closes up.
  alive_[static_cast<std::size_t>(slot)] = 0;
  holes_.push_back(slot);
}

void SetPageIndex::OnClose(const L_ListS& list) {
  // Holes left size_ unchanged, so closing must shrink the list by exactly their number.
  if (!built_ || size_ != list.Items().size() + holes_.size()) {
    built_ = false;
    return;
  }
  for (std::int32_t slot : holes_) Add(slot, -1);
  holes_.clear();
  Note(list);
}

void SetPageIndex::OnAppend(std::int32_t page, const L_ListS& list) {
  if (!built_ || size_ + 1 != list.Items().size() || static_cast<std::size_t>(slots_) + 1 >= tree_.size()) {
    built_ = false;
    return;
  }
  // Slot numbers are not reused before a rebuild, so each page's slots stay ascending.
  const std::int32_t slot = ++slots_;
  alive_[static_cast<std::size_t>(slot)] = 1;
  Add(slot, 1);
  by_page_[page].push_back(slot);
  Note(list);
}

}  // namespace velto
