// Finishing one fetch result in the localiser. The fetcher has written the
// body to the cache file name followed by ".###" and filled the outcome
// fields of the record; LM_HandleResult turns the download into the cache
// file (a copy put in place by one rename that replaces an older copy, so a
// failed step leaves the older copy in place; the download goes only once
// the entry is finished, so an entry finished again after a crash gets the
// same outcome), decides whether a failed fetch is asked for again or
// its partial data used, records what was received in the page information
// file, localises the file and fills the follow-up fields that tell Velto
// what to do with it.
//
// Output and final paths come from a queue entry, that is from outside the
// program: only paths inside the pages folder or the result's cache folder
// are accepted; any other is refused with a logged error and the result is
// reported as failed (code 16).
//
// A result's folders are looked at once for the whole result (channel/
// lcl_page_fs.h): its paths are resolved and its cache file's name checked
// from the kept listings, which see every change finished before the result
// began and every change the result itself makes.
//
// Page indexes are stable for the life of the process: the same cache folder
// token and URL always give the same index. Extra information collected for a
// page reaches Velto once, in the next record of that page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "channel/dcreq.h"
#include "common/core/showflags.h"
#include "runtime/resolved_path.h"

namespace velto {

// Extra-information kinds the localiser records.
inline constexpr std::int32_t kLmInfoFetchErr = 1;
inline constexpr std::int32_t kLmInfoInternal = 2;
inline constexpr std::int32_t kLmInfoReRequest = 3;
inline constexpr std::int32_t kLmInfoCut = 4;
inline constexpr std::int32_t kLmInfo404 = 8;
// FetchErrCodes the localiser sets itself.
inline constexpr std::int32_t kLmErrFile = 16;
inline constexpr std::int32_t kLmErrEmpty = 21;
// Section of the record of finished requests (LCL_FinishedIniPath) naming,
// per cache file, the request ("id|URL") it was last made from. Earlier
// versions kept it in the page information file, where it is still read.
inline constexpr std::string_view kLmFinishedSection = "LocalisedFrom";
// Raised for a result whose outcome is neither complete nor failed.
inline constexpr std::int32_t kLmErrBadOutcome = 8445;
// The fetcher's code for a download it could not write whole: its data are
// never used as a partial page.
inline constexpr std::int32_t kLmFetchErrOutputFile = 7;
// The second name under which the cache file replaced by a result is kept
// until that result is posted.
inline constexpr std::string_view kLmKeptEnding = ".~lmold";

struct LmPageItem {
  std::int32_t rereq_count = 0;  // automatic re-requests for req_time
  std::string extra;             // "kind,text" items joined by ",,"
  double req_time = 0;
};

struct LmState {
  std::vector<std::string> page_keys;  // LCL_PageKey per page index
  std::vector<LmPageItem> pages;       // same indexes
  std::vector<std::int32_t> rerequested{-1};
  std::int32_t auto_rereq = 0;  // 0 not read, 1 on, 2 off
  std::int32_t auto_rereq_max = 0;
  // The record being finished and its channel (component records go there).
  DCReqRec current;
  std::int32_t channel = 0;
  // While a result step runs (collect_posts), the component records of the
  // result wait here and are posted with the result itself in one append,
  // component records first, in the order they were made. Outside a step a
  // record is appended at once, and post_failed is set when it could not be.
  bool collect_posts = false;
  std::vector<std::string> component_posts;
  bool post_failed = false;
  // The cache file as it stood before the current result replaced it (a
  // second name of the same file), so that a result finished again later
  // can put it back; empty when there was none or it is settled.
  std::string kept_final;
  std::string kept_copy;
  bool final_was_new = false;
  // The entry whose result the results queue refused for a reason other
  // than want of room (channel and entry number), and how often so far.
  struct Refusals {
    std::int32_t ch = 0, n = 0, tries = 0;
  } refused;
  void reset() { *this = LmState(); }
};
LmState& LM_State();

// The index of the key, appended when new (added_OUT says so).
std::int32_t LM_PageIndex(const std::string& key, bool* added_OUT = nullptr);
// The index of the key or -1.
std::int32_t LM_FindPage(const std::string& key);

// Finishes the result `rec` (see above). Answers its download as mapped and
// accepted inside the record's cache folder or as its override target, for
// LM_DropDownload once the entry is finished; unmapped when no download was
// accepted (a refused path, a version check, a record naming its final file).
runtime::ResolvedPath LM_HandleResult(std::int32_t& page_index_OUT, DCReqRec& rec);
void LM_RenameResult(std::int32_t page_index, const runtime::ResolvedPath& final_path, bool& failed_OUT);
// Records an error with its reason in the error log and on standard error
// (never shown).
void LM_LogError(std::int32_t err, const std::string& proc, const std::string& text);
// Removes the download of a finished or re-requested record, whether its
// data became the cache file or were not used (a failed fetch leaves
// nothing behind); called once the entry is finished in the input queue.
// `accepted` is what LM_HandleResult answered for this record: a download
// named as it names it is removed without being mapped and checked again;
// any other download the record names is mapped and checked here.
void LM_DropDownload(const DCReqRec& rec, const runtime::ResolvedPath& accepted);
// True for a system error that means no room to write (a full disk or
// quota): the work is tried again later rather than failed.
bool LM_IsNoRoom(int err);
// After a result was posted: the kept older cache file goes. After a result
// that is to be finished again later: the older cache file is put back (or
// the new one removed when there was none), so no page that was never
// finished stands under the cache file's name.
void LM_SettleKept();
void LM_RestoreKept();
void LM_ReRequest(DCReqRec& rec, const std::string& cache_folder, const ShowFlags& flags,
                  bool refresh, const std::string& container_path, std::int32_t request_id,
                  const std::string& kind, std::string& marks_INOUT);
bool LM_AutoRereqOn(std::int32_t& max_no_OUT);
void LM_TakeExtraInfo(std::int32_t page_index, DCReqRec& rec);
// The missing list of a localised file: its marks named by the file's block
// (taken from `written_head` when given: the head just written, see
// LclLocaliseResult::WrittenHead, or the whole file as just read), else by
// their addresses.
std::string LM_MissingList(const std::string& final_path, const std::string& marks,
                           std::string_view written_head = {});
// The localiser's body of the host operation PG_AddExtraInfo.
void LM_AddExtraInfo(std::int32_t page_index, std::int32_t kind, const std::string& text);

// The record's options as the engine's show flags, and back.
ShowFlags LM_FlagsOf(const DCReqOpts& opts);
void LM_PutFlags(DCReqOpts& opts, const ShowFlags& flags);

}  // namespace velto
