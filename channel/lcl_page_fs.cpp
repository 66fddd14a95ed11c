#include "channel/lcl_page_fs.h"

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "common/files/fn.h"
#include "common/files/pafn.h"
#include "runtime/change_notices.h"
#include "runtime/folder_listing.h"
#include "runtime/folder_scope.h"
#include "runtime/paths.h"
#include "runtime/vb_error.h"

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

// The page's answers: the folders' name checks (dropped by
// LCL_PageFsForget and whenever this process changed files), the thread's
// listing of folders, and the change count (runtime::NoticeTurnCount) read
// before the notices were last taken.
struct LclPageFs::State {
  std::unordered_map<std::string, DirCheck> checks;
  FolderListing* listing = nullptr;
  std::uint64_t looked_at = 0;
  // The path last taken apart, as a plain full path or not, and whether its
  // name passes the name check's characters (-1: not asked yet). Settling
  // one page's name asks about the same path several times in a row; all of
  // this follows from the text alone.
  struct LastPath {
    bool valid = false;
    std::string path;
    bool plain = false;
    runtime::FolderLeaf split;
    int name_ok = -1;
  } last;
  // The folder LCL_CheckDirName answered for last, as the caller spelt it,
  // and its check in `checks` (null: none kept). Settling a name asks about
  // its host folder, then about the same folder as the name's folder.
  std::string last_dir;
  const DirCheck* last_check = nullptr;
  // The folder LCL_ResolveFolder settled last (its Drive() the folder's
  // text), dropped with the checks.
  bool folder_kept = false;
  runtime::ResolvedPath folder;
};

namespace {

thread_local LclPageFs::State* g_open = nullptr;

// The listings outlive the page: every folder is watched for change
// notices (or, where no watch can be had, looked at before each answer), so
// a listing serves every page of the run until the folder changes, and a
// change this process or another one makes is taken into it in place.
// Past this many folders the listings start afresh, so a long run does not
// keep every folder it ever named.
constexpr std::size_t kMaxKeptFolders = 2048;
thread_local std::unique_ptr<FolderListing> t_listing;
// The prefix the listings map their folders under: another prefix maps the
// same Windows paths elsewhere.
thread_local std::string t_listing_prefix;

FolderListing& RunListing() {
  if (!t_listing || t_listing->Folders() > kMaxKeptFolders || !runtime::PrefixIs(t_listing_prefix)) {
    t_listing_prefix = runtime::Prefix();
    t_listing = std::make_unique<FolderListing>(FolderListing::Options{
        .checked = true, .settle_ns = runtime::FolderScope::kSettleNs, .max_listed_bytes = kMaxListedFolderBytes});
  }
  return *t_listing;
}

// The folder and the name of a full path whose last part is a plain name;
// false for anything else (the caller then asks the disk).
bool SplitPlain(const std::string& path, runtime::FolderLeaf& split_OUT) {
  return runtime::SplitFolderLeaf(path, split_OUT) && !split_OUT.trailing && split_OUT.full == path;
}

// SplitPlain of the open scope, kept for the last path; nullptr when the
// path is not plain. Valid until the next path is taken apart.
const runtime::FolderLeaf* ScopeSplit(LclPageFs::State& open, const std::string& path) {
  LclPageFs::State::LastPath& last = open.last;
  if (!last.valid || last.path != path) {
    last.valid = true;
    last.path = path;
    last.plain = SplitPlain(path, last.split);
    last.name_ok = -1;
  }
  return last.plain ? &last.split : nullptr;
}

// The notices waiting are taken into the listings.
void TakeNotices(LclPageFs::State& open) {
  open.looked_at = runtime::NoticeTurnCount();
  open.listing->TakeNotices();
}

// The open scope, or nullptr. A change this process made to files since
// the scope last looked (the runtime's file calls and FolderScope::LookAgain
// announce theirs; a turn of the event loop may have run handlers that made
// some) moves the change count: the folder checks are then dropped and the
// notices taken again, so a scope that spans many pages sees at once what
// the thread changed between them, as a page sees its own changes.
LclPageFs::State* Open() {
  if (g_open != nullptr && g_open->looked_at != runtime::NoticeTurnCount()) {
    g_open->checks.clear();
    g_open->last_check = nullptr;
    g_open->folder_kept = false;
    TakeNotices(*g_open);
  }
  return g_open;
}

}  // namespace

