/*
 * Holds a three-state value and funnels mouse, Space and by-name changes through SetValue, which
 * checks the range, stores, reports and raises Click in that order. A click never produces the
 * greyed state; only setting Value does.
 */
#include "platform/controls/check_box.h"

#include <string>
#include <string_view>

#include "platform/forms/errors.h"
#include "platform/forms/input_codes.h"
#include "platform/property_table.h"
#include "platform/forms_internal.h"
#include "runtime/vb_error.h"

namespace velto::platform {

using runtime::Raise;
using namespace forms_detail;

CheckBox::CheckBox() { InitSize(1215, 255); }

unsigned CheckBox::Caps() const { return kCapsWindowed; }

// An equal value returns early, so Click fires once per real change, including one made by program
// code. The value is stored before FireClick, so a handler reads the new state, and setting that
// same state again from the handler doesn't recurse.
void CheckBox::SetValue(std::int16_t v) {
  if (v < 0 || v > 2) Raise(kErrInvalidPropertyValue);
  if (v == value_) return;
  value_ = v;
  Changed("Value");
  FireClick();
}

bool CheckBox::UserClick(std::int16_t) {
  // Unchecked becomes checked; checked and greyed become unchecked.
  SetValue(value_ == 0 ? 1 : 0);
  // Click has already been raised inside SetValue by this point.
  return false;
}

bool CheckBox::DefaultKeyDown(std::int16_t key, std::int16_t shift) {
  if (key != vbKeySpace) return false;
  UserClick(shift);
  return true;
}

// ---- Properties by name ----------------------------------------------------------

namespace {

const Property<CheckBox> kProperties[] = {
    {"caption", 0, Getter<&CheckBox::Caption>, Setter<&CheckBox::SetCaption>},
    {"value", 0, Getter<&CheckBox::Value>, Setter<&CheckBox::SetValue>},
};

}  // namespace

// Value is written in full because inside this class the plain name finds the member function
// Value() and not the type.
bool CheckBox::GetProp(std::string_view n, PropArgs args, velto::platform::Value& out) const {
  return ReadProperty(kProperties, *this, n, args, out) || Control::GetProp(n, args, out);
}

bool CheckBox::SetProp(std::string_view n, PropArgs args, const velto::platform::Value& v) {
  return WriteProperty(kProperties, *this, n, args, v) || Control::SetProp(n, args, v);
}

}  // namespace velto::platform
