// Key definitions on arbitrary input: any keydef.ini text builds a key map
// (or fails with a run-time error) without crashing, and any printable
// action text written by the definition writer, beside others, reads back
// unchanged from the rebuilt map and is deleted again by its own text.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "common/core/host_hooks.h"
#include "common/text/txt.h"
#include "keys/kdef_store.h"
#include "keys/keys_dispatch.h"
#include "keys/keys_map.h"
#include "keys/keys_names.h"
#include "platform/profile.h"
#include "runtime/paths.h"
#include "runtime/vb_error.h"

namespace {

const char* const kFile = "C:\\keydef.ini";

void Setup() {
  static const bool done = [] {
    const std::string root = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                             "/velto-keydef-fuzz-" + std::to_string(getpid());
    std::filesystem::create_directories(root + "/drive_c");
    velto::runtime::SetPrefix(root);
    velto::TXT_InitConsts();
    velto::HostHooks().INI_SectFile = [](const std::string&, const std::string&) { return std::string(kFile); };
    velto::KEYS_State().KeyCodeList = velto::KEYS_AllKeyGroups();
    return true;
  }();
  (void)done;
}

void WriteFile(const std::string& text) {
  std::ofstream(velto::runtime::ToNative(kFile), std::ios::binary | std::ios::trunc) << text;
  velto::platform::ProfileClearCache();
}

bool Printable(const std::string& s) {
  if (s.empty() || s.front() == ' ' || s.back() == ' ') return false;
  for (unsigned char c : s) {
    if (c < 32 || c == 127) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Setup();
  const std::string input(reinterpret_cast<const char*>(data), size);
  // 1. The input as the [Keys] section.
  WriteFile("[Keys]\r\n" + input);
  try {
    velto::KEYS_BuildMap();
    std::int32_t shift = 0;
    std::string description, action;
    velto::KEYS_FindKeyForAc("EZ", 0, shift, description, action);
  } catch (const velto::runtime::VbError&) {
  }
  // 2. The input as an action beside two others.
  if (!Printable(input)) return 0;
  WriteFile("[Keys]\r\nReqd Key defns={}\r\n");
  velto::KDEF_PutDef(65, "EZ|True", {0}, {1});
  velto::KDEF_PutDef(65, input, {0}, {0});
  velto::KDEF_PutDef(65, "EK|True", {0}, {2});
  velto::KEYS_BuildMap();
  const auto& map = velto::KEYS_State().KeyMap;
  if (map.At(65, 0, 0) != input || map.At(65, 0, 1) != "EZ|True" || map.At(65, 0, 2) != "EK|True") std::abort();
  if (!velto::KDEF_DeleteDef(65, input)) std::abort();
  velto::KEYS_BuildMap();
  if (!map.At(65, 0, 0).empty() || map.At(65, 0, 2) != "EK|True") std::abort();
  return 0;
}
