// Directory search in the shape of FindFirstFileA / FindNextFileA /
// FindClose, over Windows paths (runtime/paths.h), for the file finder.
//
// Entries come in name order ignoring case, "." and ".." included for every
// folder but a drive root. Attributes follow the runtime's file statements:
// hidden for a leading ".", read-only without the owner's write bit,
// directory, archive for files. A symbolic link carries the reparse-point bit
// and the type of what it points to (a dangling link is a file), so a walker
// can report it without following it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velto::platform {

inline constexpr std::uint32_t FILE_ATTRIBUTE_READONLY = 1;
inline constexpr std::uint32_t FILE_ATTRIBUTE_HIDDEN = 2;
inline constexpr std::uint32_t FILE_ATTRIBUTE_SYSTEM = 4;
inline constexpr std::uint32_t FILE_ATTRIBUTE_DIRECTORY = 16;
inline constexpr std::uint32_t FILE_ATTRIBUTE_ARCHIVE = 32;
inline constexpr std::uint32_t FILE_ATTRIBUTE_REPARSE_POINT = 1024;

// The find record of one entry. Times are local date serials (days since
// 1899-12-30); Linux keeps no creation time, so the status-change time
// stands in for it.
struct Win32FindData {
  std::uint32_t dwFileAttributes = 0;
  double ftCreationTime = 0;
  double ftLastAccessTime = 0;
  double ftLastWriteTime = 0;
  std::uint64_t nFileSize = 0;
  std::string cFileName;
  std::string cAlternateFileName;  // the same name: there are no short names
};

using FindHandle = std::intptr_t;
inline constexpr FindHandle INVALID_HANDLE_VALUE = -1;

// Starts a search for `pattern` (a folder path followed by a file pattern,
// "*" for everything). INVALID_HANDLE_VALUE when the folder does not exist,
// cannot be read or holds no matching entry.
FindHandle FindFirstFileA(std::string_view pattern, Win32FindData& data_OUT);
// The next entry; false when there are no more.
bool FindNextFileA(FindHandle handle, Win32FindData& data_OUT);
bool FindClose(FindHandle handle);

// True when the entry at `windows_path` (a trailing "\" is ignored) is a
// symbolic link; the link itself is looked at, never what it points to.
bool IsSymbolicLink(std::string_view windows_path);
// Removes the symbolic link itself (never its target); true when removed.
bool RemoveSymbolicLink(std::string_view windows_path);

}  // namespace velto::platform
