// The read calls of platform/profile.h and the holds, scopes and switches
// that go with them; the writer is platform/profile_write.cpp.
#include "platform/profile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/profile_cache.h"
#include "platform/profile_lock.h"
#include "platform/profile_path.h"
#include "platform/profile_watch.h"
#include "runtime/change_notices.h"
#include "runtime/vb_error.h"

namespace velto::platform {
namespace {

// Cuts to nSize - 1 characters and adds the NUL, so for a non-zero nSize `out` ends one longer
// than the result: "velvet" with nSize 5 gives "velv" plus a NUL and returns 4.
std::uint32_t CopyText(std::string_view text, std::string& out, std::uint32_t nSize) {
  out.clear();
  // Also keeps nSize - 1 below from wrapping round to a huge limit.
  if (nSize == 0) return 0;
  std::size_t n = std::min<std::size_t>(text.size(), nSize - 1);
  out.assign(text.substr(0, n));
  out.push_back('\0');
  return static_cast<std::uint32_t>(n);
}

// Joins the names first, then fits them to the buffer. For "ab" and "cd" the joined text is 6
// characters: nSize 7 takes it whole and returns 6, while nSize 6 keeps the first 4 (a, b, NUL,
// c), adds two NULs and returns 4.
std::uint32_t CopyList(const std::vector<std::string_view>& names, std::string& out, std::uint32_t nSize) {
  out.clear();
  if (nSize == 0) return 0;
  std::string joined;
  for (auto n : names) {
    joined.append(n);
    joined.push_back('\0');
  }
  if (joined.empty()) {
    // An empty list still ends in two NULs where there is room for them, yet counts as 0.
    out.assign(nSize >= 2 ? 2 : 1, '\0');
    return 0;
  }
  if (joined.size() + 1 <= nSize) {
    out = std::move(joined);
    out.push_back('\0');
    return static_cast<std::uint32_t>(out.size() - 1);
  }
  // Only nSize 1 gets here; nSize - 2 would wrap below.
  if (nSize < 2) {
    out.assign(nSize, '\0');
    return 0;
  }
  out.assign(joined, 0, nSize - 2);
  out.append(2, '\0');
  return nSize - 2;
}

// Strips spaces only, so a trailing tab stays; the result views the caller's characters.
std::string_view DropTrailingSpaces(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

std::uint32_t GetPrivateProfileStringA(ProfileText lpAppName, ProfileText lpKeyName, ProfileText lpDefault,
                                       std::string& lpReturnedString, std::uint32_t nSize,
                                       std::string_view lpFileName) {
  // `doc` must outlive the copying below: the names and the value are views, and holding it also
  // keeps them valid if the cache drops the file meanwhile.
  auto doc = ReadDocument(lpFileName);
  // Tested before the key, so a null section lists the sections even when a key is given.
  if (!lpAppName) return CopyList(doc->SectionNames(), lpReturnedString, nSize);
  if (!lpKeyName) return CopyList(doc->KeyNames(*lpAppName), lpReturnedString, nSize);
  if (auto value = doc->Find(*lpAppName, *lpKeyName)) return CopyText(*value, lpReturnedString, nSize);
  return CopyText(DropTrailingSpaces(lpDefault.value_or("")), lpReturnedString, nSize);
}

std::uint32_t GetProfileStringA(ProfileText lpAppName, ProfileText lpKeyName, ProfileText lpDefault,
                                std::string& lpReturnedString, std::uint32_t nSize) {
  return GetPrivateProfileStringA(lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize, kWinIniPath);
}

std::optional<std::string> ProfileGet(std::string_view section, std::string_view key, std::string_view file) {
  auto doc = ReadDocument(file);
  // Copied into a string because the view must not outlive `doc`.
  if (auto v = doc->Find(section, key)) return std::string(*v);
  return std::nullopt;
}

// Asks the watch alone and does not fall back to reading the file, so callers must expect null;
// with bypass_cache set it is always null.
std::shared_ptr<const IniDocument> ProfileSettledDocument(std::string_view file) { return SettledDocument(file); }

std::shared_ptr<const IniDocument> ProfileDocument(std::string_view file) { return ReadDocument(file); }

std::shared_ptr<const IniDocument> ProfilePeekDocument(std::string_view file) { return PeekDocument(file); }

std::vector<std::string> ProfileSectionNames(std::string_view file) {
  auto doc = ReadDocument(file);
  auto names = doc->SectionNames();
  // The views become strings here, before `doc` is let go.
  return {names.begin(), names.end()};
}

std::vector<std::string> ProfileKeyNames(std::string_view section, std::string_view file) {
  auto doc = ReadDocument(file);
  auto names = doc->KeyNames(section);
  return {names.begin(), names.end()};
}

ProfileReadScope::ProfileReadScope() { WatchReadScopeBegin(); }

ProfileReadScope::~ProfileReadScope() { WatchReadScopeEnd(); }

// The depth handed back by the pause is kept so that the destructor can restore that same nesting.
ProfileReadPause::ProfileReadPause() : depth_(WatchReadScopePause()) {}

ProfileReadPause::~ProfileReadPause() { WatchReadScopeResume(depth_); }

// Tries the folder as spelt, then the folder of the path found by lookup. If neither can be
// locked, folder_ stays null, so callers need to check held().
ProfileLock::ProfileLock(std::string_view windows_path) {
  // The folder as spelt is the folder the path names when it opens (no
  // other spelling is looked for then), so the common case costs no lookup.
  if (windows_path.find_first_of("\\/:") != std::string_view::npos) {
    try {
      // Kept per thread, so that its storage serves every lock taken.
      thread_local std::string folder;
      SpeltFolderKept(windows_path, folder);
      folder_ = AcquireFolder(folder, true);
    } catch (const runtime::VbError&) {
      // A path that cannot be mapped as spelt is no failure yet; the lookup below still gets its
      // turn.
      folder_ = nullptr;
    }
    if (folder_) return;
  }
  if (auto native = NativePathFast(windows_path)) folder_ = AcquireFolder(FolderOf(*native), true);
}

ProfileLock::~ProfileLock() {
  // Without a lock there is nothing to give back.
  if (folder_) ReleaseFolder(folder_);
}

bool ProfileSeenInHold(std::string_view windows_path) {
  return WatchSeenInHold(windows_path) || NativePathInHold(windows_path).has_value();
}

bool ProfileExistsInHold(std::string_view windows_path) {
  // The watch is asked before the cache: the cache's answer costs a mapping
  // of the path, the watch's a lookup of the path as spelt.
  if (ProfileTesting().bypass_cache ? WatchSeenInHold(windows_path) : WatchConfirmInHold(windows_path)) return true;
  // Matches only a cache entry stamped with the epoch of the hold this thread has now, so an entry
  // left from an earlier hold does not count.
  return NativePathInHold(windows_path).has_value();
}

void ProfileForget(std::string_view windows_path) {
  // The change announced concerns every watcher (a folder's name index too).
  runtime::NoticeOwnChange();
  auto native = NativePath(windows_path);
  if (!native) return;
  // Both copies have to go: a read asks the watch first, and inside a hold the cache answers
  // without checking the file's status.
  WatchForget(*native);
  ForgetCached(*native);
}

void ProfileClearCache() {
  WatchClear();
  ClearCached();
}

}  // namespace velto::platform
