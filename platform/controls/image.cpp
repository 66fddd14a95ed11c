/*
 * Sets up the picture holder's starting size and capabilities and exposes its picture and stretch
 * flag by name. Names the table does not handle go on to Control.
 */
#include "platform/controls/image.h"

#include <string>
#include <string_view>

#include "platform/property_table.h"
#include "platform/forms_internal.h"
#include "runtime/vb_error.h"

namespace velto::platform {

using runtime::Raise;
using namespace forms_detail;

Image::Image() { InitSize(495, 495); }

// Lists the flags one by one instead of starting from a shared set; neither the tab index nor the
// window flag is among them.
unsigned Image::Caps() const {
  return kCapVisible | kCapEnabled | kCapPosition | kCapSize | kCapToolTip | kCapMouse;
}

// ---- Properties by name ----------------------------------------------------------

namespace {

const Property<Image> kProperties[] = {
    {"picture", 0, [](const Image& c, PropArgs) -> Value { return c.GetPicture().handle; }},
    {"stretch", 0, Getter<&Image::Stretch>, Setter<&Image::SetStretch>},
};

}  // namespace

bool Image::GetProp(std::string_view n, PropArgs args, Value& out) const {
  return ReadProperty(kProperties, *this, n, args, out) || Control::GetProp(n, args, out);
}

bool Image::SetProp(std::string_view n, PropArgs args, const Value& v) {
  return WriteProperty(kProperties, *this, n, args, v) || Control::SetProp(n, args, v);
}

}  // namespace velto::platform
