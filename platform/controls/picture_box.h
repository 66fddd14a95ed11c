// Picture boxes and images hold a picture; a picture box also contains
// controls and takes minimal drawing (Cls, Print) into a text record.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/control.h"
#include "platform/forms/font.h"
#include "platform/forms/object.h"
#include "platform/forms/picture.h"

namespace velto::platform {

class PictureBox : public Control {
 public:
  PictureBox();
  std::string TypeName() const override { return "PictureBox"; }
  unsigned Caps() const override;
  const Picture& GetPicture() const { return picture_; }
  void SetPicture(const Picture& p) { picture_ = p; }
  bool AutoRedraw() const { return auto_redraw_; }
  void SetAutoRedraw(bool v) { auto_redraw_ = v; }
  std::int16_t BorderStyle() const { return border_style_; }
  void SetBorderStyle(std::int16_t v) { border_style_ = v; }
  // Clears the drawing and puts CurrentX/CurrentY at 0.
  void Cls();
  // Prints text at CurrentX/CurrentY and moves to the next line.
  void Print(std::string_view text);
  float CurrentX() const { return current_x_; }
  float CurrentY() const { return current_y_; }
  void SetCurrentX(float v) { current_x_ = v; }
  void SetCurrentY(float v) { current_y_ = v; }
  // What was printed since the last Cls, one entry per Print.
  const std::vector<std::string>& Printed() const { return printed_; }
  // A filled box from (x1, y1) to (x2, y2) in twips, in colour &HBBGGRR, as
  // the Line statement with the BF flag draws it. Boxes are kept in drawing
  // order until the next Cls, so a display can paint them and tests can read
  // them.
  struct FilledBox {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::int32_t color = 0;
  };
  void FillBox(float x1, float y1, float x2, float y2, std::int32_t color);
  const std::vector<FilledBox>& Boxes() const { return boxes_; }
  double TextWidth(std::string_view text) const { return TextWidthOf(text); }
  double TextHeight(std::string_view text) const { return TextHeightTwips(GetFont(), text); }
  const Picture& DragIcon() const { return drag_icon_; }
  void SetDragIcon(const Picture& p) { drag_icon_ = p; }

 protected:
  std::unique_ptr<Control> CloneForArray() const override {
    return std::make_unique<PictureBox>(*this);
  }
  void ResetRuntimeContent() override { Cls(); }
  bool GetProp(std::string_view name, PropArgs args, Value& out) const override;
  bool SetProp(std::string_view name, PropArgs args, const Value& value) override;

 private:
  Picture picture_;
  Picture drag_icon_;
  bool auto_redraw_ = false;
  std::int16_t border_style_ = 1;
  float current_x_ = 0, current_y_ = 0;
  std::vector<std::string> printed_;
  std::vector<FilledBox> boxes_;
};

}  // namespace velto::platform