LclPageFs::LclPageFs() : state_(g_open), owner_(g_open == nullptr) {
  if (owner_) {
    state_ = new State;
    // Every change any process finished before the page began is seen.
    state_->listing = &RunListing();
    TakeNotices(*state_);
    g_open = state_;
  }
}

LclPageFs::~LclPageFs() {
  if (!owner_) return;
  g_open = nullptr;
  delete state_;
}

namespace {

// The open scope's check of `folder`, made when it has none.
const DirCheck& ScopeDirCheck(LclPageFs::State& open, const std::string& folder) {
  if (open.last_check != nullptr && open.last_dir == folder) return *open.last_check;
  const auto [it, added] = open.checks.try_emplace(FolderKey(folder));
  DirCheck& kept = it->second;
  if (added) {
    // A name that passes and a folder the page's listing could open as a
    // folder (links followed, as the disk check follows them) pass the whole
    // check: the open the listing makes anyway for the folder's names is the
    // look at the folder. Anything else is asked of the disk.
    std::string f = folder;
    if (f.size() > 3 && PAFN_DirNameFault(f).empty() && open.listing->Resolved(it->first) != nullptr) {
      kept.ok = kept.exists = kTrue;
    } else {
      kept.ok = PAFN_CheckDirName(f, kFalse, kept.msg, kept.exists, kFalse);
    }
  }
  // (The map's entries stay where they are until erased.)
  open.last_dir = folder;
  open.last_check = &kept;
  return kept;
}

}  // namespace

VbBool LCL_CheckDirName(const std::string& folder, std::string& msg_OUT, VbBool& exists_OUT) {
  LclPageFs::State* open = Open();
  if (!open) {
    std::string f = folder;
    return PAFN_CheckDirName(f, kFalse, msg_OUT, exists_OUT, kFalse);
  }
  const DirCheck& kept = ScopeDirCheck(*open, folder);
  if (!kept.ok) {
    msg_OUT = kept.msg;
    return kFalse;
  }
  exists_OUT = kept.exists;
  return kTrue;
}

namespace {

// Whether the name check's characters pass for the scope's last path.
bool NameOk(LclPageFs::State& open, const std::string& path) {
  int& name_ok = open.last.name_ok;
  if (name_ok < 0) {
    // FN_BaseName and FN_Ext of the path, as views of it: the name after
    // the last backslash, before and after its last dot.
    const std::string_view p = path;
    const std::size_t cut = p.rfind('\\');
    const std::string_view file = cut == std::string_view::npos ? p : p.substr(cut + 1);
    const std::size_t dot = file.rfind('.');
    const std::string_view base = dot == std::string_view::npos ? file : file.substr(0, dot);
    const std::string_view ext = dot == std::string_view::npos ? std::string_view() : file.substr(dot + 1);
    std::string bad;
    name_ok = PAFN_FindBadChars(base, bad, kTrue) && PAFN_FindBadChars(ext, bad, kTrue);
  }
  return name_ok != 0;
}

}  // namespace

VbBool LCL_CheckFileName(const std::string& path, std::string& msg_OUT, VbBool& exists_OUT) {
  const auto disk = [&] { return PAFN_CheckFileName(path, kFalse, msg_OUT, exists_OUT, kFalse); };
  LclPageFs::State* open = Open();
  const runtime::FolderLeaf* split = open != nullptr ? ScopeSplit(*open, path) : nullptr;
  if (split == nullptr) return disk();
  // 1. The folder's own check, once per page.
  msg_OUT.clear();
  exists_OUT = kFalse;
  VbBool folder_exists = kFalse;
  if (!LCL_CheckDirName(split->folder, msg_OUT, folder_exists)) return kFalse;
  // 2. A name with characters the check refuses, or in a missing folder, is
  // judged by the disk check itself.
  if (!folder_exists) return disk();
  if (!NameOk(*open, path)) return disk();
  // 3. The listing answers for a missing name and for a plain file.
  const FolderListing::Lookup found = open->listing->Find(split->folder, split->leaf);
  if (found.state == FolderListing::Lookup::kMissing) return kTrue;
  if (found.state == FolderListing::Lookup::kUnknown || found.kind != FolderListing::Kind::kFile) return disk();
  exists_OUT = kTrue;
  return kTrue;
}

