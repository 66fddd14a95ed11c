/*
 * Answers questions about the system and its files, partly from fixed values and partly from the
 * runtime and platform layers. Path questions go through LookupEntry, which finds the on-disk
 * spelling of one component; SYS_LongDirName repeats that from the last component up to the drive.
 * File times pass through 64-bit tick counts and Unix seconds to become date values, whose whole
 * part is the day and whose fraction is the time. The only state is the cached version in
 * SYS_State.
 */
#include "common/system/sysinfo.h"


#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "platform/window.h"
#include "runtime/filesys.h"
#include "runtime/date.h"
#include "runtime/format.h"
#include "runtime/module_state.h"
#include "runtime/paths.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"

namespace velto {

namespace {

constexpr double kNtFamily = 5.0;
// This is 327680 bytes below 2^31, so the "more than 2GB" text starts slightly under a true 2 GB.
constexpr double kTwoGbLimit = 2147155968.0;  // &H7FFB0000
// 1970-01-01 counted in 100-nanosecond ticks from 1601-01-01: 11644473600 seconds times 10000000.
constexpr std::int64_t kFileTimeUnixEpoch = 116444736000000000LL;
constexpr std::int64_t kTicksPerSecond = 10000000LL;

// The high half is widened to 64 bits before the shift, because shifting a 32-bit value by 32 is
// undefined.
std::int64_t FileTimeTicks(const FileTime& ft) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) |
                                   ft.dwLowDateTime);
}

FileTime TicksToFileTime(std::int64_t ticks) {
  FileTime ft;
  const auto u = static_cast<std::uint64_t>(ticks);
  ft.dwLowDateTime = static_cast<std::uint32_t>(u & 0xFFFFFFFFu);
  ft.dwHighDateTime = static_cast<std::uint32_t>(u >> 32);
  return ft;
}

// std::tm counts years from 1900 and months from 0, so tm_year 124 with tm_mon 0 is January 2024.
double DateOfTm(const std::tm& t) {
  return runtime::DateSerial(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday) +
         runtime::TimeSerial(t.tm_hour, t.tm_min, t.tm_sec);
}

double LocalDateOfUnix(std::time_t secs) {
  std::tm t{};
  localtime_r(&secs, &t);
  return DateOfTm(t);
}

// Splits "C:\a\b" into "C:\a" and "b" (rest without the trailing "\").
void SplitLast(const std::string& path, std::string& rest_OUT, std::string& last_OUT) {
  const auto pos = path.find_last_of('\\');
  // Without a "\" the whole text is the last component; "C:\" gives the rest "C:" and an empty
  // last component.
  if (pos == std::string::npos) {
    rest_OUT.clear();
    last_OUT = path;
  } else {
    rest_OUT = path.substr(0, pos);
    last_OUT = path.substr(pos + 1);
  }
}

// The native folder and the on-disk name of the path's last component; false
// when the component does not exist (or the path cannot be mapped).
bool LookupEntry(const std::string& path, std::string& native_OUT, std::string& name_OUT) {
  try {
    std::string rest, last;
    SplitLast(path, rest, last);
    // A path ending in "\" names no entry here, so callers must strip the separator first, and a
    // drive root is not found. Wildcards are refused as names.
    if (last.empty() || last.find_first_of("*?") != std::string::npos) return false;
    // A bare "C:" gets its "\" back so that it means the root of the drive.
    const std::string native_dir = runtime::ToNative(rest.size() == 2 ? rest + "\\" : rest);
    name_OUT = runtime::OnDiskName(native_dir, last);
    if (name_OUT.empty()) return false;
    native_OUT = native_dir + (native_dir.ends_with('/') ? "" : "/") + name_OUT;
    return true;
  } catch (const runtime::VbError&) {
    return false;
  }
}

}  // namespace

SysInfoState& SYS_State() { return runtime::ModuleState<SysInfoState>(); }

double WIN_Version_Windows() {
  auto& s = SYS_State();
  // 0 means not asked yet, so the query counter rises only on the first call after a start or a
  // reset.
  if (s.win_version == 0) {
    ++s.version_queries;
    s.win_version = kNtFamily;  // the platform reports the NT family
  }
  return s.win_version;
}

std::string WIN_Path_Windows() { return "C:\\Windows\\"; }

std::string S_WinSysDir() { return "C:\\Windows\\System32\\"; }

std::string SYS_ShortPathName(const std::string& path) { return path; }

std::string SYS_LongName(const std::string& path) {
  std::string native, name;
  return LookupEntry(path, native, name) ? name : std::string();
}

