// A list box: items with single, simple or extended multiple selection.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/list_control.h"

namespace velto::platform {

class ListBox : public ListControl {
 public:
  ListBox();
  std::string TypeName() const override { return "ListBox"; }
  unsigned Caps() const override;
  // 0 single selection, 1 simple (a click toggles), 2 extended.
  std::int16_t MultiSelect() const { return multi_select_; }
  void SetMultiSelect(std::int16_t v);
  bool Selected(std::int32_t index) const;  // outside raises 381
  void SetSelected(std::int32_t index, bool v);
  std::int32_t SelCount() const;
  // The text of the current item ("" without one).
  std::string Text() const { return List(list_index_); }
  void SetListIndex(std::int32_t v) override;
  void Clear() override;
  // A user's click on item `index` with a shift state (extended selection
  // honours Shift and Ctrl); raises Click.
  void ClickItem(std::int32_t index, std::int16_t shift = 0);

  bool DefaultKeyDown(std::int16_t key_code, std::int16_t shift) override;
  void DefaultKeyPress(std::int16_t key_ascii) override;
  bool UserClick(std::int16_t /*shift*/) override { return false; }

 protected:
  std::unique_ptr<Control> CloneForArray() const override {
    return std::make_unique<ListBox>(*this);
  }
  void ItemInserted(std::int32_t index) override;
  void ItemsInserted(const std::vector<char>& added) override;
  void ItemRemoved(std::int32_t index) override;
  void ItemsCleared() override;
  bool GetProp(std::string_view name, PropArgs args, Value& out) const override;
  bool SetProp(std::string_view name, PropArgs args, const Value& value) override;

 private:
  std::vector<char> selected_;
  std::int16_t multi_select_ = 0;
  std::int32_t anchor_ = -1;
};

}  // namespace velto::platform