namespace {

// runtime::ResolvedNative(path) from the open scope's listing where it can
// answer. Raises as ResolvedNative does.
std::string ScopeResolvedNative(const std::string& path) {
  if (path.ends_with('\\')) {
    // A folder: resolved once.
    const std::string key = FolderKey(path);
    if (key != path || path.size() <= 3) return runtime::ResolvedNative(path);
    const std::string* resolved = g_open->listing->Resolved(key);
    if (resolved == nullptr) return runtime::ResolvedNative(path);
    return *resolved == "/" ? *resolved : *resolved + "/";
  }
  const runtime::FolderLeaf* split = ScopeSplit(*g_open, path);
  if (split == nullptr) return runtime::ResolvedNative(path);
  const FolderListing::Lookup found = g_open->listing->Find(split->folder, split->leaf);
  // A link, or a name that cannot be settled, is resolved on disk.
  if (found.state == FolderListing::Lookup::kUnknown ||
      (found.state == FolderListing::Lookup::kFound && found.kind == FolderListing::Kind::kOther)) {
    return runtime::ResolvedNative(path);
  }
  return runtime::JoinNative(*found.resolved, found.state == FolderListing::Lookup::kFound ? found.name : split->leaf);
}

}  // namespace

runtime::ResolvedPath LCL_Resolve(const std::string& path) {
  if (!Open()) return runtime::ResolvedPath(path);
  try {
    return runtime::ResolvedPath::FromResolved(path, ScopeResolvedNative(path));
  } catch (const runtime::VbError&) {
    return runtime::ResolvedPath::FromResolved(path, {});
  }
}

const runtime::ResolvedPath& LCL_ResolveFolder(const std::string& folder, runtime::ResolvedPath& own_OUT) {
  LclPageFs::State* open = Open();
  if (open == nullptr) return own_OUT = LCL_Resolve(folder);
  if (!open->folder_kept || open->folder.Drive() != folder) {
    open->folder = LCL_Resolve(folder);
    open->folder_kept = true;
  }
  return open->folder;
}

bool LCL_NativePath(const std::string& path, std::string& native_OUT) {
  LclPageFs::State* open = Open();
  const runtime::FolderLeaf* split = open != nullptr ? ScopeSplit(*open, path) : nullptr;
  if (split == nullptr) return false;
  const FolderListing::Lookup found = open->listing->Find(split->folder, split->leaf);
  if (found.state == FolderListing::Lookup::kUnknown) return false;
  native_OUT =
      runtime::JoinNative(*found.native, found.state == FolderListing::Lookup::kFound ? found.name : split->leaf);
  return true;
}

bool LCL_SurelyMissing(const std::string& path) {
  LclPageFs::State* open = Open();
  const runtime::FolderLeaf* split = open != nullptr ? ScopeSplit(*open, path) : nullptr;
  return split != nullptr &&
         open->listing->Find(split->folder, split->leaf, false).state == FolderListing::Lookup::kMissing;
}

bool LCL_SurelyPresent(const std::string& path) {
  LclPageFs::State* open = Open();
  const runtime::FolderLeaf* split = open != nullptr ? ScopeSplit(*open, path) : nullptr;
  if (split == nullptr) return false;
  std::string msg;
  VbBool folder_exists = kFalse;
  if (!LCL_CheckDirName(split->folder, msg, folder_exists) || !folder_exists || !NameOk(*open, path)) {
    return false;
  }
  return open->listing->Find(split->folder, split->leaf, false).state == FolderListing::Lookup::kFound;
}

void LCL_PageFsForget(const std::string& folder) {
  runtime::FolderScope::LookAgain();
  if (!g_open || folder.empty()) return;
  const std::string key = FolderKey(folder);
  const std::string parent = FolderKey(FN_Dir(key.substr(0, key.size() - 1), "\\"));
  for (const std::string& k : {key, parent}) g_open->checks.erase(k);
  g_open->last_check = nullptr;
  g_open->folder_kept = false;
  // The change is queued as a notice by now: the listings take it in place.
  TakeNotices(*g_open);
}

}  // namespace velto
