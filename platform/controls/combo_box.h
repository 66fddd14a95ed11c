// A combo box: an edit part over a list (drop-down combo, simple combo) or a
// drop-down list whose text is always one of its items.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/controls/list_control.h"

namespace velto::platform {

class ComboBox : public ListControl {
 public:
  ComboBox();
  std::string TypeName() const override { return "ComboBox"; }
  unsigned Caps() const override;
  // 0 drop-down combo (editable), 1 simple combo, 2 drop-down list.
  std::int16_t Style() const { return style_; }
  void SetStyle(std::int16_t v);
  const std::string& Text() const { return text_; }
  // Style 2: the text must be an item's (it selects it), else 383.
  void SetText(std::string_view v);
  void Clear() override;
  std::int32_t SelStart() const { return sel_start_; }
  void SetSelStart(std::int32_t v);
  std::int32_t SelLength() const { return sel_length_; }
  void SetSelLength(std::int32_t v);
  Event<> Change;

  bool DefaultKeyDown(std::int16_t key_code, std::int16_t shift) override;
  void DefaultKeyPress(std::int16_t key_ascii) override;

 protected:
  std::unique_ptr<Control> CloneForArray() const override {
    return std::make_unique<ComboBox>(*this);
  }
  void ItemRemoved(std::int32_t index) override;
  // Selecting an item puts its text in the edit part.
  void ListIndexMoved() override;
  bool GetProp(std::string_view name, PropArgs args, Value& out) const override;
  bool SetProp(std::string_view name, PropArgs args, const Value& value) override;

 private:
  void ChangeText(std::string text);
  std::int16_t style_ = 0;
  std::string text_;
  std::int32_t sel_start_ = 0;
  std::int32_t sel_length_ = 0;
};

}  // namespace velto::platform
