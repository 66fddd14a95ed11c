// A command button: Click by mouse, Space, Enter (as the Default button) or
// Esc (as the Cancel button); one Default and one Cancel button per form.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/forms/control.h"
#include "platform/forms/object.h"
#include "platform/forms/picture.h"

namespace velto::platform {

class CommandButton : public Control {
 public:
  CommandButton();
  std::string TypeName() const override { return "CommandButton"; }
  unsigned Caps() const override;
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string_view v) { caption_ = std::string(v); }
  // One Default and one Cancel button per form: setting one clears the other buttons'.
  bool Default() const { return default_; }
  void SetDefault(bool v);
  bool Cancel() const { return cancel_; }
  void SetCancel(bool v);
  // Value = True presses the button (raises Click).
  void SetValue(bool v) {
    if (v) FireClick();
  }
  const Picture& DragIcon() const { return drag_icon_; }
  void SetDragIcon(const Picture& p) { drag_icon_ = p; }
  bool DefaultKeyDown(std::int16_t key_code, std::int16_t shift) override;

 protected:
  std::unique_ptr<Control> CloneForArray() const override {
    auto copy = std::make_unique<CommandButton>(*this);
    copy->default_ = false;
    copy->cancel_ = false;
    return copy;
  }
  bool IsDefaultButton() const override { return default_; }
  bool IsCancelButton() const override { return cancel_; }
  bool GetProp(std::string_view name, PropArgs args, Value& out) const override;
  bool SetProp(std::string_view name, PropArgs args, const Value& value) override;

 private:
  std::string caption_;
  bool default_ = false;
  bool cancel_ = false;
  Picture drag_icon_;
};

}  // namespace velto::platform
