// The listings of a few folders, kept while one piece of work maps many names
// in them (a set's lists rebuilt from its request files, one page's names
// settled by the localiser), so that a name is answered from its folder's one
// listing instead of from the disk each time.
//
// A folder is named by its full Windows path ending in "\". For each folder
// the listing keeps, on first need: its native spelling (the ordinary
// mapping's answer), where it really lies once links are resolved (the
// folder the kernel opened) and its entries by name, exactly and folded to
// lower case. Under the kept rule a folder that opens under its own spelling
// is its own native spelling (the mapping keeps an existing exact spelling),
// so the mapping's look is only made for a folder that does not. A name is then answered as the disk would answer it: the exact
// spelling first, then the one other spelling; a name with several other
// spellings, or a folder that could not be mapped, resolved or listed, is
// unknown and left to the caller's ordinary look.
//
// How long an answer holds is the caller's rule (Options):
// - kept: the answers hold until the listing ends or Forget drops the folder
//   (the caller drops what it changes itself);
// - checked: a change another process makes is seen at the next answer.
//   A listed folder is watched for change notices (runtime/change_notices.h:
//   every create, delete, rename or change of attributes in it is queued
//   before the call that made it returns), and before every answer the
//   caller has the notices waiting taken (TakeNotices: one look for all
//   folders, no path walked):
//   an entry made, removed or renamed is taken into the folder's listing
//   in place (a name that came is looked at once for its kind), so a
//   folder this process or another one keeps changing is listed once; a
//   folder whose own attributes changed is looked at and listed afresh, one
//   removed or moved away is dropped with every folder kept below it, and a
//   lost notice or a change of the mount table drops every watched folder. The
//   watch is put in place before the listing is made, so no change between
//   the two is missed. A watch follows the folder itself, not its path, so
//   every folder above a watched one is watched too: an entry of any of
//   them made, removed or renamed drops the folders kept below that name
//   (a folder moved away, a link pointed elsewhere).
//   When every watch is in use, the watched folders are dropped and start
//   afresh (listed again on their next answer).
//   A folder this thread has just made (Made) in a watched, listed folder
//   is empty when the notice of its making is taken: until the next
//   TakeNotices it is answered from that empty listing, neither watched nor
//   listed, and then dropped (listed and watched on its next answer). The
//   caller says Made only where a change another process makes meanwhile
//   may go unseen until then.
//   Where no watch can be had (no notices, a watch refused), the folder is
//   looked at again before every answer (one stat), and its listing serves
//   only while its identity, modification time and change time are what
//   they were when it was listed, and only when it had stood unchanged for
//   the settling time before it was listed (every create, delete or rename
//   moves a folder's modification time; the margin covers the file system's
//   coarse clock).
//
// One thread; the listing maps folders through the ordinary mapping with
// every FolderScope of the thread standing aside (MappingFolder()).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "runtime/change_notices.h"

namespace velto::runtime {

class FolderListing {
 public:
  struct Options {
    // Look at the folder before every answer (the checked rule above).
    bool checked = false;
    // With `checked`: how long a folder must have stood unchanged before
    // its listing is used.
    std::int64_t settle_ns = 0;
    // Serve only a folder found under its own spelling (the ordinary mapping
    // matches every part of its path exactly); another one is left alone.
    bool own_spelling_only = false;
    // A folder whose listing is larger than this (in the bytes the file
    // system gives as its size) is not listed: its names are looked up one
    // by one, other spellings through the process's folder index. 0: every
    // folder is listed.
    off_t max_listed_bytes = 0;
  };

  // The kind of a listed entry, as far as the listing tells it (kOther: a
  // link, or a kind the listing does not give).
  enum class Kind { kFile, kFolder, kOther };
  // What a name stands for in a folder: unknown (the caller asks the disk),
  // missing, or the entry found under its on-disk name. Unless unknown, the
  // folder's native path and resolved location come with it (valid until
  // the listing is next asked).
  struct Lookup {
    enum { kUnknown, kMissing, kFound } state = kUnknown;
    std::string name;
    Kind kind = Kind::kOther;
    const std::string* native = nullptr;
    const std::string* resolved = nullptr;
  };

  explicit FolderListing(Options options);
  ~FolderListing();
  FolderListing(const FolderListing&) = delete;
  FolderListing& operator=(const FolderListing&) = delete;

