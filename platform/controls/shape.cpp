/*
 * Holds the look of a shape: its kind, fill and back style. Each setter stores the value and then
 * gives a Changed notice, also when the value is the same as before. Access by name goes through a
 * table, then through BorderedControl for the border's part.
 */
#include "platform/controls/shape.h"

#include <string>
#include <string_view>

#include "platform/forms/errors.h"
#include "platform/property_table.h"
#include "platform/forms_internal.h"
#include "runtime/variant.h"
#include "runtime/vb_error.h"

namespace velto::platform {

using runtime::Raise;
using namespace forms_detail;

Shape::Shape() { InitSize(1215, 1215); }

unsigned Shape::Caps() const { return kCapVisible | kCapPosition | kCapSize; }

void Shape::SetShapeKind(std::int16_t v) {
  // Checked before storing, so a refused value leaves the old shape in place and gives no notice.
  if (v < 0 || v > 5) Raise(kErrInvalidPropertyValue);
  shape_ = v;
  Changed("Shape");
}

void Shape::SetFillColor(std::int32_t v) {
  fill_color_ = v;
  // Fill colour and fill style share one notice name, so a receiver has to read both to learn what
  // changed.
  Changed("Fill");
}

void Shape::SetFillStyle(std::int16_t v) {
  fill_style_ = v;
  Changed("Fill");
}

void Shape::SetBackStyle(std::int16_t v) {
  back_style_ = v;
  Changed("BackStyle");
}

// ---- Properties by name ----------------------------------------------------------

namespace {

const Property<Shape> kProperties[] = {
    {"shape", 0, Getter<&Shape::ShapeKind>, Setter<&Shape::SetShapeKind>},
    {"fillcolor", 0, Getter<&Shape::FillColor>, Setter<&Shape::SetFillColor>},
    {"fillstyle", 0, Getter<&Shape::FillStyle>, Setter<&Shape::SetFillStyle>},
    {"backstyle", 0, Getter<&Shape::BackStyle>, Setter<&Shape::SetBackStyle>},
    // A shape has BackColor without the other colour and font properties.
    {"backcolor", 0, [](const Shape& c, PropArgs) -> Value { return c.BackColor(); },
     [](Shape& c, PropArgs, const Value& v) { c.SetBackColor(runtime::VarCLng(v)); }},
};

}  // namespace

// Names missing from the table go to BorderedControl, not straight to Control; skipping it would
// bypass the properties handled there.
bool Shape::GetProp(std::string_view n, PropArgs args, Value& out) const {
  return ReadProperty(kProperties, *this, n, args, out) || BorderedControl::GetProp(n, args, out);
}

bool Shape::SetProp(std::string_view n, PropArgs args, const Value& v) {
  return WriteProperty(kProperties, *this, n, args, v) || BorderedControl::SetProp(n, args, v);
}

}  // namespace velto::platform
