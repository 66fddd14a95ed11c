// What lines and shapes share: a border drawn in a colour, a width and a
// style, each change reported as "Border" to the display.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/forms/control.h"
#include "platform/forms/object.h"
#include "platform/controls/colors.h"

namespace velto::platform {

class BorderedControl : public Control {
 public:
  std::int32_t BorderColor() const { return border_color_; }
  void SetBorderColor(std::int32_t v);
  std::int16_t BorderWidth() const { return border_width_; }
  void SetBorderWidth(std::int16_t v);
  // 0 transparent, 1 solid, 2 dash, 3 dot, 4 dash-dot, 5 dash-dot-dot, 6 inside solid.
  std::int16_t BorderStyle() const { return border_style_; }
  void SetBorderStyle(std::int16_t v);

 protected:
  // BorderColor, BorderWidth and BorderStyle by name, then the control's.
  bool GetProp(std::string_view name, PropArgs args, Value& out) const override;
  bool SetProp(std::string_view name, PropArgs args, const Value& value) override;

 private:
  std::int32_t border_color_ = kColorWindowText;
  std::int16_t border_width_ = 1;
  std::int16_t border_style_ = 1;
};

}  // namespace velto::platform
