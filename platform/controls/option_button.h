// An option button: choosing one clears the others of the same container
// (the form, a frame or a picture box).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/forms/control.h"
#include "platform/forms/object.h"

namespace velto::platform {

class OptionButton : public Control {
 public:
  OptionButton();
  std::string TypeName() const override { return "OptionButton"; }
  unsigned Caps() const override;
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string_view v) { caption_ = std::string(v); }
  // True clears the other option buttons of the same container and raises Click.
  bool Value() const { return value_; }
  void SetValue(bool v);
  bool UserClick(std::int16_t shift) override;

 protected:
  std::unique_ptr<Control> CloneForArray() const override {
    auto copy = std::make_unique<OptionButton>(*this);
    copy->value_ = false;
    return copy;
  }
  bool GetProp(std::string_view name, PropArgs args, velto::platform::Value& out) const override;
  bool SetProp(std::string_view name, PropArgs args,
               const velto::platform::Value& value) override;

 private:
  std::string caption_;
  bool value_ = false;
};

}  // namespace velto::platform
