// The page check: for one URL in one cache folder, which page index it has,
// whether a usable local copy is present, and what must still be fetched or
// localised; and it starts that work. It runs for every link taken into a
// colour list, for re-checks, and, through the host operation PG_CheckPage,
// for every component of a page the localisation engine walks, so a check is
// recursive over frames, images, style sheets and scripts.
//
// The steps are those both programs run (pages/pg_check_core.h); Velto's
// side is the page table, another installation's copies, override files and
// the page fetcher. Order of the work (PG_Check):
//   local file from the URL (or the override file, or a copy from another
//   installation's folder while OtherDriveMap is set); page index (key
//   appended once); usable copy or fetch (WU_HaveLocalCopy); page record;
//   a missing local file is taken from disk, anything else is queued with
//   the page fetcher; the page state from the block (new pages) or the flag
//   byte (known pages); a replacement image; a localised page's truncation
//   note, its move from another cache folder and its component walk; or a
//   copy not yet localised is localised now.
//
// The component text (CompText) shared by a chain of checks: "|" entries,
// each once: n (page n present), "-" n (page n pending), "::ERR::" n (an
// error is recorded for page n).
//
// Paths read from information blocks are outside input. The check acts only
// on paths inside the cache folders (the pages folder and the check's cache
// folder): a replacement image is taken only from the stub's own folder (or
// the pages folder for a stub copied in from there), the folder a moved page
// came from (CacheDir) and the folder components are copied from only when
// inside the cache folders; local files are always computed from URLs. Any
// other path is logged and ignored. A block counts only at the top of its
// file, so a block carried inside page text sets nothing.
//
// A fetch is queued once per page (FetchPendingList); its pending entry still
// goes into every component text that asks for it. A request that could not
// be written (a full disk) leaves the page not pending and is kept due
// (UnqueuedFetches): it is posted by the next check of the page or by
// PG_PostUnqueuedFetches, whichever comes first, once writing works again,
// so it is neither lost nor posted twice. The check shows no
// messages; errors become notes of the page (PG_AddExtraInfo) and "::ERR::"
// entries. Main window thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "channel/dcreq.h"
#include "common/core/page_check.h"
#include "common/core/showflags.h"
#include "pages/uau_table.h"

