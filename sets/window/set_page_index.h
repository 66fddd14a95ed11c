// Where the items of a page sit in one colour list, without reading the
// list: the result intake looks up the Blue items of every result's page,
// and a scan of the whole list per result would grow with the list times
// the results.
//
// The index numbers the list's items in slots in the order they entered
// and keeps a Fenwick tree of the slots that still hold an element, so a
// slot's position is the number of such slots up to it: a removal anywhere
// costs O(log n), an append O(1), a lookup O(log n) per item of the page.
//
// Holes. The list store can take an item out and leave a hole in its place
// (BlocksSetfrm's moves of the result intake); the list closes up later, all
// holes at once. A hole keeps its slot counted, so the positions of the
// other items stay as the list has them, but it names no page any more;
// when the list closes up, the hole slots stop counting.
//
// The list owner reports its removals, holes, closings and appends. Any
// other change is caught on use: the index remembers the list's storage and
// size, and every position it hands out is checked against the item's page;
// a mismatch rebuilds the index from the list (O(n), once) before
// answering.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <string>

#include "common/core/llist.h"

namespace velto {

// A number as a page index; -1 when it does not fit.
std::int32_t LST_AsPage(double v);
// The page index in field 1 of a list item, read as a number; -1 when the
// number does not fit a page index.
std::int32_t LST_ItemPageNo(const std::string& item);

class SetPageIndex {
 public:
  // The positions (1..upper bound) of the items of `page`, ascending.
  // `holes` flags the positions that are holes (may be shorter than the
  // list: missing flags are items).
  std::vector<std::int32_t> Positions(std::int32_t page, const L_ListS& list,
                                      const std::vector<std::uint8_t>& holes);
  // The owner removed the item at `pos` / appended an item of `page`.
  void OnRemove(std::int32_t pos, const L_ListS& list);
  void OnAppend(std::int32_t page, const L_ListS& list);
  // The owner turned the item at `pos` into a hole (the list's size is
  // unchanged), or closed up every hole of the list.
  void OnHole(std::int32_t pos);
  void OnClose(const L_ListS& list);
  // Forget everything; the next lookup rebuilds.
  void Reset() { built_ = false; }

 private:
  void Build(const L_ListS& list, const std::vector<std::uint8_t>& holes);
  bool Matches(const L_ListS& list) const;
  void Note(const L_ListS& list);
  void Add(std::int32_t slot, std::int32_t delta);
  std::int32_t Prefix(std::int32_t slot) const;
  std::int32_t SlotAt(std::int32_t pos) const;

  bool built_ = false;
  const void* data_ = nullptr;
  std::size_t size_ = 0;
  std::int32_t slots_ = 0;
  std::vector<std::int32_t> tree_;   // Fenwick tree over slots 1..capacity
  std::vector<std::uint8_t> alive_;  // by slot: holds an item
  std::vector<std::int32_t> holes_;  // slots that are holes, still counted
  std::unordered_map<std::int32_t, std::vector<std::int32_t>> by_page_;
};

}  // namespace velto
