#include "runtime/folder_scope.h"

#include "runtime/change_notices.h"
#include "runtime/paths.h"

namespace velto::runtime {

namespace {

thread_local FolderScope* t_scope = nullptr;
// This thread's OneLook: how deep it is nested, and whether an answer has
// taken the notices since it began (or since this thread last changed a
// folder).
thread_local int t_one_look_depth = 0;
thread_local bool t_looked = false;
// The turn count (NoticeTurnCount) read just before that look.
thread_local std::uint64_t t_looked_turn = 0;
// Moves whenever the answers of a OneLook may change (see Stamp).
thread_local std::uint64_t t_look_serial = 0;

// A found name's native or resolved path in `dir`, a missing one as spelt.
std::string Answer(const std::string& dir, const FolderLeaf& path, const FolderListing::Lookup& found) {
  std::string out = JoinNative(dir, found.state == FolderListing::Lookup::kFound ? found.name : path.leaf);
  if (path.trailing) out += '/';
  return out;
}

}  // namespace

FolderScope::FolderScope()
    : listing_(FolderListing::Options{.checked = true, .settle_ns = kSettleNs, .own_spelling_only = true}) {
  if (t_scope == nullptr) {
    t_scope = this;
    installed_ = true;
  }
}

FolderScope::~FolderScope() {
  if (installed_) t_scope = nullptr;
}

FolderScope::OneLook::OneLook() {
  if (t_one_look_depth++ > 0) return;
  t_looked = false;
  ++t_look_serial;
}

FolderScope::OneLook::~OneLook() {
  if (--t_one_look_depth > 0) return;
  t_looked = false;
  ++t_look_serial;
  // A folder made in this OneLook and not yet taken is looked at as any
  // other once it has ended.
  if (t_scope != nullptr) t_scope->listing_.ForgetMade();
}

void FolderScope::LookAgain() {
  t_looked = false;
  ++t_look_serial;
  NoticeOwnChange();
}

FolderScope::LookStamp FolderScope::Stamp() {
  if (t_one_look_depth == 0 || Current() == nullptr) return {};
  return {.valid = true, .look = t_look_serial, .turn = NoticeTurnCount()};
}

void FolderScope::Made(std::string_view windows_path) {
  if (t_one_look_depth == 0 || t_scope == nullptr || FolderListing::MappingFolder()) return;
  FolderLeaf path;
  if (!SplitFolderLeaf(windows_path, path)) return;
  t_scope->listing_.Made(path.full + "\\");
}

void FolderScope::Look() {
  const std::uint64_t turn = NoticeTurnCount();
  if (t_one_look_depth > 0 && t_looked && t_looked_turn == turn) return;
  listing_.TakeNotices();
  t_looked = t_one_look_depth > 0;
  t_looked_turn = turn;
}

FolderScope* FolderScope::Current() { return FolderListing::MappingFolder() ? nullptr : t_scope; }

bool FolderScope::Split(std::string_view windows_path, FolderLeaf& path_OUT, FolderListing::Lookup& found_OUT,
                        bool with_kind) {
  if (!SplitFolderLeaf(windows_path, path_OUT)) return false;
  Look();
  found_OUT = listing_.Find(path_OUT.folder, path_OUT.leaf, with_kind);
  return found_OUT.state != FolderListing::Lookup::kUnknown;
}

std::optional<std::string> FolderScope::Native(std::string_view windows_path) {
  FolderLeaf path;
  FolderListing::Lookup found;
  // The native path needs no entry's kind.
  if (!Split(windows_path, path, found, false)) return std::nullopt;
  return Answer(*found.native, path, found);
}

std::optional<std::string> FolderScope::Resolved(std::string_view windows_path) {
  FolderLeaf path;
  FolderListing::Lookup found;
  if (!Split(windows_path, path, found, true)) return std::nullopt;
  // A link leads elsewhere, and an entry of unknown kind may be one.
  if (found.state == FolderListing::Lookup::kFound && found.kind == FolderListing::Kind::kOther) {
    return std::nullopt;
  }
  return Answer(*found.resolved, path, found);
}

std::optional<FolderScope::Seen> FolderScope::Stat(std::string_view windows_path) {
  FolderLeaf path;
  if (!SplitFolderLeaf(windows_path, path)) return std::nullopt;
  Look();
  // 1. A folder held already: its own check is the look.
  const std::string self = path.full + "\\";
  if (const auto held = listing_.HeldStatus(self)) return Seen{true, held->native, held->st};
  // 2. A name its folder's listing lacks.
  const FolderListing::Lookup found = listing_.Find(path.folder, path.leaf);
  if (found.state != FolderListing::Lookup::kMissing) return std::nullopt;
  return Seen{false, JoinNative(*found.native, path.leaf), {}};
}

std::optional<std::int16_t> FolderScope::Attributes(std::string_view windows_path, const AttributesLook& look) {
  // Only a full path names the same entry whatever the current folder.
  const bool full = windows_path.size() >= 3 && windows_path[1] == ':' && windows_path[2] == '\\';
  const LookStamp stamp = full ? Stamp() : LookStamp{};
  if (!stamp.valid) return look();
  // 1. A path asked about a moment ago in the same look: the same answer.
  if (stamp == kept_stamp_) {
    for (const KeptAttributes& kept : kept_) {
      if (kept.path == windows_path) return kept.attrs;
    }
  }
  // 2. Looked at now, and kept for the rest of the look; not when the stamp
  // moved while it was looked at.
  const std::optional<std::int16_t> attrs = look();
  if (!(Stamp() == stamp)) return attrs;
  if (!(stamp == kept_stamp_)) {
    kept_stamp_ = stamp;
    kept_.clear();
  }
  if (kept_.size() >= kKeptAttributes) kept_.erase(kept_.begin());
  kept_.push_back({std::string(windows_path), attrs});
  return attrs;
}

}  // namespace velto::runtime
