// Colours the controls start with: system colours (&H80000000 + index).
#pragma once

#include <cstdint>

namespace velto::platform {

inline constexpr std::int32_t kColorWindow = static_cast<std::int32_t>(0x80000005u);
inline constexpr std::int32_t kColorWindowText = static_cast<std::int32_t>(0x80000008u);
inline constexpr std::int32_t kColorButtonFace = static_cast<std::int32_t>(0x8000000Fu);
inline constexpr std::int32_t kColorButtonText = static_cast<std::int32_t>(0x80000012u);

}  // namespace velto::platform
