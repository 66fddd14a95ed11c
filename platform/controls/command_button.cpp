/*
 * Raises Click from Space or from setting Value to True, and carries the Default and Cancel flags
 * that the base class reads through IsDefaultButton and IsCancelButton. Uniqueness per form is
 * kept at the moment a flag is set, by walking the parent's controls. A copy made for a control
 * array starts with both flags off, so cloning can't produce a second holder.
 */
#include "platform/controls/command_button.h"

#include <string>
#include <string_view>

#include "platform/forms/form.h"
#include "platform/forms/input_codes.h"
#include "platform/property_table.h"
#include "platform/forms_internal.h"
#include "runtime/vb_error.h"

namespace velto::platform {

using runtime::Raise;
using namespace forms_detail;

CommandButton::CommandButton() { InitSize(1215, 375); }

unsigned CommandButton::Caps() const { return kCapsWindowed; }

// Turning the flag on first clears it on the parent's command buttons, this one included, and then
// sets it here, so the final assignment must come last. Turning it off touches no other button and
// never asks for the parent, so the form may be left with no Default button.
void CommandButton::SetDefault(bool v) {
  if (v) {
    for (Control* c : Parent().Controls()) {
      if (auto* b = dynamic_cast<CommandButton*>(c)) b->default_ = false;
    }
  }
  default_ = v;
}

void CommandButton::SetCancel(bool v) {
  if (v) {
    for (Control* c : Parent().Controls()) {
      if (auto* b = dynamic_cast<CommandButton*>(c)) b->cancel_ = false;
    }
  }
  cancel_ = v;
}

bool CommandButton::DefaultKeyDown(std::int16_t key, std::int16_t /*shift*/) {
  if (key != vbKeySpace) return false;
  FireClick();
  return true;
}

// ---- Properties by name ----------------------------------------------------------

namespace {

// The dragicon row has a getter alone and yields the picture's handle; SetDragIcon has no row
// here.
const Property<CommandButton> kProperties[] = {
    {"caption", 0, Getter<&CommandButton::Caption>, Setter<&CommandButton::SetCaption>},
    {"default", 0, Getter<&CommandButton::Default>, Setter<&CommandButton::SetDefault>},
    {"cancel", 0, Getter<&CommandButton::Cancel>, Setter<&CommandButton::SetCancel>},
    // Reading Value gives False: the button is pressed only while it is set.
    {"value", 0, [](const CommandButton&, PropArgs) -> Value { return false; },
     Setter<&CommandButton::SetValue>},
    {"dragicon", 0, [](const CommandButton& c, PropArgs) -> Value { return c.DragIcon().handle; }},
};

}  // namespace

bool CommandButton::GetProp(std::string_view n, PropArgs args, Value& out) const {
  return ReadProperty(kProperties, *this, n, args, out) || Control::GetProp(n, args, out);
}

bool CommandButton::SetProp(std::string_view n, PropArgs args, const Value& v) {
  return WriteProperty(kProperties, *this, n, args, v) || Control::SetProp(n, args, v);
}

}  // namespace velto::platform
