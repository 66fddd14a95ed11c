// A line between two points of its container (X1, Y1) - (X2, Y2), in twips.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/controls/bordered.h"

namespace velto::platform {

// Describes a line by its two end points instead of a position and size. Each single-coordinate
// setter passes the other three unchanged to SetEnds, so every change takes the same path and
// raises its notice: on a new line, SetX1(200) gives (200, 0) - (1000, 0). Setting several
// coordinates through SetEnds raises one notice instead of several.
class Line : public BorderedControl {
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

 protected:
  std::unique_ptr<Control> CloneForArray() const override { return std::make_unique<Line>(*this); }
  bool GetProp(std::string_view name, PropArgs args, Value& out) const override;
  bool SetProp(std::string_view name, PropArgs args, const Value& value) override;

 private:
  float x1_ = 0, y1_ = 0, x2_ = 1000, y2_ = 0;
};

}  // namespace velto::platform
