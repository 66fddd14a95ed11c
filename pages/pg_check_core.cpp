#include "pages/pg_check_core.h"

#include "channel/lcl_block.h"
#include "channel/lcl_localise.h"
#include "channel/lcl_names.h"
#include "channel/lcl_want.h"
#include "common/core/host_hooks.h"
#include "common/text/chunk.h"
#include "runtime/text.h"

namespace velto {

namespace {

// The note kind of a page cut at the size limit.
constexpr std::int32_t kCutNote = 4;

void AddErrEntry(std::string& comp, std::int32_t page) {
  VbBool added = kFalse;
  comp = CHUNK_AddItem(comp, std::string(kWuErrMark) + std::to_string(page), "|", CHUNK_NoExclude, 1, kFalse,
                       kFalse, added);
}

// 12. A localised page: its truncation note, its move from elsewhere and its
// components. False when the page was checked again (the check is over).
bool LocalisedPage(PageCheckHost& host, std::string& seen, PageCheckWork& w, ShowFlags& opts) {
  WuPageState& ps = w.state;
  const PageCheckRequest& req = w.req;
  // 12a. A page cut at the size limit says so.
  if (ps.truncated) {
    if (host.ReadsCutLength()) ps.ReadBlock(w.local);
    PG_AddExtraInfo(w.page, kCutNote, ps.block_read ? CHUNK_Get(2, ps.Get(kLclKeyTruncated)) : std::string());
    AddErrEntry(w.comp, w.page);
  }
  // 12b. A page from elsewhere moves into this cache folder; when the folder
  // it came from cannot be told, it is fetched afresh.
  if (w.elsewhere) {
    ps.ReadBlock(w.local);
    if (host.MayMove(w)) {
      bool failed = false;
      WU_UseCacheDir(w.local, ps.keys, ps.values, req.cache_folder, failed);
      // A local file taken again is the same file with the same block, so
      // only a page that a fetch can replace is checked afresh.
      if (failed && !w.is_local) {
        PageCheckRequest again = req;
        again.request_time = 0;
        again.refresh = true;
        host.CheckAgain(seen, again, w);
        return false;
      }
    }
  }
  // 12c. Its components, each through the check again.
  if (ps.has_list) {
    ps.ReadBlock(w.local);
    WU_ReqComponents(seen, w.local, ps.keys, ps.values, opts, w.comp, w.res.norm_url, w.page, req.request_time,
                     req.cache_folder);
  }
  return true;
}

// 13. A copy not yet localised is localised now.
void LocaliseNow(PageCheckHost& host, PageCheckWork& w, const ShowFlags& opts) {
  const PageCheckRequest& req = w.req;
  LclHtmlLists lists;
  LclLocaliseResult done;
  done.ContainerPath = w.state.container;
  LCL_LocaliseFile({.Path = w.local,
                    .URL = req.url,
                    .KindList = req.kind,
                    .PageIndex = w.page,
                    .Flags = opts,
                    .RequestTime = req.request_time,
                    .ContentType = w.content_type,
                    .CacheFolder = req.cache_folder},
                   w.comp, lists, done);
  host.Localised(w, done.Wrapped, done.NewImagePath, done.Summary, done.ContainerPath);
}

}  // namespace

void PG_RunCheck(PageCheckHost& host, std::string& seen, const PageCheckRequest& req, std::string& comp_INOUT,
                 PageCheckResult& res) {
  PageCheckWork w(req, res, comp_INOUT);
  ShowFlags opts = res.opts;
  res.present = kFalse;
  // 1., 3. The local file the URL maps to; a file: URL or one without
  // scheme names a local file. Where the host's own file stands for it,
  // the URL's file is never used: only the URL's parts are taken, and its
  // host folder is not made (a saved set's items would each make one).
  std::string scheme;
  VbBool is_file = kFalse;
  w.own_file = host.OwnFileStands(req);
  if (w.own_file) {
    res.norm_url = LCL_NormalisedURL(req.url, scheme, is_file, res.fragment);
  } else {
    w.local = LCL_LocalFileForURL(req.url, scheme, is_file, res.norm_url, res.fragment, req.cache_folder, kFalse,
                                  kFalse);
  }
  w.is_local = scheme.empty() || runtime::LCase(scheme) == "file";
  res.is_local = w.is_local ? kTrue : kFalse;
  // 2. The host's own file in its place, or a copy taken in.
  if (!host.TakeLocalFile(w)) return;
  // 4. The page index.
  res.page = w.page = host.PageIndex(w, w.new_key);
  // 5. The page's record, made before the copy is looked at.
  host.PageKnown(w);
  // 6. A usable copy, or a fetch.
  if (w.taken) {
    w.found = true;
  } else {
    w.must_fetch = WU_HaveLocalCopy(res.norm_url, w.local, req.request_time, req.refresh, req.cache_folder, w.page,
                                    w.new_key, w.found, w.elsewhere, w.comp, w.stale, w.content_type);
  }
  // 7. A missing copy is taken from disk or asked for.
  if (w.must_fetch) host.Fetch(w, opts);
  // 8. What the block of a page seen for the first time says.
  WuPageState& ps = w.state;
  if (w.new_key && w.found) ps.ReadNew(w.page, w.local, w.content_type);
  // 9. A fetch on its way: nothing more now.
  if (!w.must_fetch) {
    // 10. A known page is judged from its flag byte.
    if (!w.new_key) ps.ReadKnown(w.page, w.local, w.content_type);
    // 11. The replacement image of an image stub.
    bool handled = false;
    if (ps.has_new_image) {
      ps.ReadBlock(w.local);
      handled = host.NewImage(w, opts);
    }
    if (!handled && ps.localised) {
      if (!LocalisedPage(host, seen, w, opts)) return;
    } else if (!handled && (w.elsewhere || w.new_key)) {
      LocaliseNow(host, w, opts);
    }
  }
  // 14. Present: a copy is there and nothing is being fetched.
  res.present = (w.found && !w.must_fetch) ? kTrue : kFalse;
  host.Finish(w);
}

}  // namespace velto
