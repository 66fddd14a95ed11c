/*
 * Border properties are plain stored values. The setters here accept any value without a range
 * check and call Changed even when the value is the same. The three share the single name
 * "Border", so a listener must reread colour, width and style together.
 */
#include "platform/controls/bordered.h"

#include <string_view>

#include "platform/forms_internal.h"
#include "platform/property_table.h"

namespace velto::platform {

using namespace forms_detail;

void BorderedControl::SetBorderColor(std::int32_t v) {
  border_color_ = v;
  Changed("Border");
}

void BorderedControl::SetBorderWidth(std::int16_t v) {
  border_width_ = v;
  Changed("Border");
}

void BorderedControl::SetBorderStyle(std::int16_t v) {
  border_style_ = v;
  Changed("Border");
}

// ---- Properties by name ----------------------------------------------------------

namespace {

const Property<BorderedControl> kProperties[] = {
    {"bordercolor", 0, Getter<&BorderedControl::BorderColor>, Setter<&BorderedControl::SetBorderColor>},
    {"borderwidth", 0, Getter<&BorderedControl::BorderWidth>, Setter<&BorderedControl::SetBorderWidth>},
    {"borderstyle", 0, Getter<&BorderedControl::BorderStyle>, Setter<&BorderedControl::SetBorderStyle>},
};

}  // namespace

// The border table is tried first and the base class only when it doesn't know the name, so a
// border name wins over a Control property of the same name.
bool BorderedControl::GetProp(std::string_view n, PropArgs args, Value& out) const {
  return ReadProperty(kProperties, *this, n, args, out) || Control::GetProp(n, args, out);
}

bool BorderedControl::SetProp(std::string_view n, PropArgs args, const Value& v) {
  return WriteProperty(kProperties, *this, n, args, v) || Control::SetProp(n, args, v);
}

}  // namespace velto::platform
