// The text of a file Velto ships in its data folder's "param" folder
// (data/param/ in the source tree): tests install the real dialog
// definitions, settings and key tables from it. "" when the file is missing.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace velto::testing {

inline std::string ShippedParam(std::string_view name) {
  std::ifstream in(std::string(VELTO_SOURCE_DIR) + "/data/param/" + std::string(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace velto::testing
