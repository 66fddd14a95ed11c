// The screen: its size, the work area, the mouse pointer and buttons, the
// cursor position, and the form and control that are active.
#pragma once

#include <cstdint>

#include "platform/forms/units.h"

namespace velto::platform {

class Form;
class Control;

struct WorkArea {
  std::int32_t left = 0, top = 0, right = 1024, bottom = 738;  // pixels
};

class ScreenObject {
 public:
  std::int32_t TwipsPerPixelX() const { return kTwipsPerPixel; }
  std::int32_t TwipsPerPixelY() const { return kTwipsPerPixel; }
  // Size in twips.
  float Width() const { return static_cast<float>(width_px_ * kTwipsPerPixel); }
  float Height() const { return static_cast<float>(height_px_ * kTwipsPerPixel); }
  void SetSizePixels(std::int32_t w, std::int32_t h);
  // The work area (the screen less task bars), pixels.
  WorkArea GetWorkArea() const { return work_area_; }
  void SetWorkArea(const WorkArea& area) { work_area_ = area; }
  std::int16_t MousePointer() const { return mouse_pointer_; }
  void SetMousePointer(std::int16_t v) {
    mouse_pointer_ = v;
    ++pointer_writes_;
  }
  // How often the pointer was written (tests check that no needless write happened).
  std::int32_t MousePointerWrites() const { return pointer_writes_; }
  // Cursor position, pixels.
  std::int32_t CursorX() const { return cursor_x_; }
  std::int32_t CursorY() const { return cursor_y_; }
  void SetCursorPos(std::int32_t x, std::int32_t y) {
    cursor_x_ = x;
    cursor_y_ = y;
  }
  // Mouse buttons held (vbLeftButton | vbRightButton | vbMiddleButton).
  std::int16_t MouseButtons() const { return buttons_; }
  void SetMouseButtons(std::int16_t b) { buttons_ = b; }
  // The active form and its active control; nullptr for none.
  Form* ActiveForm() const;
  Control* ActiveControl() const;
  // Restores the defaults: 1024 x 768 pixels, a 30-pixel task bar at the bottom.
  void Reset();

 private:
  std::int32_t width_px_ = 1024, height_px_ = 768;
  WorkArea work_area_;
  std::int16_t mouse_pointer_ = 0;
  std::int32_t pointer_writes_ = 0;
  std::int32_t cursor_x_ = 0, cursor_y_ = 0;
  std::int16_t buttons_ = 0;
};
ScreenObject& Screen();

}  // namespace velto::platform
