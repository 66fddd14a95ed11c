#include "localiser/lm_pagecheck.h"

#include <cstdio>
#include <filesystem>

#include "channel/dcreq.h"
#include "channel/lcl_localise.h"
#include "channel/lcl_names.h"
#include "channel/lcl_pageinfo.h"
#include "channel/lcl_state.h"
#include "channel/queue.h"
#include "common/core/err.h"
#include "common/core/host_hooks.h"
#include "localiser/lm_result.h"
#include "runtime/filesys.h"
#include "runtime/paths.h"

namespace velto {

namespace {

bool NativeFileExists(const std::string& windows_path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(runtime::ResolvedNative(windows_path), ec);
}

}  // namespace

bool LM_IsStale(const std::string& local_file, double request_time) {
  if (request_time == 0) return false;
  if (!NativeFileExists(local_file)) return true;
  double changed = 0;
  if (!IgnoreErrors([&] { changed = runtime::FileDateTime(local_file); })) return true;
  return changed < request_time;
}

std::int32_t UAU_FindKey(const std::string& cache_folder, const std::string& url) {
  return LM_FindPage(LCL_PageKey(cache_folder, url));
}

void LM_CheckPage(std::string& /*seen*/, const std::string& url, const std::string& kinds,
                  ShowFlags& flags, std::int32_t& page_index_OUT, std::string& marks_INOUT,
                  std::string& fragment_OUT, VbBool& is_file_OUT, VbBool& usable_OUT,
                  double request_time, std::int32_t parent_index, const std::string& cache_folder,
                  const std::string& given_file, VbBool refresh, std::string& norm_url_OUT,
                  std::string& local_file_OUT) {
  LmState& s = LM_State();
  usable_OUT = kFalse;
  // 1. The local file.
  std::string scheme;
  std::string local = LCL_LocalFileForURL(url, scheme, is_file_OUT, norm_url_OUT, fragment_OUT,
                                          cache_folder, kFalse, kFalse);
  if (!given_file.empty()) local = given_file;
  local_file_OUT = local;
  if (local.empty() || !LM_InsideCache(local, cache_folder)) return;
  // 2. The page index.
  bool new_page = false;
  page_index_OUT = LM_PageIndex(LCL_PageKey(cache_folder, norm_url_OUT), &new_page);
  const std::int32_t page = page_index_OUT;
  // 3. Whether it must be fetched: a missing or stale copy, or a refresh.
  const bool exists = NativeFileExists(local);
  const bool stale = LM_IsStale(local, request_time);
  const bool must_fetch = !exists || stale || refresh;
  // 4. The component record, for the same client as the result.
  DCReqRec comp;
  comp.ReqId = -1;
  comp.OutFile = local;
  comp.URL = norm_url_OUT;
  comp.ClientID = s.current.ClientID;
  comp.State.CompKind = kinds;
  comp.State.ReqTime = request_time;
  if (parent_index >= 0 && parent_index < static_cast<std::int32_t>(s.page_keys.size())) {
    comp.State.ParentKey = s.page_keys[static_cast<std::size_t>(parent_index)];
  }
  // 5. Velto asks the fetcher for it.
  if (must_fetch) {
    LM_ReRequest(comp, cache_folder, flags, stale || refresh, "", page, kinds, marks_INOUT);
  } else if (new_page) {
    // 7. A copy present and seen for the first time is localised.
    std::string base_url, new_image, summary, container;
    LclHtmlLists lists;
    bool wrapped = false;
    const std::string type = LCL_GetContentType(local);
    LCL_LocaliseFile(local, url, kinds, page, marks_INOUT, flags, base_url, lists, container,
                     request_time, type, cache_folder, wrapped, new_image, summary);
    comp.State.FollowUp |= kDCFollowLocalised;
  }
  // 8.
  usable_OUT = (exists && !must_fetch) ? kTrue : kFalse;
  // 9. Velto hears of every component it has to act on.
  if (comp.State.FollowUp != 0) {
    comp.State.FollowUp |= kDCFollowComponent;
    LM_TakeExtraInfo(page, comp);
    Q_Append(LCL_State().LoclResultQ, DC_RecToText(comp), s.channel, kQSideFileSize);
  }
}

void LM_InstallHooks() {
  HostHookSet& h = HostHooks();
  h.PG_CheckPage = LM_CheckPage;
  h.PG_AddExtraInfo = LM_AddExtraInfo;
  h.MB_Msg = [](const std::string& msg, const std::string&, const std::string&, const std::string& title,
                std::string&, std::string&, std::string&, std::string&, std::string&,
                std::string&) -> std::int32_t {
    std::fprintf(stderr, "velto-backgroundlocalise: %s%s%s\n", title.c_str(), title.empty() ? "" : ": ",
                 msg.c_str());
    return 0;
  };
  h.HOOK_ErrIndicator = [] {};
  h.HOOK_ErrRefresh = [] {};
}

}  // namespace velto
