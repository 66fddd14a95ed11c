// A check box: unchecked, checked or greyed; a click or Space toggles it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/forms/control.h"
#include "platform/forms/object.h"

namespace velto::platform {

class CheckBox : public Control {
 public:
  CheckBox();
  std::string TypeName() const override { return "CheckBox"; }
  unsigned Caps() const override;
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string_view v) { caption_ = std::string(v); }
  // 0 unchecked, 1 checked, 2 greyed; other values raise 380. A change raises Click.
  std::int16_t Value() const { return value_; }
  void SetValue(std::int16_t v);
  bool DefaultKeyDown(std::int16_t key_code, std::int16_t shift) override;
  bool UserClick(std::int16_t shift) override;

 protected:
  std::unique_ptr<Control> CloneForArray() const override {
    return std::make_unique<CheckBox>(*this);
  }
  bool GetProp(std::string_view name, PropArgs args, velto::platform::Value& out) const override;
  bool SetProp(std::string_view name, PropArgs args,
               const velto::platform::Value& value) override;

 private:
  std::string caption_;
  std::int16_t value_ = 0;
};

}  // namespace velto::platform
