// A frame: a captioned container that groups controls (option buttons
// above all); it takes no focus itself.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/forms/control.h"
#include "platform/forms/object.h"
#include "platform/forms/picture.h"

namespace velto::platform {

class Frame : public Control {
 public:
  Frame();
  std::string TypeName() const override { return "Frame"; }
  unsigned Caps() const override;
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string_view v) { caption_ = std::string(v); }
  const Picture& DragIcon() const { return drag_icon_; }
  void SetDragIcon(const Picture& p) { drag_icon_ = p; }

 protected:
  std::unique_ptr<Control> CloneForArray() const override { return std::make_unique<Frame>(*this); }
  bool GetProp(std::string_view name, PropArgs args, Value& out) const override;
  bool SetProp(std::string_view name, PropArgs args, const Value& value) override;

 private:
  std::string caption_;
  Picture drag_icon_;
};

}  // namespace velto::platform