namespace velto {

// Note kinds the check records.
inline constexpr std::int32_t kPgInfoAskedAgain = 3;
inline constexpr std::int32_t kPgInfoTruncated = 4;
// The ending of a file being downloaded.
inline constexpr std::string_view kPgDownloadEnding = ".###";

// What the check needs of the program around it.
struct PgCheckState {
  // The check mark of "Show Info for each Lin&k"; unset reads false.
  std::function<bool()> ShowLinkInfo;
  // While sets of another installation are loaded: its pages folder to read
  // from, its pages folder as written in its paths, and the first again.
  std::string OtherDriveMap;
  // The copy from that folder: (URL, local file, other folder, path
  // replacement "from|to", found out, content type out, elsewhere out,
  // cache folder, override file).
  std::function<void(const std::string& url, const std::string& local_file,
                     const std::string& other_folder, const std::string& replace, bool& found_OUT,
                     std::string& content_type_OUT, bool& elsewhere_OUT,
                     const std::string& cache_folder, const std::string& override_file)>
      AltCacheLookup;
  // Cache folders in use beside the pages folder (the folders requests name
  // as theirs), each ending in "\".
  std::vector<std::string> CacheFolders;
  // Fetches whose request could not be written, oldest first, one per page.
  struct UnqueuedFetch {
    std::int32_t page = 0;
    bool refresh = false;
    DCReqOpts opts;
  };
  std::vector<UnqueuedFetch> UnqueuedFetches;
  // While a fetch batch is open: the fetches decided and not yet written, in
  // order (each page once), and their pages. A batch may gather the fetches
  // of tens of thousands of pages; held in a deque, they are never moved
  // while the batch grows. Each fetch names its options by their place in
  // `opts`, where a run of fetches with the same options (the links of one
  // request) shares one copy. The output file and the address of each
  // fetch lie side by side in one of `texts`' blocks (a string of its own per
  // fetch would cost more than the text itself, tens of thousands of times).
  struct BatchedFetch {
    std::int32_t page = 0;
    bool refresh = false;
    bool long_timeout = false;
    std::uint32_t opts = 0;   // index into FetchBatch::opts
    std::uint32_t block = 0;  // index into FetchBatch::texts
    std::uint32_t at = 0;     // where its output file starts in the block
    std::uint32_t out_len = 0;
    std::uint32_t url_len = 0;
  };
  struct FetchBatch {
    bool open = false;
    std::deque<BatchedFetch> reqs;
    std::vector<DCReqOpts> opts;
    std::vector<std::string> texts;
    UauPageFlags members;
    // Adds a fetch, its two texts copied into the last block (a new one
    // when they do not fit in it).
    void Add(std::int32_t page, bool refresh, bool long_timeout, std::uint32_t opts_at, std::string_view out_file,
             std::string_view url);
    std::string_view OutFile(const BatchedFetch& f) const { return {texts[f.block].data() + f.at, f.out_len}; }
    std::string_view Url(const BatchedFetch& f) const {
      return {texts[f.block].data() + f.at + f.out_len, f.url_len};
    }
  };
  FetchBatch Batch;
  void reset() { *this = PgCheckState(); }
};
PgCheckState& PG_State();

// Registers a cache folder in use (once; the pages folder token adds
// nothing).
void PG_AddCacheFolder(const std::string& folder);
// True when the path lies inside the pages folder or a registered cache
// folder, or is the page file of a saved page whose component folder (the
// page file's name without extension, as a folder) is registered.
bool PG_InsideCacheFolders(const std::string& path);
// True when the folder is the pages folder or a registered cache folder, or
// lies below one of them.
bool PG_IsCacheFolder(const std::string& folder);

// The check: the request is read, the answer goes into `result` (fields it
// does not reach keep their values; present is False until a usable copy is
// found). `seen` is the URL chain and `comp_INOUT` the component text of the
// chain of checks. The request's show flags are used with their seventh flag
// from ShowLinkInfo. Errors become notes of the page, never exceptions.
void PG_Check(std::string& seen, const PageCheckRequest& req, std::string& comp_INOUT,
              PageCheckResult& result);
// Puts PG_Check behind the host operation PG_CheckPage and
// PG_QueueFetch behind the result intake's re-request.
void UAU_InstallCheck();

// The fetch options of a page: its kinds (field 2), the cache folder, the
// show flags with the seventh from ShowLinkInfo, the request time (field 8)
// and the container page (field 5).
DCReqOpts PG_FetchOpts(std::int32_t page, const std::string& cache_folder, const ShowFlags& opts);
// A local file is taken from disk at once (got_OUT: it was there); anything
// else is queued with the page fetcher. A file outside the data folder is
// taken only when `named_by_local_page` (WU_RecdComponent).
void PG_GetOrQueue(std::int32_t page, bool is_local, bool& got_OUT, bool refresh,
                   const DCReqOpts& fetch_opts, std::string& comp_INOUT,
                   std::string& content_type_INOUT, bool named_by_local_page);
// Queues the page's fetch unless one is pending (the request id goes into
// field 6; a refresh is noted), and adds "-" page to the component text. The
// page becomes pending only once its request is written; until then the
// fetch is kept in UnqueuedFetches.
void PG_QueueFetch(std::int32_t page, bool refresh, const DCReqOpts& fetch_opts,
                   std::string& comp_INOUT);
// A fetch batch gathers the fetches PG_QueueFetch decides on (while many
// pages are checked in a row, as when a set's lists are rebuilt) so that they
// are written to the request queue in one change instead of one each. A page
// in the open batch counts as pending for further checks; it becomes pending
// in the table, with its request id, when the batch is written. Opening an
// open batch does nothing.
void PG_OpenFetchBatch();
// Writes the batch's fetches in their order and leaves the batch open;
// those that could not be written are kept in UnqueuedFetches as a single
// failed write keeps them. Returns how many were written.
std::int32_t PG_FlushFetchBatch();
// Writes the batch and closes it.
std::int32_t PG_CloseFetchBatch();
// Opens a fetch batch for its scope when `wanted` and none is open yet, and
// writes and closes the batch it opened when the scope ends; errors of that
// last write are ignored (what could not be written stays in
// UnqueuedFetches). Own() says whether this scope opened the batch.
class FetchBatchScope {
 public:
  explicit FetchBatchScope(bool wanted = true);
  ~FetchBatchScope();
  FetchBatchScope(const FetchBatchScope&) = delete;
  FetchBatchScope& operator=(const FetchBatchScope&) = delete;
  bool Own() const { return own_; }

 private:
  bool own_;
};
// Posts the fetches kept in UnqueuedFetches, oldest first, stopping at the
// first that still cannot be written; returns how many were posted. Run on
// the scheduler's results tick.
std::int32_t PG_PostUnqueuedFetches();
// The replacement image of an image stub. Taken only as WU_TrustedNewImage
// allows. For a stub from elsewhere the image is copied over the stub (false:
// the check goes on; a failed copy fetches again and answers got); otherwise,
// without a container page, a new page's file becomes the image (true).
// `named_by_local_page` as for PG_GetOrQueue.
bool PG_TakeNewImg(const std::string& local_file, const std::string& replacement,
                   const std::string& container, std::int32_t page, bool is_local,
                   const DCReqOpts& fetch_opts, bool new_key, bool elsewhere, bool stale,
                   std::string& comp_INOUT, std::string& content_type_INOUT, bool named_by_local_page);

}  // namespace velto
