// Case-insensitive name lookup inside native folders, without listing a
// folder for every lookup.
//
// The first lookup that misses in a folder lists it once and keeps its names,
// folded to lower case, in an index (every folder while change notices are
// available; without them only large ones). The index is then kept up to date from
// the kernel's change notices for that folder (inotify: every create, delete
// and rename in it is queued before the call that made it returns, so a
// change another process finished is seen by the next lookup). A file
// system mounted over an indexed folder, or over one above it, hides the
// folder without a notice: every lookup that takes the notices also looks at
// the mount table (runtime/change_notices.h), and any change there drops every
// index. A child made by fork takes no notice of its parent's: it starts
// with no index. Where notices (or the mount table) are not available, an
// index is trusted only while the folder's identity, change time and
// modification time stay as they were when it was listed. A bounded
// number of folders is indexed at once; the least recently used is dropped.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velto::runtime {

// A folder's identity, modification time and change time: what it holds is
// unchanged while they stay the same.
struct FolderStamp {
  dev_t dev = 0;
  ino_t ino = 0;
  std::int64_t mtime_ns = 0;
  std::int64_t ctime_ns = 0;
  bool operator==(const FolderStamp&) const = default;
};

// The stamp of the native path `dir` (links followed), and its status in
// `st_OUT` when given; std::nullopt when it cannot be looked at.
std::optional<FolderStamp> StampOf(const std::string& dir, struct stat* st_OUT = nullptr);

// The entry of the native folder `dir` whose name equals `name` ignoring case
// (1252 letters included), or "" when none does. The caller has already
// looked for the exact spelling. When several entries differ only in case,
// one of them is given.
std::string FindFoldedName(const std::string& dir, const std::string& name);

// The answer of the index of `dir` alone, when `dir` is indexed and watched
// for change notices: the entry spelt `name` when there is one, else another
// spelling of it, else "" (no entry of that name). Costs no system call
// beyond taking the notices waiting, and one status call of `dir` before an
// answer of "" (below); lists nothing. std::nullopt when the folder is not
// indexed that way (the caller then asks the disk).
// The watch follows the folder itself (deleted, moved away: the index goes),
// so the answer holds for `dir` as long as its parents are not renamed. A
// folder deleted while something still holds it (an open file in it) is
// reported deleted only once it is let go; the same path made again before
// that is a new folder: the status call sees it, and the old index goes.
// `once_per_turn`: inside a turn of the event loop the notices are taken at
// the first such answer of the turn only (runtime/change_notices.h), for a
// look that is only a hint (whether a queue file is there at all).
std::optional<std::string> IndexedName(const std::string& dir, std::string_view name, bool once_per_turn = false);

// Folders listed from disk by this process so far (tests and benchmarks).
std::size_t FolderListingsMade();
// Drops every index (tests).
void ClearFolderIndexes();

}  // namespace velto::runtime
