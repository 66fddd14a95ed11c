#include "localiser/lm_pagecheck.h"

#include <vector>

#include "channel/dc_bounds.h"
#include "channel/dcreq.h"
#include "channel/lcl_block.h"
#include "channel/lcl_names.h"
#include "channel/lcl_page_state.h"
#include "channel/lcl_result_path.h"
#include "channel/lcl_state.h"
#include "channel/lcl_want.h"
#include "channel/queue.h"
#include "common/core/err.h"
#include "common/core/host_hooks.h"
#include "common/files/fm.h"
#include "localiser/lm_result.h"
#include "pages/pg_check_core.h"
#include "runtime/dev_log.h"

namespace velto {

namespace {

// The new-image step: the replacement image takes the stub's place when the
// page came from another folder; otherwise Velto hears of it (unless a
// container page shows it).
void NewImageStep(const std::string& new_image, PageCheckWork& w, const ShowFlags& flags, DCReqRec& comp) {
  if (new_image.empty()) return;
  const bool stale_or_refresh = w.stale || w.req.refresh;
  if (w.elsewhere) {
    FM_DeleteFile(w.local, -1, kTrue);
    if (FM_CopyFile(new_image, w.local, -1)) return;
    // The copy did not work: a local file is taken from its source again,
    // anything else is fetched again.
    if (w.is_local) {
      bool ok = false;
      WU_RecdComponent(comp.URL, w.local, w.page, ok, stale_or_refresh, w.comp, w.content_type,
                       w.req.named_by_local_page);
    } else {
      LM_ReRequest(comp, w.req.cache_folder, flags, stale_or_refresh, w.state.container, w.page, "", w.comp);
    }
  } else if (w.state.container.empty()) {
    comp.State.FollowUp |= kDCFollowNewImage;
    comp.State.NewImagePath = new_image;
  }
}

// The localiser's side of the check: the page index lives in the
// localiser's own key list, and what Velto must do about the component
// (fetch it, take its replacement image, know it was localised) goes into a
// component record posted to Velto when the check ends.
class LocaliserCheck final : public PageCheckHost {
 public:
  // 1. A given file stands for the URL's (or ends the check below).
  bool OwnFileStands(const PageCheckRequest& req) override { return !req.override_file.empty(); }
  // 2. A given file replaces the URL's; a file named from outside must lie
  // inside the cache folders.
  bool TakeLocalFile(PageCheckWork& w) override {
    if (!w.req.override_file.empty()) w.local = w.req.override_file;
    w.res.page_file = w.local;
    return !w.local.empty() && LCL_InsideCacheOrOverride(w.local, w.req.cache_folder);
  }
  std::int32_t PageIndex(const PageCheckWork& w, bool& new_key_OUT) override {
    return LM_PageIndex(LCL_PageKey(w.req.cache_folder, w.res.norm_url), &new_key_OUT);
  }
  // 5. The component record, for the same client as the result.
  void PageKnown(PageCheckWork& w) override {
    LmState& s = LM_State();
    comp_.ReqId = -1;
    comp_.OutFile = w.local;
    comp_.URL = w.res.norm_url;
    comp_.ClientID = s.current.ClientID;
    comp_.State.CompKind = w.req.kind;
    comp_.State.ReqTime = w.req.request_time;
    const std::int32_t parent = w.req.parent;
    if (parent >= 0 && parent < static_cast<std::int32_t>(s.page_keys.size())) {
      comp_.State.ParentKey = s.page_keys[static_cast<std::size_t>(parent)];
    }
  }
  // 7. A local file is copied in; anything else Velto asks the fetcher for.
  void Fetch(PageCheckWork& w, const ShowFlags& opts) override {
    const bool stale_or_refresh = w.stale || w.req.refresh;
    if (w.is_local) {
      bool ok = false;
      WU_RecdComponent(w.res.norm_url, w.local, w.page, ok, stale_or_refresh, w.comp, w.content_type,
                       w.req.named_by_local_page);
      if (ok) {
        w.elsewhere = true;
        w.must_fetch = false;
      }
    } else {
      LM_ReRequest(comp_, w.req.cache_folder, opts, stale_or_refresh, "", w.page, w.req.kind, w.comp);
    }
  }
  // 11. The replacement image, as far as it may be used; nothing else of
  // the page is looked at.
  bool NewImage(PageCheckWork& w, const ShowFlags& opts) override {
    NewImageStep(WU_TrustedNewImage(w.local, w.state.Get(kLclKeyNewImage), w.elsewhere), w, opts, comp_);
    return true;
  }
  bool ReadsCutLength() const override { return true; }
  bool MayMove(const PageCheckWork&) override { return true; }
  void CheckAgain(std::string& seen, const PageCheckRequest& again, PageCheckWork& w) override {
    LM_Check(seen, again, w.comp, w.res);
  }
  // 13. Velto hears that the component was localised here.
  void Localised(PageCheckWork&, bool, const std::string&, const std::string&, const std::string&) override {
    comp_.State.FollowUp |= kDCFollowLocalised;
  }
  // 14. Velto hears of every component it has to act on. Inside a result
  // step the record goes out with the result (one append for a page and
  // all its components, not one write of the results queue each). A record
  // that cannot be posted (a full disk) makes the whole result be finished
  // again later, this record with it. A record is made to fit one queue
  // entry; one that fits only with its own address or file cut would name
  // another component and is not posted: the page being finished says why
  // (the fetcher would refuse such an address with code 4 anyway).
  void Finish(PageCheckWork& w) override {
    if (comp_.State.FollowUp == 0) return;
    comp_.State.FollowUp |= kDCFollowComponent;
    LM_TakeExtraInfo(w.page, comp_);
    std::string cuts;
    const std::string text = DC_FitRecord(comp_, cuts);
    if (comp_.ErrCode == kDCFailTooLong && comp_.LastEvent == kDCEventFailed) {
      const std::string why = "Component not requested as its record is too long: " + cuts + ".";
      LM_LogError(kErrResultCut, "PG_CheckPage", why + " URL: " + comp_.URL);
      const std::int32_t parent = w.req.parent >= 0 ? w.req.parent : w.page;
      LM_AddExtraInfo(parent, kLmInfoInternal, why);
      return;
    }
    LmState& s = LM_State();
    if (s.collect_posts) {
      s.component_posts.push_back(text);
    } else if (Q_Append(LCL_State().LoclResultQ, text, s.channel, kQSideFileSize) == 0) {
      s.post_failed = true;
    }
  }

 private:
  DCReqRec comp_;
};

}  // namespace

std::int32_t LM_FindKey(const std::string& cache_folder, const std::string& url) {
  return LM_FindPage(LCL_PageKey(cache_folder, url));
}

void LM_Check(std::string& seen, const PageCheckRequest& req, std::string& marks_INOUT, PageCheckResult& res) {
  res.opts = req.opts;
  LocaliserCheck host;
  PG_RunCheck(host, seen, req, marks_INOUT, res);
}

void LM_InstallHooks() {
  WU_State().UAU_FindKey = LM_FindKey;
  HostHookSet& h = HostHooks();
  h.PG_CheckPage = LM_Check;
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
