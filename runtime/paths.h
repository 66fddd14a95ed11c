// The prefix and its drives (the file statements of the runtime and every
// platform stand-in resolve paths here): the system keeps Windows paths ("C:\Velto
// Data\param\Hoardix.ini"); this maps them onto the Linux file system.
// Drive C: is <prefix>/drive_c, drive Z: is the Linux root. Each component is
// matched case-insensitively when the exact name does not exist.
#pragma once

#include <string>
#include <string_view>

namespace velto::runtime {

// The prefix folder: $VELTO_PREFIX, else ~/.velto.
std::string Prefix();
// Replaces the prefix for this process (tests); empty restores the default.
void SetPrefix(std::string_view native_folder);

// Windows path (absolute, drive-letter form) to native path. Existing
// components take their on-disk spelling; the rest stay as written.
// An unmapped drive raises error 68.
std::string ToNative(std::string_view windows_path);

// Native absolute path to Windows path ("/tmp/x" -> "Z:\tmp\x",
// "<prefix>/drive_c/a" -> "C:\a").
std::string ToWindows(std::string_view native_path);

// The run-time error number a failed file call would have raised for errno
// `err`; `not_found` is the number for ENOENT (53 for files, 76 for paths).
int VbErrorFromErrno(int err, int not_found = 53);

}  // namespace velto::runtime
