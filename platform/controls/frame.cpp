/*
 * Gives the frame its starting size, its capability flags and its properties by name. A named read
 * or write tries the table here first and goes on to Control when the table does not handle it.
 */
#include "platform/controls/frame.h"

#include <string>
#include <string_view>

#include "platform/property_table.h"
#include "platform/forms_internal.h"
#include "runtime/vb_error.h"

namespace velto::platform {

using runtime::Raise;
using namespace forms_detail;

Frame::Frame() { InitSize(2000, 1500); }

unsigned Frame::Caps() const { return kCapsPlain | kCapTabIndex | kCapWindow; }

// ---- Properties by name ----------------------------------------------------------

namespace {

// The dragicon row has a getter alone, which yields the picture's handle; C++ code sets the icon
// through SetDragIcon.
const Property<Frame> kProperties[] = {
    {"caption", 0, Getter<&Frame::Caption>, Setter<&Frame::SetCaption>},
    {"dragicon", 0, [](const Frame& c, PropArgs) -> Value { return c.DragIcon().handle; }},
};

}  // namespace

bool Frame::GetProp(std::string_view n, PropArgs args, Value& out) const {
  return ReadProperty(kProperties, *this, n, args, out) || Control::GetProp(n, args, out);
}

bool Frame::SetProp(std::string_view n, PropArgs args, const Value& v) {
  return WriteProperty(kProperties, *this, n, args, v) || Control::SetProp(n, args, v);
}

}  // namespace velto::platform