  // The folder's native path and its resolved location, both without a
  // trailing "/"; nullptr when the listing cannot answer for the folder.
  const std::string* Native(const std::string& folder);
  const std::string* Resolved(const std::string& folder);
  // `name` in `folder`. Without `with_kind`, an entry whose kind the
  // listing has not looked at yet is left of kind kOther (no look for it).
  Lookup Find(const std::string& folder, const std::string& name, bool with_kind = true);
  // With `checked`: a folder the listing holds already, its native path and
  // its status as looked at for this answer (a watched folder: as looked at
  // when it was last listed, which no notice of its own attributes has
  // changed since; its times are not kept current); std::nullopt when it
  // holds none, or cannot
  // answer for it now.
  struct Held {
    std::string native;
    struct stat st;
  };
  std::optional<Held> HeldStatus(const std::string& folder);
  // Drops what is kept for `folder`.
  void Forget(const std::string& folder);
  // With `checked`: applies the change notices waiting to the folders kept
  // (one look). The caller takes them before each answer it gives, however
  // many folders that answer asks about.
  void TakeNotices();
  // With `checked`: this thread made `folder` (a folder key) just now; the
  // next TakeNotices takes it as empty (see above).
  void Made(const std::string& folder);
  // Forgets the folders Made names that no look has taken yet.
  void ForgetMade() { made_.clear(); }

  // Folders listed from disk so far (tests).
  std::size_t Listings() const { return listings_; }
  // Folders kept now, watched or not.
  std::size_t Folders() const { return folders_.size(); }
  // Folders kept current through change notices now (tests).
  std::size_t Watched() const { return by_watch_.size(); }

  // The most folders watched at once; one more drops the watched folders.
  static constexpr std::size_t kMaxWatched = 512;

  // True while a listing of this thread maps a folder through the ordinary
  // mapping.
  static bool MappingFolder();

  struct Folder;

 private:
  Folder& Get(const std::string& folder);
  bool Current(const std::string& folder, Folder& f);
  bool NativeOf(const std::string& folder, Folder& f);
  // With `checked`: the native path of a folder its watched, listed parent
  // holds as a folder under the same spelling; false when it holds none.
  bool NativeFromParent(const std::string& folder, Folder& f);
  // The folder opened under its own spelling; -1 when it does not open so.
  // `tried_OUT` is the native path tried.
  int OpenSpelt(const std::string& folder, Folder& f, std::string& tried_OUT);
  bool ResolvedOf(const std::string& folder, Folder& f);
  bool ListedOf(const std::string& folder, Folder& f);
  // The folder watched before it is listed, and every folder above it;
  // false when that cannot be.
  bool Watch(const std::string& folder, Folder& f);
  bool AddWatch(const std::string& folder, Folder& f);
  // Drops the folder (its watch too, unless the kernel dropped it already).
  void Drop(const std::string& folder, bool remove_watch);
  // Drops the folder and every folder kept below it.
  void DropWithin(const std::string& folder, bool remove_watch);
  // Drops every watched folder.
  void DropWatched();
  // Drops the watched folders no kept folder lies below, except those in
  // `keep`.
  void DropWatchedLeaves(const std::vector<std::string>& keep);
  // The notices waiting, taken into the folders kept.
  void TakeWaiting();
  // The folder `name` the notice of its making names in the watched folder
  // `parent` (kept under `parent_key`), kept as empty when this thread made it.
  void TakeMade(const std::string& parent_key, const Folder& parent, const std::string& name);

  // Removes a kept folder (its watch is the caller's) and its place in
  // `folded_`.
  void Erase(std::unordered_map<std::string, std::unique_ptr<Folder>>::iterator it);

  Options options_;
  std::unordered_map<std::string, std::unique_ptr<Folder>> folders_;
  // The keys of `folders_` ordered by their lower-case form: the folders at
  // or below a folder are one run of it, so a change notice finds the few
  // kept below an entry's name without a look at every kept folder.
  std::multimap<std::string, std::string> folded_;
  std::size_t listings_ = 0;
  // With `checked`: the change notices, opened on first need (not open when
  // they cannot be had), and the folders each watch stands for (one folder
  // reached under two spellings or through a link has one watch).
  NoticeSet notices_;
  bool notices_tried_ = false;
  std::unordered_map<int, std::vector<std::string>> by_watch_;
  // The folders this thread made since the last TakeNotices, and those kept
  // as empty by it (dropped at the next).
  std::unordered_set<std::string> made_;
  std::vector<std::string> fresh_;
};

// A path cut at its last separator, made full first (FullWindowsPath).
struct FolderLeaf {
  std::string full;    // without the trailing "\" when `trailing`
  std::string folder;  // ending in "\"
  std::string leaf;
  bool trailing = false;
};
// False for a path the listings leave alone: one the mapping refuses, one
// with wildcards, one whose last part is no name ("", ".", "..").
bool SplitFolderLeaf(std::string_view windows_path, FolderLeaf& out);

}  // namespace velto::runtime
