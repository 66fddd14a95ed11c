// A shape: a rectangle, square, oval, circle or rounded figure drawn with a
// border and a fill; it takes no input.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/controls/bordered.h"

namespace velto::platform {

class Shape : public BorderedControl {
 public:
  Shape();
  std::string TypeName() const override { return "Shape"; }
  unsigned Caps() const override;
  // 0 rectangle .. 5 rounded square; other values raise 380.
  std::int16_t ShapeKind() const { return shape_; }
  void SetShapeKind(std::int16_t v);
  std::int32_t FillColor() const { return fill_color_; }
  void SetFillColor(std::int32_t v);
  // 0 solid, 1 transparent, 2 .. 7 hatched.
  std::int16_t FillStyle() const { return fill_style_; }
  void SetFillStyle(std::int16_t v);
  // 0 transparent, 1 opaque (BackColor fills the shape).
  std::int16_t BackStyle() const { return back_style_; }
  void SetBackStyle(std::int16_t v);

 protected:
  std::unique_ptr<Control> CloneForArray() const override { return std::make_unique<Shape>(*this); }
  bool GetProp(std::string_view name, PropArgs args, Value& out) const override;
  bool SetProp(std::string_view name, PropArgs args, const Value& value) override;

 private:
  std::int16_t shape_ = 0;
  std::int32_t fill_color_ = 0;
  std::int16_t fill_style_ = 1;
  std::int16_t back_style_ = 0;
};

}  // namespace velto::platform
