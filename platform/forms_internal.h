// Helpers shared by the toolkit's own sources; not for other users.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/forms/control.h"
#include "platform/forms/object.h"

namespace velto::platform::forms_detail {

// A caption without its "&" access marks ("&&" stands for one "&").
std::string StripAccessMarks(std::string_view caption);
// The access key of a caption: the letter after a single "&", lower case; 0
// for none.
unsigned char AccessKey(std::string_view caption);

// Forgets the control being dragged (the forms reset of tests).
void DragResetForTest();

// Raises 450 unless a property got exactly `n` indexes.
void NeedArgs(PropArgs args, std::size_t n);
// True when `i` indexes one of `count` entries.
inline bool ValidIndex(std::int32_t i, std::size_t count) {
  return i >= 0 && static_cast<std::size_t>(i) < count;
}

// What windowless and windowed controls have in common.
inline constexpr unsigned kCapsPlain = kCapVisible | kCapEnabled | kCapPosition | kCapSize |
                                       kCapFont | kCapColors | kCapToolTip | kCapMouse;
inline constexpr unsigned kCapsWindowed = kCapsPlain | kCapFocus | kCapWindow;

}  // namespace velto::platform::forms_detail
