// One of several processes writing values into one registry key at once.
// Arguments: prefix folder, writer number, value count. Each value is read
// back at once. Exit codes: 0 fine, 3 a value read back wrong, 4 a call
// failed, 5 bad arguments.
#include <cstdlib>
#include <string>

#include "platform/registry.h"
#include "runtime/paths.h"

namespace vp = velto::platform;

int main(int argc, char** argv) {
  if (argc != 4) return 5;
  velto::runtime::SetPrefix(argv[1]);
  const std::string writer = argv[2];
  const int count = std::atoi(argv[3]);
  for (int i = 0; i < count; ++i) {
    vp::HKEY k = 0;
    if (vp::RegCreateKeyEx(vp::HKEY_CURRENT_USER, "Software\\Shared", vp::KEY_ALL_ACCESS, &k) != 0) return 4;
    const std::string name = "w" + writer + "_" + std::to_string(i);
    auto bytes = vp::RegSzBytes(name + "=value");
    if (vp::RegSetValueEx(k, name, vp::REG_SZ, bytes.data(), static_cast<std::uint32_t>(bytes.size())) != 0) return 4;
    std::uint8_t buf[64] = {};
    std::uint32_t size = sizeof buf, type = 0;
    if (vp::RegQueryValueEx(k, name, &type, buf, &size) != 0) return 4;
    if (std::string(reinterpret_cast<char*>(buf)) != name + "=value") return 3;
    vp::RegCloseKey(k);
  }
  return 0;
}
