// What list boxes and combo boxes share: the items, their ItemData, sorting.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/control.h"
#include "platform/forms/object.h"

namespace velto::platform {

class ListControl : public Control {
 public:
  // Adds an item at `index` (default: the end, or its sorted place when
  // Sorted). An index beyond ListCount raises 5. Sets NewIndex.
  void AddItem(std::string_view item, std::optional<std::int32_t> index = {});
  // Adds the items as AddItem would one at a time, without an index (each at
  // the end, or at its sorted place when Sorted), with one change notice:
  // a sorted fill costs a sort and a merge, not a move of the items after
  // each place.
  void AddItems(std::vector<std::string> items);
  void RemoveItem(std::int32_t index);  // out of range raises 5
  virtual void Clear();
  // List(i): "" for an index outside the list.
  std::string List(std::int32_t index) const;
  void SetList(std::int32_t index, std::string_view text);  // outside raises 381
  std::int32_t ListCount() const { return static_cast<std::int32_t>(items_.size()); }
  std::int32_t ListIndex() const { return list_index_; }
  // -1 .. ListCount-1, else 380. Raises Click when the index changes.
  virtual void SetListIndex(std::int32_t v);
  std::int32_t ItemData(std::int32_t index) const;  // outside raises 381
  void SetItemData(std::int32_t index, std::int32_t v);
  std::int32_t NewIndex() const { return new_index_; }
  // Sorted lists keep their items in the order of a case-insensitive 1252
  // text comparison; an item equal to existing ones goes after them.
  bool Sorted() const { return sorted_; }
  void SetSorted(bool v) { sorted_ = v; }
  std::int32_t TopIndex() const { return top_index_; }
  void SetTopIndex(std::int32_t v);

 protected:
  ListControl() = default;
  ListControl(const ListControl&) = default;
  void ResetRuntimeContent() override;
  virtual void ItemInserted(std::int32_t /*index*/) {}
  // After AddItems: added[p] is true where position p holds a new item. The
  // default hands each new position, lowest first, to ItemInserted.
  virtual void ItemsInserted(const std::vector<char>& added);
  virtual void ItemRemoved(std::int32_t /*index*/) {}
  virtual void ItemsCleared() {}
  // Called when SetListIndex has moved ListIndex, before Changed and Click.
  virtual void ListIndexMoved() {}
  // Raises 381 unless `index` names an item.
  void CheckItemIndex(std::int32_t index) const;
  bool GetProp(std::string_view name, PropArgs args, Value& out) const override;
  bool SetProp(std::string_view name, PropArgs args, const Value& value) override;
  // Moves ListIndex for keys (Up, Down, Home, End, PageUp, PageDown and the
  // first letter of an item); true when the key was one of them.
  bool MoveByKey(std::int16_t key_code, std::int16_t shift);
  void MoveByLetter(std::int16_t key_ascii);
  std::vector<std::string> items_;
  std::vector<std::int32_t> item_data_;
  std::int32_t list_index_ = -1;
  std::int32_t new_index_ = -1;
  std::int32_t top_index_ = 0;
  bool sorted_ = false;
};

}  // namespace velto::platform
