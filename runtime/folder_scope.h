// A scope in which this thread maps many paths of the same few folders
// (a set's lists rebuilt from its request files: every page's file, most of
// them missing, in a handful of host folders) without looking at every path
// component on disk each time.
//
// While a FolderScope lives, ToNative, ResolvedNative and GetAttr of this
// thread first ask it. The scope keeps its folders' listings
// (runtime/folder_listing) under the checked rule: its folders are watched
// for change notices, taken once before every answer (one look for all of
// them), or, where no watch can be had, looked at again (one stat) and used
// only while unchanged and settled for kSettleNs before they were listed; so
// a file another process creates or removes is seen at the next answer. A name is answered from its folder's listing: its on-disk
// spelling, whether it exists, and, for a file or folder that is not a link,
// its resolved path. Anything the scope cannot answer that way (a folder
// found only under another spelling, a link, a folder changed a moment ago, a
// missing folder, wildcards, a path the mapping refuses) is left to the ordinary mapping, which then answers, or raises, as it
// always does.
//
// A run of answers within one uninterrupted step of the thread (the names
// of one page, or of the pages a loop settles between two turns of event
// processing) may take the notices once (OneLook): while a OneLook of the
// thread is open, the scope looks at its first answer only, so every change
// another process finished before the OneLook began is seen, and one
// finished while it lasts may not be; such a change races the step either
// way, and would race it as well with a look at every answer. Nothing of
// this thread can change a folder in between unseen: a change it makes
// through the runtime's file calls (MkDir, Kill, Name, FileCopy, ...), or
// announces with LookAgain (a file written by other means), is seen at the
// next answer, and so is everything after a turn of an event loop run
// meanwhile (a dialog's nested loop: the turn count moved), where handlers
// of ours may have run. A loop that processes events between its steps ends
// its OneLook first, so the folders it made (below) are looked at again too.
//
// Within one OneLook, FindAttr's answer for a full path asked about a moment
// ago (the last kKeptAttributes paths) is given again as it was, without a
// look: a run of checks that settles one name asks about the same few names
// again and again, and while no change of this thread, no announced change
// (LookAgain) and no move of the change-notice count came between, the
// answer is the same.
//
// A folder this thread makes (MkDir) while a OneLook is open is empty as it
// is made, and a change another process makes in it can only come after
// that, within the OneLook: for the rest of the OneLook (until this thread
// changes a folder again) it is answered as empty without being listed or
// watched.
//
// Scopes nest: an inner scope leaves the outer one in charge. Main thread or
// any one thread; a scope serves only the thread that made it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

#include "runtime/folder_listing.h"

namespace velto::runtime {

class FolderScope {
 public:
  FolderScope();
  ~FolderScope();
  FolderScope(const FolderScope&) = delete;
  FolderScope& operator=(const FolderScope&) = delete;

  // The scope serving this thread now, or nullptr (also while the scope
  // itself maps a folder through the ordinary mapping).
  static FolderScope* Current();

  // ToNative's and ResolvedNative's answer for `windows_path`, or
  // std::nullopt when the ordinary mapping must answer.
  std::optional<std::string> Native(std::string_view windows_path);
  std::optional<std::string> Resolved(std::string_view windows_path);
  // What GetAttr looks at: a name the listing of its folder lacks is missing;
  // a folder the scope holds is stat-ed as it is checked. std::nullopt
  // leaves the look to GetAttr itself.
  struct Seen {
    bool exists = false;
    std::string native;
    struct stat st {};
  };
  std::optional<Seen> Stat(std::string_view windows_path);
  // FindAttr's answer for `windows_path`: the one kept from a moment ago in
  // the same OneLook (see above), else `look`'s, kept for what follows. A
  // raise of `look` passes through, nothing kept.
  using AttributesLook = std::function<std::optional<std::int16_t>()>;
  std::optional<std::int16_t> Attributes(std::string_view windows_path, const AttributesLook& look);

  // One look for the answers given while it is open (see above). Nests;
  // the outermost one counts.
  class OneLook {
   public:
    OneLook();
    ~OneLook();
    OneLook(const OneLook&) = delete;
    OneLook& operator=(const OneLook&) = delete;
  };
  // This thread changed a folder: the next answer looks again.
  static void LookAgain();
  // This thread made the folder `windows_path` (see above).
  static void Made(std::string_view windows_path);

  // Folders listed from disk in this scope so far (tests).
  std::size_t Listings() const { return listing_.Listings(); }

  // How long a folder must have stood unchanged before its listing is used.
  static constexpr std::int64_t kSettleNs = 100'000'000;
  // How many of the last attribute answers of a OneLook are kept.
  static constexpr std::size_t kKeptAttributes = 8;

 private:
  // What names the answers of this thread's open OneLook as they stand:
  // while the stamp stays equal, the scope would answer as it did. It moves
  // when the outermost OneLook opens or ends, with every change this thread
  // makes (LookAgain) and with every move of the change-notice count (a turn
  // of the loop, NoticeOwnChange). `valid` is false when no OneLook is open:
  // then every answer looks for itself.
  struct LookStamp {
    bool valid = false;
    std::uint64_t look = 0;
    std::uint64_t turn = 0;
    bool operator==(const LookStamp&) const = default;
  };
  static LookStamp Stamp();

  // The folder part and the name of `windows_path`, with its folder's
  // listing current; false when the ordinary mapping must answer.
  bool Split(std::string_view windows_path, FolderLeaf& path_OUT, FolderListing::Lookup& found_OUT,
             bool with_kind);
  // The notices taken before an answer, unless an open OneLook took them.
  void Look();

  FolderListing listing_;
  bool installed_ = false;
  // The last attribute answers given under `kept_stamp_`, the newest last.
  struct KeptAttributes {
    std::string path;
    std::optional<std::int16_t> attrs;
  };
  LookStamp kept_stamp_;
  std::vector<KeptAttributes> kept_;
};

}  // namespace velto::runtime
