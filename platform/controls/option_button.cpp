/*
 * Keeps at most one option button chosen in a container when a value is set to True. A user's
 * click goes through UserClick to SetValue, which clears the others before it gives the notice and
 * raises Click, so a handler sees the finished state.
 */
#include "platform/controls/option_button.h"

#include <string>
#include <string_view>

#include "platform/forms/form.h"
#include "platform/property_table.h"
#include "platform/forms_internal.h"
#include "runtime/vb_error.h"

namespace velto::platform {

using runtime::Raise;
using namespace forms_detail;

OptionButton::OptionButton() { InitSize(1215, 255); }

unsigned OptionButton::Caps() const { return kCapsWindowed; }

void OptionButton::SetValue(bool v) {
  if (!v) {
    value_ = false;
    return;
  }
  if (value_) return;
  for (Control* c : Parent().Controls()) {
    auto* other = dynamic_cast<OptionButton*>(c);
    // Comparing containers lets two frames on one form each keep a choice. The others are cleared
    // through the field, so they raise no events.
    if (other != nullptr && other != this && other->Container() == Container()) {
      other->value_ = false;
    }
  }
  value_ = true;
  Changed("Value");
  FireClick();
}

bool OptionButton::UserClick(std::int16_t) {
  // An already chosen button returns true without calling SetValue, which would raise no Click for
  // it.
  if (value_) return true;
  SetValue(true);
  return false;
}

// ---- Properties by name ----------------------------------------------------------

namespace {

const Property<OptionButton> kProperties[] = {
    {"caption", 0, Getter<&OptionButton::Caption>, Setter<&OptionButton::SetCaption>},
    {"value", 0, Getter<&OptionButton::Value>, Setter<&OptionButton::SetValue>},
};

}  // namespace

bool OptionButton::GetProp(std::string_view n, PropArgs args, velto::platform::Value& out) const {
  return ReadProperty(kProperties, *this, n, args, out) || Control::GetProp(n, args, out);
}

bool OptionButton::SetProp(std::string_view n, PropArgs args, const velto::platform::Value& v) {
  return WriteProperty(kProperties, *this, n, args, v) || Control::SetProp(n, args, v);
}

}  // namespace velto::platform
