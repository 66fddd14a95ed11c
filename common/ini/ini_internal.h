// Helpers shared by the INI layer's source files; not part of its interface.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/ini/ini.h"

namespace velto::platform {
class IniDocument;
}

namespace velto::ini_detail {

// Exact-case prefix test.
inline bool HasPrefix(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}
// Prefix test ignoring case.
bool HasPrefixNoCase(std::string_view text, std::string_view prefix);

// One profile read of an escaped section and key into a buffer of `size`
// characters; `text_OUT` is the text up to the first NUL. Returns the count.
std::uint32_t ReadRaw(const std::string& section, const std::string& key, std::uint32_t size,
                      const std::string& path, std::string& text_OUT);
// One profile write; a missing key deletes the section, a missing value the key.
std::int32_t WriteRaw(std::optional<std::string_view> section, std::optional<std::string_view> key,
                      std::optional<std::string_view> value, const std::string& path);

// Splits a redirected file text (">>" n "<" base) into head and base; a plain
// text gives an empty head and itself.
void SplitRedirect(const std::string& file_text, std::string& head_OUT, std::string& base_OUT);
// The number n of a redirection head (0 when there is none).
std::int32_t RedirectNumber(const std::string& head);
// The alternative files registered under a redirection head, in their order
// and without empty entries; false (and none) when the head names no list.
// With the base path given, the list is first read again from AltFiles.ini
// (another process may have changed it).
bool AltFilesOf(const std::string& head, std::vector<std::string>& files_OUT,
                const std::string& base = std::string());
// Reads list n of base path `base` again from AltFiles.ini.
void RefreshAltList(std::int32_t n, const std::string& base);
// True for a file argument that is its own physical path: neither the host's
// file ("::*") nor a redirection (">>").
bool IsPlainFileArg(const std::string& file_arg);
// The physical base path behind a file argument ("::*" through the host).
std::string BasePath(const std::string& section, const std::string& key, const std::string& file_arg);

// File facts through the prefix mapping: length in bytes (-1: no file).
std::int64_t FileLen(const std::string& windows_path);
bool FileExists(const std::string& windows_path);
bool ReadWholeFile(const std::string& windows_path, std::string& text_OUT);
bool DeleteOneFile(const std::string& windows_path);
bool CopyOneFile(const std::string& from, const std::string& to);
// A name in the folder of `base` that does not exist yet (empty: none found).
std::string UnusedName(const std::string& base);

// Tells the user (unless INI_NoCtlCharWarning) that characters 0 to 13 of a
// value were written as blanks.
void WarnCtlChars(const std::string& source);

// The key of part i of a split value and the key of its last index.
inline std::string PartKey(std::int32_t i, const std::string& key) {
  return std::string(kIniSplitPrefix) + std::to_string(i) + "." + key;
}
inline std::string CountKey(const std::string& key) { return std::string(kIniSplitPrefix) + key; }
// The same made in `buf_OUT`, without an allocation (readers of many entries
// look one up for each); empty when it does not fit.
template <std::size_t N>
std::string_view CountKey(std::string_view key, std::array<char, N>& buf_OUT) {
  if (kIniSplitPrefix.size() + key.size() > N) return {};
  std::copy(kIniSplitPrefix.begin(), kIniSplitPrefix.end(), buf_OUT.begin());
  std::copy(key.begin(), key.end(), buf_OUT.begin() + kIniSplitPrefix.size());
  return std::string_view(buf_OUT.data(), kIniSplitPrefix.size() + key.size());
}

// A section's or a key's name as stored: escaped into `buf_OUT` (as
// INI_EscapeSection / INI_EscapeKey do) only when it holds a character
// escaping replaces, otherwise the name itself, without a copy.
std::string_view StoredSection(std::string_view section, std::string& buf_OUT);
std::string_view StoredKey(std::string_view key, std::string& buf_OUT);
// The same for a value (INI_EscapeValue): most values are stored as they
// are, and are then not copied.
std::string_view StoredValue(std::string_view value, std::string& buf_OUT);

// What one look at a file settles about an entry that may be stored in parts.
enum class OneLook {
  kPlain,    // no count of parts; the plain value is there
  kMissing,  // neither the count of parts nor the plain value is there
  kAsk,      // not settled by one look: read the count, then the value
};
// The count of parts and the plain value of an entry in a parsed copy of
// its file. A count that is there gives kAsk: a split value is read under
// the lock anyway.
OneLook LookUpInCopy(const platform::IniDocument& doc, const std::string& section, const std::string& key,
                     std::string& value_OUT);
// True when one look at the file settles that `key` has no count of parts:
// no host answers the count, the count's file is reached without an
// alternative-file pointer, and the copy of that file holds no count. False
// says nothing; the caller then reads the count as an entry. Under the
// file's lock the copy is the file. `doc`, when given, is that copy, read
// by the caller during its hold of the lock.
bool NoSplitCountInCopy(const std::string& section, const std::string& key, const std::string& file_arg,
                        const platform::IniDocument* doc = nullptr);

}  // namespace velto::ini_detail
