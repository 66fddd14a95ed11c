// The image kind of a file from its first bytes (GIF, JPEG, PNG or BMP),
// so that a fetched component is typed by its content whatever its name says.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/core/vbtypes.h"

namespace velto {

inline constexpr std::int16_t kImgNone = 0;
inline constexpr std::int16_t kImgGif = 1;
inline constexpr std::int16_t kImgJpeg = 2;
inline constexpr std::int16_t kImgPng = 3;
inline constexpr std::int16_t kImgBmp = 4;

// Reads at most the first 64 KB. A file that cannot be opened gives 0 with
// open_failed_OUT set; a short or empty file simply gives 0.
std::int16_t IMG_Kind(std::string_view path, VbBool& open_failed_OUT);
// The same test on bytes already in memory (only the first 64 KB count).
std::int16_t IMG_KindOfBytes(std::string_view bytes);

}  // namespace velto
