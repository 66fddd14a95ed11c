/*
 * Records drawing instead of painting it: printed texts and filled boxes pile up in two lists
 * until Cls empties them. Print also moves the current position, and both drawing calls give the
 * Changed notice after the record is complete.
 */
#include "platform/controls/picture_box.h"

#include <string>
#include <string_view>

#include "platform/property_table.h"
#include "platform/forms_internal.h"
#include "runtime/vb_error.h"

namespace velto::platform {

using runtime::Raise;
using namespace forms_detail;

PictureBox::PictureBox() { InitSize(1215, 1215); }

unsigned PictureBox::Caps() const { return kCapsWindowed; }

// Also serves as ResetRuntimeContent, so what is cleared here is lost on a reset too; the picture
// and the settings stay.
void PictureBox::Cls() {
  printed_.clear();
  boxes_.clear();
  current_x_ = 0;
  current_y_ = 0;
}

void PictureBox::FillBox(float x1, float y1, float x2, float y2, std::int32_t color) {
  boxes_.push_back(FilledBox{x1, y1, x2, y2, color});
  Changed("Drawing");
}

void PictureBox::Print(std::string_view text) {
  printed_.emplace_back(text);
  current_x_ = 0;
  // Moves down by the height of this text in the control's font. From 0, two texts of height h
  // leave CurrentY at 2h.
  current_y_ += static_cast<float>(TextHeight(text));
  Changed("Drawing");
}

// ---- Properties by name ----------------------------------------------------------

namespace {

// Pictures are read by name as their handles, and the scale sizes are the control's full width and
// height. These entries have no setter.
const Property<PictureBox> kProperties[] = {
    {"picture", 0, [](const PictureBox& c, PropArgs) -> Value { return c.GetPicture().handle; }},
    {"autoredraw", 0, Getter<&PictureBox::AutoRedraw>, Setter<&PictureBox::SetAutoRedraw>},
    {"borderstyle", 0, Getter<&PictureBox::BorderStyle>, Setter<&PictureBox::SetBorderStyle>},
    {"currentx", 0, Getter<&PictureBox::CurrentX>, Setter<&PictureBox::SetCurrentX>},
    {"currenty", 0, Getter<&PictureBox::CurrentY>, Setter<&PictureBox::SetCurrentY>},
    {"scalewidth", 0, [](const PictureBox& c, PropArgs) -> Value { return c.Width(); }},
    {"scaleheight", 0, [](const PictureBox& c, PropArgs) -> Value { return c.Height(); }},
    {"dragicon", 0, [](const PictureBox& c, PropArgs) -> Value { return c.DragIcon().handle; }},
};

}  // namespace

bool PictureBox::GetProp(std::string_view n, PropArgs args, Value& out) const {
  return ReadProperty(kProperties, *this, n, args, out) || Control::GetProp(n, args, out);
}

bool PictureBox::SetProp(std::string_view n, PropArgs args, const Value& v) {
  return WriteProperty(kProperties, *this, n, args, v) || Control::SetProp(n, args, v);
}

}  // namespace velto::platform
