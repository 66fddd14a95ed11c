#include "pages/pg_check.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "channel/fetcherr.h"
#include "channel/lcl_block.h"
#include "channel/lcl_names.h"
#include "channel/lcl_page_state.h"
#include "channel/lcl_result_path.h"
#include "channel/lcl_want.h"
#include "common/core/err.h"
#include "common/core/host_hooks.h"
#include "common/files/fm.h"
#include "common/files/fn.h"
#include "common/text/chunk.h"
#include "pages/pg_check_core.h"
#include "pages/uau_results.h"
#include "pages/uau_table.h"
#include "runtime/clock.h"
#include "runtime/format.h"
#include "runtime/module_state.h"
#include "runtime/text.h"

namespace velto {

namespace {

// The most fetches of a batch written to the request queue in one change.
constexpr std::size_t kFetchBatchSlice = 2000;
// The size of a block of a batch's texts (a block holds a fetch's two texts
// whole, so one longer than this gets a block of its own).
constexpr std::size_t kBatchTextBlock = 64 * 1024;

void AddEntry(std::string& comp, const std::string& entry) {
  VbBool added = kFalse;
  comp = CHUNK_AddItem(comp, entry, "|", CHUNK_NoExclude, 1, kFalse, kFalse, added);
}

std::string KeyURL(std::int32_t page) { return CHUNK_Get(2, UAU_GetKey(page)); }

// The check mark of "Show Info for each Lin&k"; unset reads false.
bool LinkInfoShown() {
  const auto& show = PG_State().ShowLinkInfo;
  return show && show();
}

// The page's fetch request: its URL, its file while downloading, and a long
// time-out for a refresh that skips unchanged pages.
DCQueuedReq FetchRequest(std::int32_t page, bool refresh, const DCReqOpts& fetch_opts) {
  DCQueuedReq r;
  r.req_id = page;
  r.out_file = UAU_GetFld(kUauFldFile, page) + std::string(kPgDownloadEnding);
  r.url = KeyURL(page);
  r.opts = fetch_opts;
  r.refresh = refresh;
  r.long_timeout = refresh && LCL_SkipWhenRefresh();
  return r;
}

// Writes the page's fetch request; only a request written makes the page
// pending and goes into field 6.
bool PostFetch(std::int32_t page, bool refresh, const DCReqOpts& fetch_opts) {
  const DCQueuedReq r = FetchRequest(page, refresh, fetch_opts);
  std::string req_id;
  if (!DC_QueueURLReq(page, r.out_file, r.url, fetch_opts, refresh, false, "", "", r.long_timeout, kDCReqChannel,
                      req_id)) {
    return false;
  }
  UAU_AddPending(page);
  UAU_PutFld(kUauFldFetchId, page, req_id);
  return true;
}

// The page file of a saved page: a file in the save folder, the folder that
// holds the component folder. Save Page names the page after that folder; a
// saved set's pages from one grab share the component folder of its first.
bool IsSavedPageOf(const std::string& path, const std::string& folder_base) {
  std::string folder, base, ext;
  FN_SplitName(path, folder, base, ext);
  const std::string save_folder = LCL_SaveFolderOf(folder_base);
  return !ext.empty() && !base.empty() && !save_folder.empty() && runtime::TextEquals(folder, save_folder);
}

// An override file is used only inside the cache folders, as the override
// file a saved page's or item's request names, or as the page file of a
// saved page in the folder that holds the cache folder.
bool OverrideAllowed(const std::string& path, const std::string& cache_folder) {
  if (LCL_InsideCacheOrOverride(path, cache_folder)) return true;
  return cache_folder != kLclPagesToken && !cache_folder.empty() &&
         IsSavedPageOf(path, LCL_CacheBase(cache_folder));
}

// Another installation's pages folder is looked in before anything else.
bool OtherDriveLooked(const PageCheckRequest& req) {
  const PgCheckState& st = PG_State();
  return !st.OtherDriveMap.empty() && !req.refresh && st.AltCacheLookup;
}

// Velto's side of the check: the page table holds the page index and record;
// another installation's copy or an override file may stand for the URL's
// file; a missing copy is taken from disk or queued with the page fetcher.
class VeltoCheck final : public PageCheckHost {
 public:
  // 1. The override file stands unless another installation's folder is
  // looked in first, or it lies outside the cache folders.
  bool OwnFileStands(const PageCheckRequest& req) override {
    return !OtherDriveLooked(req) && !req.override_file.empty() &&
           OverrideAllowed(req.override_file, req.cache_folder);
  }
  // 2. Another installation's folder first, while one is mapped; else the
  // override file stands for the URL's file, inside the cache folders only.
  bool TakeLocalFile(PageCheckWork& w) override {
    const PageCheckRequest& req = w.req;
    const PgCheckState& st = PG_State();
    if (OtherDriveLooked(req)) {
      const std::string& map = st.OtherDriveMap;
      st.AltCacheLookup(req.url, w.local, CHUNK_Get(1, map), CHUNK_Get(2, map) + "|" + CHUNK_Get(3, map), w.taken,
                        w.content_type, w.elsewhere, req.cache_folder, req.override_file);
    } else if (w.own_file) {
      w.local = req.override_file;
    } else if (!req.override_file.empty()) {
      WU_LogIgnoredPath("PG_CheckPage", "The override file of " + req.url, req.override_file);
    }
    return true;
  }
  // 4. The key is appended to the page table once.
  std::int32_t PageIndex(const PageCheckWork& w, bool& new_key_OUT) override {
    return UAU_AppendKey(w.req.cache_folder, w.res.norm_url, new_key_OUT);
  }
  // 5. The page record, made before the copy is looked at: a fetch error
  // found there is noted in field 4, which a record made later would empty.
  void PageKnown(PageCheckWork& w) override {
    UAU_AddPage(w.local, w.req.kind, w.req.request_time, w.req.parent, w.page, w.new_key);
  }
  // 7. A missing local file is taken from disk; anything else is queued.
  void Fetch(PageCheckWork& w, const ShowFlags& opts) override {
    bool got = false;
    PG_GetOrQueue(w.page, w.is_local, got, w.stale || w.req.refresh, PG_FetchOpts(w.page, w.req.cache_folder, opts),
                  w.comp, w.content_type, w.req.named_by_local_page);
    if (got) {
      w.elsewhere = true;
      w.found = true;
      w.must_fetch = false;
    }
  }
  // 11. The image replaces the stub as PG_TakeNewImg decides.
  bool NewImage(PageCheckWork& w, const ShowFlags& opts) override {
    const WuPageState& ps = w.state;
    return PG_TakeNewImg(w.local, ps.Get(kLclKeyNewImage), ps.container, w.page, w.is_local,
                         PG_FetchOpts(w.page, w.req.cache_folder, opts), w.new_key, w.elsewhere, w.stale, w.comp,
                         w.content_type, w.req.named_by_local_page);
  }
  // 12a. The length is noted only when the block was read anyway.
  bool ReadsCutLength() const override { return false; }
  // 12b. Only when the folder its block names is one of the cache folders.
  bool MayMove(const PageCheckWork& w) override {
    const std::string named = w.state.Get(kLclKeyCacheDir);
    if (named.empty() || LCL_FolderInsideCache(named, w.req.cache_folder)) return true;
    WU_LogIgnoredPath("PG_CheckPage", std::string(kLclKeyCacheDir) + " of " + w.local, named);
    return false;
  }
  // 12b. The answer keeps this check's normalised URL and page file.
  void CheckAgain(std::string& seen, const PageCheckRequest& again, PageCheckWork& w) override {
    const std::string norm_url = w.res.norm_url;
    PG_Check(seen, again, w.comp, w.res);
    w.res.norm_url = norm_url;
    w.res.page_file = UAU_GetFld(kUauFldFile, w.page);
  }
  // 13. The page record and flag byte follow what the engine made of it.
  void Localised(PageCheckWork& w, bool made, const std::string& new_name, const std::string& flags_text,
                 const std::string& container) override {
    const std::int32_t page = w.page;
    // 13.1. The engine's flags text: has components, "|", truncated.
    if (!flags_text.empty()) {
      WU_SetFlag(kWuLocalised, page, true);
      WU_SetFlag(kWuKnown, page, true);
      WU_SetFlag(kWuHasList, page, IsTrueTxt(CHUNK_Get(1, flags_text)) != kFalse);
      WU_SetFlag(kWuTruncated, page, IsTrueTxt(CHUNK_Get(2, flags_text)) != kFalse);
    }
    // 13.2. A container page made for a file that is not HTML.
    if (made && !container.empty()) {
      UAU_PutFld(kUauFldContainer, page, container);
      for (std::int32_t bit : {kWuHasList, kWuLocalised, kWuKnown, kWuContainer}) WU_SetFlag(bit, page, true);
    }
    // 13.3. A file renamed by its real type.
    if (!new_name.empty()) {
      UAU_RenameFile(w.local, new_name, page);
      WU_SetFlag(kWuNewImage, page, true);
    }
  }
  // 14. The page file is field 1 of the record afterwards.
  void Finish(PageCheckWork& w) override { w.res.page_file = UAU_GetFld(kUauFldFile, w.page); }
};

}  // namespace

PgCheckState& PG_State() { return runtime::ModuleState<PgCheckState>(); }

void PG_Check(std::string& seen, const PageCheckRequest& req, std::string& comp_INOUT,
              PageCheckResult& result) {
  // The flags handed back carry the check's "show information" flag, as the
  // component walk hands them on.
  result.opts = req.opts;
  result.opts.EFK = LinkInfoShown() ? kTrue : kFalse;
  result.present = kFalse;
  ErrTrap trap("PG_CheckPage");
  trap([&] {
    VeltoCheck host;
    PG_RunCheck(host, seen, req, comp_INOUT, result);
  });
}

void PG_AddCacheFolder(const std::string& folder) {
  if (folder.empty() || folder == kLclPagesToken) return;
  const std::string base = LCL_CacheBase(folder);
  auto& list = PG_State().CacheFolders;
  for (const std::string& f : list) {
    if (runtime::TextEquals(f, base)) return;
  }
  list.push_back(base);
}

bool PG_InsideCacheFolders(const std::string& path) {
  if (path.empty()) return false;
  if (LCL_InsideCache(path, std::string(kLclPagesToken))) return true;
  for (const std::string& f : PG_State().CacheFolders) {
    if (LCL_IsInsideFolder(path, f) || IsSavedPageOf(path, f)) return true;
  }
  return false;
}

bool PG_IsCacheFolder(const std::string& folder) {
  if (LCL_FolderInsideCache(folder, std::string(kLclPagesToken))) return true;
  for (const std::string& f : PG_State().CacheFolders) {
    if (LCL_FolderInsideCache(folder, f)) return true;
  }
  return false;
}

void UAU_InstallCheck() {
  HostHooks().PG_CheckPage = PG_Check;
  UAU_ResultHooks().PG_QueueFetch = PG_QueueFetch;
}

DCReqOpts PG_FetchOpts(std::int32_t page, const std::string& cache_folder, const ShowFlags& opts) {
  DCReqOpts o;
  o.KindList = UAU_GetFld(kUauFldKinds, page);
  o.CacheFolder = cache_folder;
  o.EN = opts.EN;
  o.EP = opts.EP;
  o.EM = opts.EM;
  o.FetchScripts = opts.FetchScripts;
  o.FetchImages = opts.FetchImages;
  o.FetchOther = opts.FetchOther;
  o.EFK = LinkInfoShown() ? kTrue : kFalse;
  const double t = UAU_GetFldNum(kUauFldReqTime, page);
  o.ReqTime = t < 0 ? 0 : t;
  o.ContainerPage = UAU_GetFld(kUauFldContainer, page);
  return o;
}

void PG_GetOrQueue(std::int32_t page, bool is_local, bool& got_OUT, bool refresh,
                   const DCReqOpts& fetch_opts, std::string& comp_INOUT,
                   std::string& content_type_INOUT, bool named_by_local_page) {
  got_OUT = false;
  if (is_local) {
    WU_RecdComponent(KeyURL(page), UAU_GetFld(kUauFldFile, page), page, got_OUT, refresh, comp_INOUT,
                     content_type_INOUT, named_by_local_page);
  } else {
    PG_QueueFetch(page, refresh, fetch_opts, comp_INOUT);
  }
}

void PG_QueueFetch(std::int32_t page, bool refresh, const DCReqOpts& fetch_opts,
                   std::string& comp_INOUT) {
  // 1. to 3. One fetch per page at a time; a request held back by a failed
  // write is tried again now, with the newer options. A page in the open
  // batch is as good as pending.
  PgCheckState::FetchBatch& batch = PG_State().Batch;
  if (!UAU_IsPending(page) && !batch.members.contains(page)) {
    auto& kept = PG_State().UnqueuedFetches;
    auto it = std::find_if(kept.begin(), kept.end(), [&](const auto& f) { return f.page == page; });
    if (refresh && (it == kept.end() || !it->refresh)) {
      PG_AddExtraInfo(page, kPgInfoAskedAgain,
                      runtime::Format(runtime::Variant::FromDate(runtime::Now()), "dd mmm yyyy hh:mm:ss"));
    }
    const bool again = refresh || (it != kept.end() && it->refresh);
    if (batch.open) {
      // A kept fetch stays kept until the batch is written.
      DCQueuedReq r = FetchRequest(page, again, fetch_opts);
      if (batch.opts.empty() || !(batch.opts.back() == fetch_opts)) batch.opts.push_back(fetch_opts);
      batch.Add(page, r.refresh, r.long_timeout, static_cast<std::uint32_t>(batch.opts.size() - 1), r.out_file, r.url);
      batch.members.insert(page);
    } else if (PostFetch(page, again, fetch_opts)) {
      if (it != kept.end()) kept.erase(it);
    } else if (it != kept.end()) {
      it->refresh = again;
      it->opts = fetch_opts;
    } else {
      kept.push_back({page, again, fetch_opts});
    }
  }
  // 4. Every asker hears the page is pending: its fetch is queued or due.
  // The entry holds no separator, so as an empty list's first entry it is
  // the list itself.
  std::string entry = "-" + std::to_string(page);
  if (comp_INOUT.empty()) {
    comp_INOUT = std::move(entry);
  } else {
    AddEntry(comp_INOUT, entry);
  }
}

void PgCheckState::FetchBatch::Add(std::int32_t page, bool refresh, bool long_timeout, std::uint32_t opts_at,
                                   std::string_view out_file, std::string_view url) {
  const std::size_t need = out_file.size() + url.size();
  if (texts.empty() || texts.back().capacity() - texts.back().size() < need) {
    texts.emplace_back().reserve(std::max(kBatchTextBlock, need));
  }
  std::string& block = texts.back();
  BatchedFetch f;
  f.page = page;
  f.refresh = refresh;
  f.long_timeout = long_timeout;
  f.opts = opts_at;
  f.block = static_cast<std::uint32_t>(texts.size() - 1);
  f.at = static_cast<std::uint32_t>(block.size());
  f.out_len = static_cast<std::uint32_t>(out_file.size());
  f.url_len = static_cast<std::uint32_t>(url.size());
  block.append(out_file).append(url);
  reqs.push_back(f);
}

void PG_OpenFetchBatch() { PG_State().Batch.open = true; }

std::int32_t PG_FlushFetchBatch() {
  PgCheckState::FetchBatch& batch = PG_State().Batch;
  if (batch.reqs.empty()) return 0;
  // The batch is taken whole (no copy of its requests) and left empty
  // before anything is written.
  PgCheckState::FetchBatch taken;
  taken.reqs = std::move(batch.reqs);
  taken.opts = std::move(batch.opts);
  taken.texts = std::move(batch.texts);
  const std::deque<PgCheckState::BatchedFetch>& reqs = taken.reqs;
  const std::vector<DCReqOpts>& opts = taken.opts;
  batch.reqs.clear();
  batch.opts.clear();
  batch.texts.clear();
  batch.members.clear();
  // Each request is put together when its record is made. A big batch is
  // written a slice at a time, so that the texts of one slice are held at
  // once rather than those of the whole batch; a failed write ends it there.
  DCQueuedReq one;
  std::uint32_t one_opts = 0;  // the element of `opts` that `one` holds
  bool one_has_opts = false;
  std::vector<std::string> ids;
  ids.reserve(reqs.size());
  for (std::size_t from = 0; from < reqs.size(); from += kFetchBatchSlice) {
    const std::size_t count = std::min(kFetchBatchSlice, reqs.size() - from);
    const std::vector<std::string> written = DC_QueueURLReqs(
        count,
        [&](std::size_t i) -> const DCQueuedReq& {
          const PgCheckState::BatchedFetch& f = reqs[from + i];
          one.req_id = f.page;
          one.out_file = taken.OutFile(f);
          one.url = taken.Url(f);
          if (!one_has_opts || one_opts != f.opts) {
            one.opts = opts[f.opts];
            one_opts = f.opts;
            one_has_opts = true;
          }
          one.refresh = f.refresh;
          one.long_timeout = f.long_timeout;
          return one;
        },
        kDCReqChannel);
    ids.insert(ids.end(), written.begin(), written.end());
    if (written.size() < count) break;
  }
  // 1. The fetches written: pending, their request ids in field 6.
  for (std::size_t i = 0; i < ids.size(); ++i) {
    UAU_AddPending(reqs[i].page);
    UAU_PutFld(kUauFldFetchId, reqs[i].page, ids[i]);
  }
  // 2. As for single writes: a fetch written leaves the kept ones; one not
  // written stays kept, or is kept now, with its newest options.
  auto& kept = PG_State().UnqueuedFetches;
  for (std::size_t i = 0; i < reqs.size(); ++i) {
    const std::int32_t page = reqs[i].page;
    auto it = std::find_if(kept.begin(), kept.end(), [&](const auto& f) { return f.page == page; });
    if (i < ids.size()) {
      if (it != kept.end()) kept.erase(it);
    } else if (it != kept.end()) {
      it->refresh = reqs[i].refresh;
      it->opts = opts[reqs[i].opts];
    } else {
      kept.push_back({page, reqs[i].refresh, opts[reqs[i].opts]});
    }
  }
  return static_cast<std::int32_t>(ids.size());
}

std::int32_t PG_CloseFetchBatch() {
  const std::int32_t posted = PG_FlushFetchBatch();
  PG_State().Batch.open = false;
  return posted;
}

FetchBatchScope::FetchBatchScope(bool wanted) : own_(wanted && !PG_State().Batch.open) {
  if (own_) PG_OpenFetchBatch();
}

FetchBatchScope::~FetchBatchScope() {
  if (own_) IgnoreErrors([] { PG_CloseFetchBatch(); });
}

std::int32_t PG_PostUnqueuedFetches() {
  auto& kept = PG_State().UnqueuedFetches;
  std::int32_t posted = 0;
  while (!kept.empty()) {
    const PgCheckState::UnqueuedFetch f = kept.front();
    // A page waiting in the open batch is written with it.
    if (PG_State().Batch.members.contains(f.page)) break;
    // A page that has left the table, or was queued meanwhile, needs nothing.
    if (!KeyURL(f.page).empty() && !UAU_IsPending(f.page)) {
      if (!PostFetch(f.page, f.refresh, f.opts)) break;
      ++posted;
    }
    kept.erase(kept.begin());
  }
  return posted;
}

bool PG_TakeNewImg(const std::string& local_file, const std::string& replacement,
                   const std::string& container, std::int32_t page, bool is_local,
                   const DCReqOpts& fetch_opts, bool new_key, bool elsewhere, bool stale,
                   std::string& comp_INOUT, std::string& content_type_INOUT, bool named_by_local_page) {
  // 1. Only a replacement the block may name counts.
  const std::string image = WU_TrustedNewImage(local_file, replacement, elsewhere);
  if (image.empty()) return false;
  // 2. A stub from elsewhere gives way to its image; a stub outside the
  // cache folders is never deleted.
  if (elsewhere) {
    if (!LCL_InsideCache(local_file, fetch_opts.CacheFolder)) {
      WU_LogIgnoredPath("PG_TakeNewImg", "The image stub", local_file);
      return false;
    }
    FM_DeleteFile(local_file, -1, kTrue);
    if (FM_CopyFile(image, local_file, -1)) return false;
    bool got = false;
    PG_GetOrQueue(page, is_local, got, stale, fetch_opts, comp_INOUT, content_type_INOUT, named_by_local_page);
    return got;
  }
  // 3. A new page's file becomes the image, unless a container shows it.
  if (!container.empty()) return false;
  if (new_key) UAU_RenameFile(local_file, image, page);
  return true;
}

}  // namespace velto
