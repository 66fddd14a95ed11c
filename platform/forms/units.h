// The units of the forms toolkit: positions and sizes are twips (15 per
// pixel). Colours are 32-bit: &HBBGGRR or a system colour &H80000000 + index.
#pragma once

#include <cstdint>

namespace velto::platform {

inline constexpr std::int32_t kTwipsPerPixel = 15;

}  // namespace velto::platform
