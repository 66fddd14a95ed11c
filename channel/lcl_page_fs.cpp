#include "channel/lcl_page_fs.h"

#include <sys/types.h>

#include <unordered_map>

#include "common/files/fn.h"
#include "common/files/pafn.h"
#include "runtime/folder_listing.h"
#include "runtime/folder_scope.h"
#include "runtime/paths.h"

namespace velto {

namespace {

using runtime::FolderListing;

// A folder whose listing is larger than this (in the bytes the file system
// gives as its size) is not listed for a page: its names are looked up one by
// one, other spellings through the process's folder index.
constexpr off_t kMaxListedFolderBytes = 16 * 1024;

// A Windows folder path with exactly one trailing "\".
std::string FolderKey(std::string folder) {
  while (folder.size() > 3 && folder.ends_with('\\')) folder.pop_back();
  if (!folder.ends_with('\\')) folder += '\\';
  return folder;
}

// A folder's name check.
struct DirCheck {
  VbBool ok = kFalse;
  std::string msg;
  VbBool exists = kFalse;
};

}  // namespace

// The page's answers: the folders' name checks, and their listings kept for
// the page (dropped only by LCL_PageFsForget).
struct LclPageFs::State {
  std::unordered_map<std::string, DirCheck> checks;
  FolderListing listing{FolderListing::Options{.max_listed_bytes = kMaxListedFolderBytes}};
};

namespace {

thread_local LclPageFs::State* g_open = nullptr;

// The folder and the name of a full path whose last part is a plain name;
// false for anything else (the caller then asks the disk).
bool SplitPlain(const std::string& path, runtime::FolderLeaf& split_OUT) {
  return runtime::SplitFolderLeaf(path, split_OUT) && !split_OUT.trailing && split_OUT.full == path;
}

}  // namespace

LclPageFs::LclPageFs() : state_(g_open), owner_(g_open == nullptr) {
  if (owner_) {
    state_ = new State;
    g_open = state_;
  }
}

LclPageFs::~LclPageFs() {
  if (!owner_) return;
  g_open = nullptr;
  delete state_;
}

VbBool LCL_CheckDirName(const std::string& folder, std::string& msg_OUT, VbBool& exists_OUT) {
  std::string f = folder;
  if (!g_open) return PAFN_CheckDirName(f, kFalse, msg_OUT, exists_OUT, kFalse);
  const auto [it, added] = g_open->checks.try_emplace(FolderKey(folder));
  DirCheck& kept = it->second;
  if (added) {
    // A name that passes and a folder the page's listing could open as a
    // folder (links followed, as the disk check follows them) pass the whole
    // check: the open the listing makes anyway for the folder's names is the
    // look at the folder. Anything else is asked of the disk.
    if (f.size() > 3 && PAFN_DirNameFault(f).empty() && g_open->listing.Resolved(it->first) != nullptr) {
      kept.ok = kept.exists = kTrue;
    } else {
      kept.ok = PAFN_CheckDirName(f, kFalse, kept.msg, kept.exists, kFalse);
    }
  }
  if (!kept.ok) {
    msg_OUT = kept.msg;
    return kFalse;
  }
  exists_OUT = kept.exists;
  return kTrue;
}

VbBool LCL_CheckFileName(const std::string& path, std::string& msg_OUT, VbBool& exists_OUT) {
  const auto disk = [&] { return PAFN_CheckFileName(path, kFalse, msg_OUT, exists_OUT, kFalse); };
  runtime::FolderLeaf split;
  if (!g_open || !SplitPlain(path, split)) return disk();
  // 1. The folder's own check, once per page.
  msg_OUT.clear();
  exists_OUT = kFalse;
  VbBool folder_exists = kFalse;
  if (!LCL_CheckDirName(split.folder, msg_OUT, folder_exists)) return kFalse;
  // 2. A name with characters the check refuses, or in a missing folder, is
  // judged by the disk check itself.
  std::string bad;
  if (!folder_exists || !PAFN_FindBadChars(FN_BaseName(path, "\\"), bad, kTrue) ||
      !PAFN_FindBadChars(FN_Ext(path, "\\"), bad, kTrue)) {
    return disk();
  }
  // 3. The listing answers for a missing name and for a plain file.
  const FolderListing::Lookup found = g_open->listing.Find(split.folder, split.leaf);
  if (found.state == FolderListing::Lookup::kMissing) return kTrue;
  if (found.state == FolderListing::Lookup::kUnknown || found.kind != FolderListing::Kind::kFile) return disk();
  exists_OUT = kTrue;
  return kTrue;
}

std::string LCL_ResolvedNative(const std::string& path) {
  if (!g_open) return runtime::ResolvedNative(path);
  if (path.ends_with('\\')) {
    // A folder: resolved once.
    const std::string key = FolderKey(path);
    if (key != path || path.size() <= 3) return runtime::ResolvedNative(path);
    const std::string* resolved = g_open->listing.Resolved(key);
    if (resolved == nullptr) return runtime::ResolvedNative(path);
    return *resolved == "/" ? *resolved : *resolved + "/";
  }
  runtime::FolderLeaf split;
  if (!SplitPlain(path, split)) return runtime::ResolvedNative(path);
  const FolderListing::Lookup found = g_open->listing.Find(split.folder, split.leaf);
  // A link, or a name that cannot be settled, is resolved on disk.
  if (found.state == FolderListing::Lookup::kUnknown ||
      (found.state == FolderListing::Lookup::kFound && found.kind == FolderListing::Kind::kOther)) {
    return runtime::ResolvedNative(path);
  }
  return runtime::JoinNative(*found.resolved, found.state == FolderListing::Lookup::kFound ? found.name : split.leaf);
}

bool LCL_NativePath(const std::string& path, std::string& native_OUT) {
  runtime::FolderLeaf split;
  if (!g_open || !SplitPlain(path, split)) return false;
  const FolderListing::Lookup found = g_open->listing.Find(split.folder, split.leaf);
  if (found.state == FolderListing::Lookup::kUnknown) return false;
  native_OUT = runtime::JoinNative(*found.native, found.state == FolderListing::Lookup::kFound ? found.name : split.leaf);
  return true;
}

void LCL_PageFsForget(const std::string& folder) {
  runtime::FolderScope::LookAgain();
  if (!g_open || folder.empty()) return;
  const std::string key = FolderKey(folder);
  const std::string parent = FolderKey(FN_Dir(key.substr(0, key.size() - 1), "\\"));
  for (const std::string& k : {key, parent}) {
    g_open->checks.erase(k);
    g_open->listing.Forget(k);
  }
}

}  // namespace velto
