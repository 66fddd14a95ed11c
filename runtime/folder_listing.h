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
// - checked: before every answer the folder is looked at again (one stat),
//   and a listing serves only while the folder's identity, modification time
//   and change time are what they were when it was listed, and only when the
//   folder had stood unchanged for the settling time before it was listed
//   (every create, delete or rename moves a folder's modification time; the
//   margin covers the file system's coarse clock). A change another process
//   makes is then seen at the next answer.
//
// One thread; the listing maps folders through the ordinary mapping with
// every FolderScope of the thread standing aside (MappingFolder()).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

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
  // `name` in `folder`.
  Lookup Find(const std::string& folder, const std::string& name);
  // With `checked`: a folder the listing holds already, its native path and
  // its status as looked at for this answer; std::nullopt when it holds
  // none, or cannot answer for it now.
  struct Held {
    std::string native;
    struct stat st;
  };
  std::optional<Held> HeldStatus(const std::string& folder);
  // Drops what is kept for `folder`.
  void Forget(const std::string& folder);

  // Folders listed from disk so far (tests).
  std::size_t Listings() const { return listings_; }

  // True while a listing of this thread maps a folder through the ordinary
  // mapping.
  static bool MappingFolder();

  struct Folder;

 private:
  Folder& Get(const std::string& folder);
  bool Current(const std::string& folder, Folder& f);
  bool NativeOf(const std::string& folder, Folder& f);
  // The folder opened under its own spelling; -1 when it does not open so.
  // `tried_OUT` is the native path tried.
  int OpenSpelt(const std::string& folder, Folder& f, std::string& tried_OUT);
  bool ResolvedOf(const std::string& folder, Folder& f);
  bool ListedOf(const std::string& folder, Folder& f);

  Options options_;
  std::unordered_map<std::string, std::unique_ptr<Folder>> folders_;
  std::size_t listings_ = 0;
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
