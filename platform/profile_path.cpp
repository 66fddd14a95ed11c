#include "platform/profile_path.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/fs.h"
#include "runtime/paths.h"
#include "runtime/vb_error.h"

namespace velto::platform {

// fs::SpeltNative, remembered per thread for the last few absolute
// spellings ("X:\..."), whose mapping depends on nothing but the prefix: a
// queue's append maps its queue file and side file several times over.
namespace {

struct Kept {
  std::string windows, prefix, spelt, folder;
  std::uint64_t last_use = 0;
};

// The kept mapping of an absolute name, made when it is not kept yet.
// Raises runtime::VbError as fs::SpeltNative does, before anything is kept.
const Kept& KeptMapping(std::string_view windows_path) {
  constexpr std::size_t kKept = 4;
  thread_local std::array<Kept, kKept> kept;
  thread_local std::uint64_t uses = 0;
  Kept* oldest = &kept[0];
  for (Kept& k : kept) {
    if (k.last_use != 0 && k.windows == windows_path && runtime::PrefixIs(k.prefix)) {
      k.last_use = ++uses;
      return k;
    }
    if (k.last_use < oldest->last_use) oldest = &k;
  }
  std::string spelt = fs::SpeltNative(windows_path);
  oldest->windows.assign(windows_path);
  oldest->prefix = runtime::Prefix();
  oldest->folder = FolderOf(spelt);
  oldest->spelt = std::move(spelt);
  oldest->last_use = ++uses;
  return *oldest;
}

bool IsAbsoluteName(std::string_view windows_path) {
  return windows_path.size() >= 3 && windows_path[1] == ':' && (windows_path[2] == '\\' || windows_path[2] == '/');
}

}  // namespace

std::string SpeltNativeKept(std::string_view windows_path) {
  if (!IsAbsoluteName(windows_path)) return fs::SpeltNative(windows_path);
  return KeptMapping(windows_path).spelt;
}

void SpeltFolderKept(std::string_view windows_path, std::string& folder_OUT) {
  if (!IsAbsoluteName(windows_path)) {
    folder_OUT = FolderOf(fs::SpeltNative(windows_path));
    return;
  }
  folder_OUT.assign(KeptMapping(windows_path).folder);
}

std::optional<std::string> NativePath(std::string_view windows_path) {
  if (windows_path.empty()) return std::nullopt;
  try {
    // A bare file name means a file of the Windows folder, as it does for
    // the Windows calls.
    std::string native = windows_path.find_first_of("\\/:") == std::string_view::npos
                             ? fs::ToNative("C:\\Windows\\" + std::string(windows_path))
                             : fs::ToNative(windows_path);
    if (native.empty() || native.back() == '/') return std::nullopt;  // a folder, not a file
    return native;
  } catch (const runtime::VbError&) {
    return std::nullopt;  // unmapped drive or no drive: the call fails like a bad path
  }
}

std::string_view FolderViewOf(std::string_view native) {
  const std::size_t slash = native.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return native.substr(0, slash);
}

std::string FolderOf(const std::string& native) { return std::string(FolderViewOf(native)); }

}  // namespace velto::platform
