#include "localiser/lm_pagecheck.h"

#include <vector>

#include "channel/dcreq.h"
#include "channel/lcl_block.h"
#include "channel/lcl_localise.h"
#include "channel/lcl_names.h"
#include "channel/lcl_page_state.h"
#include "channel/lcl_result_path.h"
#include "channel/lcl_state.h"
#include "channel/lcl_want.h"
#include "channel/queue.h"
#include "common/core/err.h"
#include "common/core/host_hooks.h"
#include "common/files/fm.h"
#include "common/text/chunk.h"
#include "localiser/lm_result.h"
#include "runtime/text.h"
#include "runtime/dev_log.h"

namespace velto {

namespace {

void MarkFailed(std::string& marks, std::int32_t page_index) {
  VbBool added = kFalse;
  marks = CHUNK_AddItem(marks, std::string(kWuErrMark) + std::to_string(page_index), "|",
                        CHUNK_NoExclude, 1, kFalse, kFalse, added);
}

// The replacement image a stub names, as far as it may be used.
std::string NewImageOf(const std::string& local, const WuPageState& st, bool check_folder) {
  return WU_TrustedNewImage(local, st.Get(kLclKeyNewImage), check_folder);
}

// The new-image step: the replacement image takes the stub's place when the
// page came from another folder; otherwise Velto hears of it (unless a
// container page shows it).
void NewImageStep(const std::string& new_image, const std::string& local, bool check_folder,
                  VbBool is_file, bool stale_or_refresh, const std::string& cache_folder,
                  ShowFlags& flags, std::int32_t page, const std::string& container, DCReqRec& comp,
                  std::string& marks, std::string& content_type) {
  if (new_image.empty()) return;
  if (check_folder) {
    FM_DeleteFile(local, -1, kTrue);
    if (FM_CopyFile(new_image, local, -1)) return;
    // The copy did not work: a local file is taken from its source again,
    // anything else is fetched again.
    if (is_file) {
      bool ok = false;
      WU_RecdComponent(comp.URL, local, page, ok, stale_or_refresh, marks, content_type);
    } else {
      LM_ReRequest(comp, cache_folder, flags, stale_or_refresh, container, page, "", marks);
    }
  } else if (container.empty()) {
    comp.State.FollowUp |= kDCFollowNewImage;
    comp.State.NewImagePath = new_image;
  }
}

}  // namespace

std::int32_t LM_FindKey(const std::string& cache_folder, const std::string& url) {
  return LM_FindPage(LCL_PageKey(cache_folder, url));
}

void LM_Check(std::string& seen, const PageCheckRequest& req, std::string& marks_INOUT,
              PageCheckResult& res) {
  const std::string& url = req.url;
  const std::string& kinds = req.kind;
  const std::string& cache_folder = req.cache_folder;
  const double request_time = req.request_time;
  const std::int32_t parent_index = req.parent;
  const VbBool refresh = req.refresh ? kTrue : kFalse;
  ShowFlags flags = req.opts;
  LmState& s = LM_State();
  res.present = kFalse;
  // 1. The local file; a file: URL or one without scheme is a local file.
  std::string scheme;
  std::string local = LCL_LocalFileForURL(url, scheme, res.is_local, res.norm_url, res.fragment,
                                          cache_folder, kFalse, kFalse);
  if (!req.override_file.empty()) local = req.override_file;
  res.is_local = (scheme.empty() || runtime::LCase(scheme) == "file") ? kTrue : kFalse;
  res.page_file = local;
  // A file named from outside must lie inside the cache folders.
  if (local.empty() || !LCL_InsideCacheOrOverride(local, cache_folder)) return;
  // 2. The page index.
  bool new_page = false;
  res.page = LM_PageIndex(LCL_PageKey(cache_folder, res.norm_url), &new_page);
  const std::int32_t page = res.page;
  // 3. Whether a usable copy exists or the component must be fetched.
  bool exists = false, check_folder = false, stale = false;
  std::string content_type;
  bool must_fetch = WU_HaveLocalCopy(res.norm_url, local, request_time, refresh != kFalse, cache_folder,
                                     page, new_page, exists, check_folder, marks_INOUT, stale,
                                     content_type);
  const bool stale_or_refresh = stale || refresh != kFalse;
  // 4. The component record, for the same client as the result.
  DCReqRec comp;
  comp.ReqId = -1;
  comp.OutFile = local;
  comp.URL = res.norm_url;
  comp.ClientID = s.current.ClientID;
  comp.State.CompKind = kinds;
  comp.State.ReqTime = request_time;
  if (parent_index >= 0 && parent_index < static_cast<std::int32_t>(s.page_keys.size())) {
    comp.State.ParentKey = s.page_keys[static_cast<std::size_t>(parent_index)];
  }
  // 5. A local file is copied in; anything else Velto asks the fetcher for.
  if (must_fetch) {
    if (res.is_local) {
      bool ok = false;
      WU_RecdComponent(res.norm_url, local, page, ok, stale_or_refresh, marks_INOUT, content_type);
      if (ok) {
        check_folder = true;
        must_fetch = false;
      }
    } else {
      LM_ReRequest(comp, cache_folder, flags, stale_or_refresh, "", page, kinds, marks_INOUT);
    }
  }
  // 6. What the block of a page seen for the first time says.
  WuPageState st;
  if (new_page && exists) st.ReadNew(page, local, content_type);
  // 7. A usable copy: its replacement image, its components, or the copy
  // itself is localised.
  if (!must_fetch) {
    if (!new_page) st.ReadKnown(page, local, content_type);
    if (st.has_new_image) {
      // 7.2. The replacement image of an image stub.
      st.ReadBlock(local);
      NewImageStep(NewImageOf(local, st, check_folder), local, check_folder, res.is_local,
                   stale_or_refresh, cache_folder, flags, page, st.container, comp, marks_INOUT,
                   content_type);
    } else if (st.localised) {
      // 7.3. A page cut at the size limit says so; a page from another
      // cache folder moves here first; then its own components are walked.
      if (st.truncated) {
        st.ReadBlock(local);
        PG_AddExtraInfo(page, kLmInfoCut, CHUNK_Get(2, st.Get(kLclKeyTruncated)));
        MarkFailed(marks_INOUT, page);
      }
      if (check_folder) {
        st.ReadBlock(local);
        bool failed = false;
        WU_UseCacheDir(local, st.keys, st.values, cache_folder, failed);
        if (failed) {
          // The folder the page came from cannot be told: fetch it afresh.
          PageCheckRequest again = req;
          again.request_time = 0;
          again.refresh = true;
          LM_Check(seen, again, marks_INOUT, res);
          return;
        }
      }
      if (st.has_list) {
        st.ReadBlock(local);
        WU_ReqComponents(seen, local, st.keys, st.values, flags, marks_INOUT, res.norm_url, page,
                         request_time, cache_folder);
      }
    } else if (check_folder || new_page) {
      // 7.4. A copy not yet localised, or just copied in, is localised now.
      std::string base_url, summary, new_image;
      LclHtmlLists lists;
      bool wrapped = false;
      LCL_LocaliseFile(local, url, kinds, page, marks_INOUT, flags, base_url, lists, st.container,
                       request_time, content_type, cache_folder, wrapped, new_image, summary);
      comp.State.FollowUp |= kDCFollowLocalised;
    }
  }
  // 8. Usable only when a copy is there and nothing is left to fetch.
  res.present = (exists && !must_fetch) ? kTrue : kFalse;
  // 9. Velto hears of every component it has to act on.
  if (comp.State.FollowUp != 0) {
    comp.State.FollowUp |= kDCFollowComponent;
    LM_TakeExtraInfo(page, comp);
    // A record that could not be posted (a full disk) makes the whole
    // result be finished again later, this record with it.
    if (Q_Append(LCL_State().LoclResultQ, DC_RecToText(comp), s.channel, kQSideFileSize) == 0) {
      s.post_failed = true;
    }
  }
}

void LM_CheckPage(std::string& seen, const std::string& url, const std::string& kinds,
                  ShowFlags& flags, std::int32_t& page_index_OUT, std::string& marks_INOUT,
                  std::string& fragment_OUT, VbBool& is_file_OUT, VbBool& usable_OUT,
                  double request_time, std::int32_t parent_index, const std::string& cache_folder,
                  const std::string& given_file, VbBool refresh, std::string& norm_url_OUT,
                  std::string& local_file_OUT) {
  const PageCheckRequest req{url,          kinds,        flags,      request_time,
                             parent_index, cache_folder, given_file, refresh != kFalse};
  PageCheckResult res{page_index_OUT, fragment_OUT, is_file_OUT, usable_OUT, norm_url_OUT, local_file_OUT};
  LM_Check(seen, req, marks_INOUT, res);
  page_index_OUT = res.page;
  fragment_OUT = res.fragment;
  is_file_OUT = res.is_local;
  usable_OUT = res.present;
  norm_url_OUT = res.norm_url;
  local_file_OUT = res.page_file;
}

void LM_InstallHooks() {
  WU_State().UAU_FindKey = LM_FindKey;
  HostHookSet& h = HostHooks();
  h.PG_CheckPage = LM_CheckPage;
  h.PG_AddExtraInfo = LM_AddExtraInfo;
  // The engine's long walks pump the window messages themselves.
  h.CHKKY_Tick = [] { return false; };
  h.MB_Msg = [](const std::string& msg, const std::string&, const std::string&, const std::string& title,
                std::string&, std::string&, std::string&, std::string&, std::string&,
                std::string&) -> std::int32_t {
    runtime::DEV_Log(runtime::DevLevel::kInfo, title + (title.empty() ? "" : ": ") + msg);
    return 0;
  };
  // The error handler takes OK without a box and keeps the forms loaded.
  h.HOOK_ErrIndicator = [] {
    ERR_State().ERR_AutoAnswer = true;
    ERR_State().ERR_KeepForms = true;
  };
  h.HOOK_ErrRefresh = [] {};
}

}  // namespace velto
