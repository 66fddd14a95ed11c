// The files a run wrote outside the folder it may write in: a test lists
// them before and after the run and compares.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/temp_prefix.h"

namespace velto::testing {

// Every file under the prefix outside the folder at `windows_folder`, as
// sorted paths relative to the prefix.
inline std::vector<std::string> FilesOutside(const TempPrefix& prefix, std::string_view windows_folder) {
  std::string keep = prefix.NativeExact(windows_folder);
  while (keep.size() > 1 && keep.back() == '/') keep.pop_back();
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(prefix.root(), ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory() && it->path().string() == keep) {
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_directory()) out.push_back(std::filesystem::relative(it->path(), prefix.root()).generic_string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace velto::testing