// Works from the end towards the drive: for "c:\WINDOWS\system32\" it finds "System32", then puts
// "Windows\" before it, stops at "c:" and adds the trailing "\" again. The drive letter keeps the
// case it was given in.
std::string SYS_LongDirName(const std::string& path) {
  std::string rest = path;
  const bool trailing = rest.ends_with('\\');
  if (trailing) rest.pop_back();
  std::string joined;
  bool first = true;
  while (rest.size() > 2) {
    const std::string name = SYS_LongName(rest);
    // A flag is used because an empty `joined` may also mean a missing last component.
    // "C:\a\missing" therefore gives "C:\a\", with the separator kept.
    if (first) {
      joined = name;
      first = false;
    } else {
      joined = name + "\\" + joined;
    }
    std::string parent, last;
    SplitLast(rest, parent, last);
    if (parent == rest) break;
    rest = parent;
  }
  std::string result = rest + "\\" + joined;
  // For "C:\" the result already ends in "\", which must not be doubled.
  if (trailing && !result.ends_with('\\')) result += '\\';
  return result;
}

double SYS_FileTimes(const std::string& path, double& created_OUT, double& last_access_OUT,
                     VbBool want_created, VbBool want_last_access, bool& found_OUT) {
  created_OUT = 0;
  last_access_OUT = 0;
  found_OUT = false;
  std::string native, name;
  // The lookup decides whether the entry exists; a drive root or a wildcard path ends here with
  // zeros and found false.
  if (!LookupEntry(path, native, name)) return 0;
  double modified = 0, accessed = 0, changed = 0;
  if (!runtime::FileStamps(path, modified, accessed, changed)) return 0;
  found_OUT = true;
  if (want_created) created_OUT = changed;
  if (want_last_access) last_access_OUT = accessed;
  return modified;
}

double SYS_FileTimeToLocalDate(const FileTime& ft) {
  // Integer division drops the part below one second, towards zero, so a time before 1970 with a
  // fraction moves up to the next second.
  const std::int64_t secs = (FileTimeTicks(ft) - kFileTimeUnixEpoch) / kTicksPerSecond;
  return LocalDateOfUnix(static_cast<std::time_t>(secs));
}

// Undoes SYS_DateToFileTime for whole seconds, as neither applies a time zone.
double SYS_FileTimeToDate(const FileTime& ft) {
  const std::int64_t secs = (FileTimeTicks(ft) - kFileTimeUnixEpoch) / kTicksPerSecond;
  const std::time_t t = static_cast<std::time_t>(secs);
  std::tm parts{};
  gmtime_r(&t, &parts);
  return DateOfTm(parts);
}

// Rounds to the nearest second because a time of day is rarely an exact binary fraction, and
// cutting it off could lose a second. 25569.5 gives 43200 seconds, noon on 1970-01-01.
FileTime SYS_DateToFileTime(double date) {
  // Day 25569 of the date values is 1970-01-01.
  const double secs = std::round((date - 25569.0) * 86400.0);
  return TicksToFileTime(static_cast<std::int64_t>(secs) * kTicksPerSecond + kFileTimeUnixEpoch);
}

std::string SYS_FreeSpaceText(double free_bytes) {
  if (free_bytes >= kTwoGbLimit) return "more than 2GB";
  return runtime::Format(runtime::Variant(free_bytes / 1024.0), "#,###,##0K");
}

double SYS_FreeDiskText(const std::string& path, std::string& text_OUT) {
  // Only the first character of the path counts: "d:\data" asks for "d:\", and an empty path asks
  // for "C:\".
  const std::string root = path.empty() ? std::string("C:\\") : path.substr(0, 1) + ":\\";
  // An unmapped drive or a failed call counts as no free space.
  const double free_bytes = std::max(0.0, runtime::DiskFreeBytes(root));
  text_OUT = SYS_FreeSpaceText(free_bytes);
  return free_bytes;
}

// The buffer always has the requested length, with a negative length taken as 0. With length 10,
// "Edit" gives four letters, a zero and five blanks.
std::string SYS_WindowClassName(platform::Hwnd window, std::int32_t& length_INOUT) {
  const std::int32_t length = length_INOUT < 0 ? 0 : length_INOUT;
  std::string buffer(static_cast<std::size_t>(length), ' ');
  try {
    std::string name = platform::GetClassName(window);
    if (length > 0 && platform::IsWindow(window)) {
      // One place is kept for the zero: with length 5, "Button" is cut to "Butt" and the zero goes
      // to index 4.
      if (static_cast<std::int32_t>(name.size()) > length - 1) name.resize(length - 1);
      buffer.replace(0, name.size(), name);
      buffer[name.size()] = '\0';
    }
  } catch (const std::exception&) {
    // errors of this call are ignored: the blank buffer is the answer
  }
  return buffer;
}

std::string SYS_UserName() {
  return runtime::Trim(runtime::CurrentUserName());
}

}  // namespace velto
