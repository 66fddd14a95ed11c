/*
 * Stores a line as two end points and reports their changes. SetEnds is the one place that writes
 * the coordinates after construction, and the table offers each coordinate by name, with
 * BorderedControl answering for the rest.
 */
#include "platform/controls/line.h"

#include <string>
#include <string_view>

#include "platform/property_table.h"
#include "platform/forms_internal.h"
#include "runtime/vb_error.h"

namespace velto::platform {

using runtime::Raise;
using namespace forms_detail;

// The size stays zero because the end points alone say where the line runs.
Line::Line() { InitSize(0, 0); }

unsigned Line::Caps() const { return kCapVisible; }

void Line::SetEnds(float x1, float y1, float x2, float y2) {
  x1_ = x1;
  y1_ = y1;
  x2_ = x2;
  y2_ = y2;
  // Fires after all four values are stored, so one notice covers a complete, consistent pair of
  // points.
  Changed("Ends");
}

// ---- Properties by name ----------------------------------------------------------

namespace {

const Property<Line> kProperties[] = {
    {"x1", 0, Getter<&Line::X1>, Setter<&Line::SetX1>},
    {"y1", 0, Getter<&Line::Y1>, Setter<&Line::SetY1>},
    {"x2", 0, Getter<&Line::X2>, Setter<&Line::SetX2>},
    {"y2", 0, Getter<&Line::Y2>, Setter<&Line::SetY2>},
};

}  // namespace

bool Line::GetProp(std::string_view n, PropArgs args, Value& out) const {
  return ReadProperty(kProperties, *this, n, args, out) || BorderedControl::GetProp(n, args, out);
}

bool Line::SetProp(std::string_view n, PropArgs args, const Value& v) {
  return WriteProperty(kProperties, *this, n, args, v) || BorderedControl::SetProp(n, args, v);
}

}  // namespace velto::platform
