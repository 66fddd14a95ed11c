// Which file of the real file system an INI file name means. Internal to
// the profile calls (platform/profile.h).
//
// - File names are Windows paths mapped through platform/fs.h; a bare file
//   name ("x.ini") names a file of the Windows folder "C:\Windows", as it
//   does for the Windows calls.
// - A name that maps to no file (empty, an unmapped drive, a folder) gives
//   no path, and the call that asked fails like one on a bad path.
// - The path as spelt (no other spelling looked for) is remembered per
//   thread for the last few absolute names, whose mapping depends on
//   nothing but the prefix: a queue's append maps its files several times.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velto::platform {

// fs::SpeltNative of an absolute name, remembered per thread (any other
// name is mapped anew). Raises runtime::VbError as fs::SpeltNative does.
std::string SpeltNativeKept(std::string_view windows_path);
// FolderOf(SpeltNativeKept(windows_path)), given in `folder_OUT` (whose
// storage is used again: a lock taken at every append needs no new string).
void SpeltFolderKept(std::string_view windows_path, std::string& folder_OUT);
// The native path of the file `windows_path` names; std::nullopt when it
// names none.
std::optional<std::string> NativePath(std::string_view windows_path);
// The folder of a native path ("." for a bare name, "/" at the root).
std::string FolderOf(const std::string& native);
// The same as a view into `native` (or a constant), for a caller that only
// compares or looks it up.
std::string_view FolderViewOf(std::string_view native);

}  // namespace velto::platform
