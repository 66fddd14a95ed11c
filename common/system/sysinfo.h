// Facts about the machine: the Windows generation, the Windows and system
// folders, the short and long forms of paths, file times, free disk space, a
// window's class name and the user's name. Everything is synchronous, shows
// nothing and keeps no state except the cached generation.
//
// On this platform the Windows folder is "C:\Windows" of the prefix, the
// generation is always the NT family (5.0), and there are no short (8.3)
// names: the short form of a path is the path as given.
#pragma once

#include <cstdint>
#include <string>

#include "common/core/vbtypes.h"
#include "platform/loop.h"

namespace velto {

// A Windows file time: 100-nanosecond intervals since 1601-01-01 (UTC).
struct FileTime {
  std::uint32_t dwLowDateTime = 0;
  std::uint32_t dwHighDateTime = 0;
};

struct SysInfoState {
  // The cached Windows generation (0 until the first query).
  double win_version = 0;
  // How often the platform was asked for the version (tests).
  std::int32_t version_queries = 0;
  void reset() { *this = SysInfoState(); }
};
SysInfoState& SYS_State();

// The Windows generation: 3.0 Win32s, 4.0/4.1 the 95 family, 5.0 the NT
// family (callers test the NT family as 5 or more).
double WIN_Version_Windows();
// The Windows folder, ending in "\".
std::string WIN_Path_Windows();
// The Windows system folder, ending in "\".
std::string S_WinSysDir();

// The short form of a path: the path as given (there are no 8.3 aliases).
std::string SYS_ShortPathName(const std::string& path);
// The path with every component in its on-disk spelling. A last component
// that does not exist is left out; one in the middle leaves an empty name
// between two separators. A trailing "\" is kept.
std::string SYS_LongDirName(const std::string& path);
// The on-disk name of the path's last component, "" when it does not exist.
std::string SYS_LongName(const std::string& path);

// The last-write time of the file as a local date value (0 with found False
// when there is no entry of exactly that name, ignoring case); the creation
// and last-access times when asked for. Linux keeps no creation time: the
// status-change time stands in for it.
double SYS_FileTimes(const std::string& path, double& created_OUT, double& last_access_OUT,
                     VbBool want_created, VbBool want_last_access, bool& found_OUT);
// A file time as a local date value, whole seconds.
double SYS_FileTimeToLocalDate(const FileTime& ft);
// A file time as a date value without conversion to local time, whole seconds.
double SYS_FileTimeToDate(const FileTime& ft);
// The file time of a date value (no time-zone conversion).
FileTime SYS_DateToFileTime(double date);

// The free bytes of the drive that `path` lies on; `text_OUT` is "more than
// 2GB" from 2147155968 bytes up, else the kilobytes as "#,###,##0K".
double SYS_FreeDiskText(const std::string& path, std::string& text_OUT);
// The free-space text for a number of free bytes (the rule above).
std::string SYS_FreeSpaceText(double free_bytes);

// The raw class-name buffer of `length_INOUT` characters: the class name, a
// zero character and blanks. Errors give the blanks alone.
std::string SYS_WindowClassName(platform::Hwnd window, std::int32_t& length_INOUT);
// The logged-on user's name, trimmed ("" when it cannot be found).
std::string SYS_UserName();

}  // namespace velto
