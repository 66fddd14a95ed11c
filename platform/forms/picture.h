// Pictures: a holder of a loaded picture file (bitmap, GIF, JPEG, PNG or
// icon) and the loading of one from a Windows path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velto::platform {

// A picture holder: handle 0 is no picture.
struct Picture {
  std::int32_t handle = 0;
  std::string path;   // the file it was loaded from, as given
  std::string kind;   // "bmp", "gif", "jpeg", "png", "ico" or "" for none
};
// Loads a picture file (a Windows path). A missing file raises 53, a file of
// no known picture kind 481. An empty path gives the empty picture.
Picture LoadPicture(std::string_view windows_path);

}  // namespace velto::platform
