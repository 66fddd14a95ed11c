// Profile calls and file facts used by the INI layer.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "common/ini/ini.h"
#include "common/ini/ini_internal.h"
#include "platform/profile.h"
#include "runtime/paths.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"

namespace velto::ini_detail {

namespace fs = std::filesystem;

bool HasPrefixNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && runtime::TextEquals(text.substr(0, prefix.size()), prefix);
}

// A missing entry comes back as INI_NotFound, the default handed to the profile call, so callers
// can tell it from an entry that is present but empty. The return value is the call's own count
// and is not adjusted to the length of text_OUT.
std::uint32_t ReadRaw(const std::string& section, const std::string& key, std::uint32_t size,
                      const std::string& path, std::string& text_OUT) {
  std::string buffer;
  const std::uint32_t n =
      platform::GetPrivateProfileStringA(section, key, INI_NotFound, buffer, size, path);
  // Only the text before the first NUL is kept; a NUL-separated list of names would therefore
  // shrink to its first name.
  const auto nul = buffer.find('\0');
  text_OUT = nul == std::string::npos ? buffer : buffer.substr(0, nul);
  return n;
}

std::int32_t WriteRaw(std::optional<std::string_view> section, std::optional<std::string_view> key,
                      std::optional<std::string_view> value, const std::string& path) {
  return platform::WritePrivateProfileStringA(section, key, value, path);
}

// Splits at the first "<": ">>3<C:\app.ini" gives head ">>3" and base "C:\app.ini". Without ">>"
// in front, or without a "<", the head is empty and the whole text is the base.
void SplitRedirect(const std::string& file_text, std::string& head_OUT, std::string& base_OUT) {
  if (HasPrefix(file_text, ">>")) {
    const auto lt = file_text.find('<');
    if (lt != std::string::npos) {
      head_OUT = file_text.substr(0, lt);
      base_OUT = file_text.substr(lt + 1);
      return;
    }
  }
  head_OUT.clear();
  base_OUT = file_text;
}

// Reads the digits right after ">>" and stops at the first other character, so ">>12x" gives 12.
// No prefix or no digits gives 0, which AltFilesOf rejects.
std::int32_t RedirectNumber(const std::string& head) {
  if (!HasPrefix(head, ">>")) return 0;
  std::int64_t n = 0;
  for (std::size_t i = 2; i < head.size() && head[i] >= '0' && head[i] <= '9' && n < 1000000000; ++i) {
    n = n * 10 + (head[i] - '0');
  }
  return static_cast<std::int32_t>(n);
}

// Appends to files_OUT without clearing it, and leaves it untouched when the number has no slot in
// the list. True means only that the slot exists; it may have yielded no files.
bool AltFilesOf(const std::string& head, std::vector<std::string>& files_OUT,
                const std::string& base) {
  const auto& list = INI_State().INI_AltList;
  const std::int32_t n = RedirectNumber(head);
  // The refresh must come before the range check; since list is a reference, the check and the
  // read below see the refreshed content.
  if (!base.empty()) RefreshAltList(n, base);
  if (n <= 0 || n >= static_cast<std::int32_t>(list.size())) return false;
  std::string rest = list[static_cast<std::size_t>(n)];
  while (!rest.empty()) {
    const auto bar = rest.find('|');
    // An empty part is skipped: "a.ini||b.ini" yields two files, not three.
    if (bar != 0) files_OUT.push_back(rest.substr(0, bar));
    rest = bar == std::string::npos ? std::string() : rest.substr(bar + 1);
  }
  return true;
}

bool IsPlainFileArg(const std::string& file_arg) { return file_arg != INI_HostFile && !HasPrefix(file_arg, ">>"); }

// A plain argument is returned as it stands; only the host's file or a ">>" form is resolved, and
// then section and key take part in the choice.
std::string BasePath(const std::string& section, const std::string& key, const std::string& file_arg) {
  if (IsPlainFileArg(file_arg)) return file_arg;
  std::string file_text, head;
  bool redirected = false;
  return INI_ResolveFile(section, key, file_arg, file_text, redirected, head);
}

namespace {
// Turns a conversion error into false, so the file helpers below report a bad path through their
// return value instead of throwing.
bool Native(const std::string& windows_path, std::string& native_OUT) {
  if (windows_path.empty()) return false;
  try {
    native_OUT = runtime::ToNative(windows_path);
    return true;
  } catch (const runtime::VbError&) {
    return false;
  }
}
}  // namespace

// Failure is -1, which keeps it apart from 0 for an existing empty file.
std::int64_t FileLen(const std::string& windows_path) {
  std::string native;
  if (!Native(windows_path, native)) return -1;
  std::error_code ec;
  const auto size = fs::file_size(native, ec);
  return ec ? -1 : static_cast<std::int64_t>(size);
}

bool FileExists(const std::string& windows_path) {
  std::string native;
  std::error_code ec;
  return Native(windows_path, native) && fs::is_regular_file(native, ec);
}

// Binary mode keeps CR LF as stored, so offsets into the text are byte offsets in the file. An
// empty file succeeds with empty text; text_OUT is not changed when the file can't be opened.
bool ReadWholeFile(const std::string& windows_path, std::string& text_OUT) {
  std::string native;
  if (!Native(windows_path, native)) return false;
  std::ifstream in(native, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  text_OUT = ss.str();
  return true;
}

// Success means the file is gone afterwards, so deleting a file that was never there also returns
// true.
bool DeleteOneFile(const std::string& windows_path) {
  std::string native;
  if (!Native(windows_path, native)) return false;
  platform::ProfileForget(windows_path);
  std::error_code ec;
  fs::remove(native, ec);
  return !fs::exists(native, ec);
}

bool CopyOneFile(const std::string& from, const std::string& to) {
  std::string nfrom, nto;
  if (!Native(from, nfrom) || !Native(to, nto)) return false;
  platform::ProfileForget(to);
  std::error_code ec;
  fs::copy_file(nfrom, nto, fs::copy_options::overwrite_existing, ec);
  return !ec;
}

std::string UnusedName(const std::string& base) {
  // "name.ini" -> "name~1.ini", "name~2.ini", ... in the same folder.
  const auto slash = base.find_last_of('\\');
  const auto dot = base.find_last_of('.');
  // The dot must lie after the last backslash: in "C:\a.b\name" it belongs to the folder, and the
  // result is "C:\a.b\name~1".
  const bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  const std::string stem = has_ext ? base.substr(0, dot) : base;
  const std::string ext = has_ext ? base.substr(dot) : std::string();
  for (int i = 1; i < 10000; ++i) {
    std::string candidate = stem + "~" + std::to_string(i) + ext;
    std::string native;
    if (!Native(candidate, native)) return {};
    std::error_code ec;
    // A name counts as free only if the lookup itself succeeded. After 9999 taken names the result
    // is empty, which callers must test for.
    if (!fs::exists(native, ec) && !ec) return candidate;
  }
  return {};
}

}  // namespace velto::ini_detail
