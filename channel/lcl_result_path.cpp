#include "channel/lcl_result_path.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "channel/lcl_localise.h"
#include "channel/lcl_names.h"
#include "channel/lcl_page_fs.h"
#include "common/files/fn.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "runtime/paths.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"

namespace velto {

namespace {

// A request file holds one save; more link sections than this are not read.
constexpr double kMaxLinkSections = 10000;

// The file a Windows path names, links resolved and dot segments applied;
// "" when the path cannot be mapped.
std::string FileOf(const std::string& path) {
  try {
    return runtime::ResolvedNative(path);
  } catch (const runtime::VbError&) {
    return {};
  }
}

bool SameFolder(const std::string& a, const std::string& b) {
  std::string x = FileOf(a), y = FileOf(b);
  while (x.size() > 1 && x.ends_with('/')) x.pop_back();
  while (y.size() > 1 && y.ends_with('/')) y.pop_back();
  return !x.empty() && x == y;
}

// True when one link section of the request file names `target` (a native
// path) as its override file.
bool NamesOverride(const std::string& req_file, const std::string& target) {
  const double max_no = std::min(TXT_Val(INI_GetV("Main", "MaxNo", req_file, INI_MissingMode::kEmpty)),
                                 kMaxLinkSections);
  for (std::int32_t n = 1; n <= static_cast<std::int32_t>(max_no); ++n) {
    const std::string over =
        CHUNK_Get(1, INI_GetV(std::to_string(n), "OverrdPAFN", req_file, INI_MissingMode::kEmpty));
    if (!over.empty() && FileOf(over) == target) return true;
  }
  return false;
}

}  // namespace

std::string LCL_SaveFolderOf(const std::string& cache_folder) {
  std::string base = LCL_CacheBase(cache_folder);
  while (base.ends_with('\\')) base.pop_back();
  return FN_Dir(base, "\\");
}

bool LCL_IsOverrideTarget(const runtime::ResolvedPath& path, const std::string& cache_folder) {
  const std::string& text = path.Drive();
  if (text.empty() || cache_folder.empty() || cache_folder == kLclPagesToken) return false;
  // 1. The file itself: a download names it with its ending (the file
  // without it is another name, mapped on its own: it may be a link).
  const bool download = text.size() > kLclDownloadEnding.size() && text.ends_with(kLclDownloadEnding);
  const std::string target =
      download ? FileOf(text.substr(0, text.size() - kLclDownloadEnding.size())) : path.Native();
  if (target.empty()) return false;
  // 2. The save folder is the component folder's parent; its request
  // folder holds the requests Velto wrote for saves there.
  const std::string save_dir = LCL_SaveFolderOf(cache_folder);
  if (save_dir.empty()) return false;
  const std::string req_dir = save_dir + std::string(kLclSaveReqFolder) + "\\";
  const std::string native_dir = FileOf(req_dir);
  if (native_dir.empty()) return false;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(native_dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string name = it->path().filename().string();
    if (runtime::LCase(FN_Ext(name, "\\")) != "ini") continue;
    const std::string req_file = req_dir + name;
    // 3. Only a request whose components go into this cache folder.
    const std::string use = INI_GetV("Main", "UseCacheDir", req_file, INI_MissingMode::kEmpty);
    if (use.empty() || use == kLclPagesToken || !SameFolder(LCL_CacheBase(use), LCL_CacheBase(cache_folder))) {
      continue;
    }
    // 4. One of its links names exactly this file.
    if (NamesOverride(req_file, target)) return true;
  }
  return false;
}

bool LCL_InsideCacheOrOverride(const std::string& path, const std::string& cache_folder) {
  if (path.empty()) return false;
  return LCL_InsideCacheOrOverride(LCL_Resolve(path), cache_folder);
}

bool LCL_InsideCacheOrOverride(const runtime::ResolvedPath& path, const std::string& cache_folder) {
  if (path.Drive().empty()) return false;
  return LCL_InsideCache(path, cache_folder) || LCL_IsOverrideTarget(path, cache_folder);
}

}  // namespace velto
