/*
 * Lists a folder in one go and hands the result out entry by entry. FindFirstFileA reads, sorts
 * and filters the whole folder, stores the records in g_searches under a new handle and returns
 * the first; FindNextFileA then walks the stored records, so later changes on disk do not show in
 * a running search. A search stays in memory until FindClose. g_mutex guards the map and the
 * handle counter, which all threads share.
 */
#include "platform/find.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <mutex>
#include <vector>

#include "runtime/date.h"
#include "runtime/filesys.h"
#include "runtime/paths.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"

namespace velto::platform {

namespace {

struct Search {
  std::vector<Win32FindData> entries;
  std::size_t next = 0;
};

std::mutex g_mutex;
std::map<FindHandle, Search> g_searches;
FindHandle g_next_handle = 1;

// The whole part is the local day, the fraction the time within it: 18:00:00 adds 64800 / 86400 =
// 0.75. Parts of a second are dropped.
double LocalSerial(const struct timespec& ts) {
  std::time_t t = ts.tv_sec;
  std::tm tm{};
  localtime_r(&t, &tm);
  return runtime::DateSerial(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) +
         (tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec) / 86400.0;
}

// Stops at three characters so that a drive root such as "C:\" keeps its separator.
std::string StripTrailingSeparators(std::string_view windows_path) {
  std::string p(windows_path);
  while (p.size() > 3 && (p.back() == '\\' || p.back() == '/')) p.pop_back();
  return p;
}

bool RecordOf(const std::string& native, const std::string& name, Win32FindData& out) {
  struct stat lst {};
  if (lstat(native.c_str(), &lst) != 0) return false;
  struct stat st = lst;
  std::uint32_t attr = 0;
  if (S_ISLNK(lst.st_mode)) {
    attr |= FILE_ATTRIBUTE_REPARSE_POINT;
    if (stat(native.c_str(), &st) != 0) st = lst;  // dangling: the link as a file
  }
  if (S_ISDIR(st.st_mode)) {
    attr |= FILE_ATTRIBUTE_DIRECTORY;
  } else {
    attr |= FILE_ATTRIBUTE_ARCHIVE;
  }
  // The size test keeps "." itself from counting as hidden, and ".." is excluded by name.
  if (name.size() > 1 && name[0] == '.' && name != "..") attr |= FILE_ATTRIBUTE_HIDDEN;
  if (!(st.st_mode & S_IWUSR)) attr |= FILE_ATTRIBUTE_READONLY;
  out.dwFileAttributes = attr;
  out.ftCreationTime = LocalSerial(st.st_ctim);
  out.ftLastAccessTime = LocalSerial(st.st_atim);
  out.ftLastWriteTime = LocalSerial(st.st_mtim);
  out.nFileSize = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size);
  out.cFileName = name;
  out.cAlternateFileName = name;
  return true;
}

}  // namespace

FindHandle FindFirstFileA(std::string_view pattern, Win32FindData& data_OUT) {
  std::string full;
  std::string native_dir;
  try {
    full = runtime::FullWindowsPath(pattern);
    const std::size_t slash = full.rfind('\\');
    if (slash == std::string::npos) return INVALID_HANDLE_VALUE;
    const std::string folder = full.substr(0, slash + 1);
    native_dir = runtime::ToNative(folder);
    full = full.substr(slash + 1);
  } catch (const runtime::VbError&) {
    return INVALID_HANDLE_VALUE;
  }
  // A path that ends in a separator leaves no pattern, which lists everything.
  const std::string name_pattern = full.empty() ? "*" : full;
  DIR* dir = opendir(native_dir.c_str());
  if (!dir) return INVALID_HANDLE_VALUE;
  // The separator is needed both for joining names below and for the comparison with the drive
  // root.
  if (native_dir.empty() || native_dir.back() != '/') native_dir += '/';
  std::vector<std::string> names;
  while (dirent* e = readdir(dir)) names.emplace_back(e->d_name);
  closedir(dir);
  // A drive root lists no "." and "..", as on Windows.
  const bool root = native_dir == "/" || native_dir == runtime::Prefix() + "/drive_c/";
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return runtime::StrComp(a, b, runtime::vbTextCompare) < 0;
  });
  Search search;
  for (const auto& name : names) {
    if (root && (name == "." || name == "..")) continue;
    if (!runtime::MatchesFilePattern(name_pattern, name)) continue;
    Win32FindData rec;
    // An entry deleted since the folder was read fails lstat and is left out.
    if (RecordOf(native_dir + name, name, rec)) search.entries.push_back(std::move(rec));
  }
  if (search.entries.empty()) return INVALID_HANDLE_VALUE;
  data_OUT = search.entries[0];
  // Entry 0 has just been returned, so FindNextFileA goes on from 1.
  search.next = 1;
  // Locked only now, so that a slow folder does not hold up other searches.
  std::lock_guard<std::mutex> lock(g_mutex);
  const FindHandle h = g_next_handle++;
  g_searches.emplace(h, std::move(search));
  return h;
}

bool FindNextFileA(FindHandle handle, Win32FindData& data_OUT) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_searches.find(handle);
  if (it == g_searches.end() || it->second.next >= it->second.entries.size()) return false;
  data_OUT = it->second.entries[it->second.next++];
  return true;
}

bool FindClose(FindHandle handle) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_searches.erase(handle) > 0;
}

bool IsSymbolicLink(std::string_view windows_path) {
  try {
    const std::string native = runtime::ToNative(StripTrailingSeparators(windows_path));
    struct stat st {};
    return lstat(native.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  } catch (const runtime::VbError&) {
    return false;
  }
}

bool RemoveSymbolicLink(std::string_view windows_path) {
  try {
    const std::string native = runtime::ToNative(StripTrailingSeparators(windows_path));
    struct stat st {};
    // unlink would remove an ordinary file just as well, so anything but a link is refused first.
    if (lstat(native.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
    return unlink(native.c_str()) == 0;
  } catch (const runtime::VbError&) {
    return false;
  }
}

}  // namespace velto::platform
