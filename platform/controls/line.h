// A line between two points of its container (X1, Y1) - (X2, Y2), in twips.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/forms.h"
#include "platform/controls/colors.h"

namespace velto::platform {

class Line : public Control {
 public:
  Line();
  std::string TypeName() const override { return "Line"; }
  unsigned Caps() const override;
  float X1() const { return x1_; }
  float Y1() const { return y1_; }
  float X2() const { return x2_; }
  float Y2() const { return y2_; }
  void SetEnds(float x1, float y1, float x2, float y2);
  void SetX1(float v) { SetEnds(v, y1_, x2_, y2_); }
  void SetY1(float v) { SetEnds(x1_, v, x2_, y2_); }
  void SetX2(float v) { SetEnds(x1_, y1_, v, y2_); }
  void SetY2(float v) { SetEnds(x1_, y1_, x2_, v); }
  std::int32_t BorderColor() const { return border_color_; }
  void SetBorderColor(std::int32_t v);
  std::int16_t BorderWidth() const { return border_width_; }
  void SetBorderWidth(std::int16_t v);
  std::int16_t BorderStyle() const { return border_style_; }
  void SetBorderStyle(std::int16_t v);

 protected:
  std::unique_ptr<Control> CloneForArray() const override { return std::make_unique<Line>(*this); }
  bool GetProp(std::string_view name, PropArgs args, Value& out) const override;
  bool SetProp(std::string_view name, PropArgs args, const Value& value) override;

 private:
  float x1_ = 0, y1_ = 0, x2_ = 1000, y2_ = 0;
  std::int32_t border_color_ = kColorWindowText;
  std::int16_t border_width_ = 1;
  std::int16_t border_style_ = 1;
};

}  // namespace velto::platform
