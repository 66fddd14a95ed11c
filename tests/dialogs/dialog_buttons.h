// The message-box dialog shown to a TestUser answer, and its visible button
// with a given caption: how dialog tests press a button by what it says.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "dialogs/msgbxform.h"
#include "platform/controls/command_button.h"

namespace velto::testing {

inline Msgbxform& Dlg(platform::Form& f) { return static_cast<Msgbxform&>(f); }

// Throws when no visible button carries `caption`, so a renamed button fails
// the test that presses it.
inline platform::CommandButton& Button(platform::Form& f, std::string_view caption) {
  Msgbxform& d = Dlg(f);
  for (std::int32_t i : d.fButton.Indexes()) {
    if (i > 0 && d.fButton(i).Visible() && d.fButton(i).Caption() == caption) return d.fButton(i);
  }
  throw std::logic_error("no button " + std::string(caption));
}

}  // namespace velto::testing
