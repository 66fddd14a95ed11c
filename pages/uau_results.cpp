#include "pages/uau_results.h"

#include <unordered_map>
#include <vector>

#include "channel/dc_bounds.h"
#include "channel/lcl_block.h"
#include "channel/lcl_names.h"
#include "channel/lcl_result_path.h"
#include "channel/lcl_want.h"
#include "common/ui/err_handler.h"
#include "common/files/fo.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "pages/uau_extra.h"
#include "pages/uau_table.h"
#include "runtime/module_state.h"
#include "runtime/text.h"

namespace velto {

namespace {

constexpr std::string_view kErrItem = "::ERR::";
constexpr std::string_view kUrlItem = "::URL::";

// The answer a result gave, kept by a hash of its record text (the texts
// themselves would grow with every result of a long run) and its id.
struct Applied {
  std::int32_t req_id = 0;
  bool complete = false;
  std::int32_t page = -1;
  std::string entries;
};
struct AppliedState {
  std::unordered_map<std::size_t, Applied> by_hash;
  void reset() { by_hash.clear(); }
};
// One module state like every other, so a reset of all states forgets them.
std::unordered_map<std::size_t, Applied>& AppliedResults() { return runtime::ModuleState<AppliedState>().by_hash; }

void LogRefused(const std::string& proc, const std::string& text) {
  ERR_State().ERR_Mode = ERR_ModeLogOnly;
  std::string p = proc, extra = text;
  ERR_ErrorHandler(kUauErrBadResult, nullptr, p, extra);
}

// A Boolean of outside text: "True" in any case or a number other than 0.
bool TextBool(const std::string& text) {
  return runtime::LCase(text) == "true" || TXT_Val(text) != 0;
}

// The path when it may enter the table, else "" (logged).
std::string CheckedPath(const std::string& path, const std::string& cache_folder, const char* what) {
  if (path.empty() || LCL_InsideCacheOrOverride(path, cache_folder)) return path;
  LogRefused("UAU_ApplyResult", std::string(what) + " outside the cache folders refused: " + path);
  return {};
}

// The exact index of a page key text, -1 when absent.
std::int32_t ExactKey(const std::string& key) {
  if (key.empty()) return -1;
  const std::int32_t page = UAU_FindKeyInTable(CHUNK_Get(1, key), CHUNK_Get(2, key));
  return page >= 1 && UAU_GetKey(page) == key ? page : -1;
}

// True when the record is a failure posted with its URL cut to fit the
// queue (channel/dc_bounds.h) and its request id names the page whose URL
// the cut one begins.
bool CutResultOf(const DCReqRec& rec, const std::string& url) {
  if (rec.LastEvent != kDCEventFailed || rec.ErrCode != kDCFailTooLong || url.empty()) return false;
  const std::string page_url = CHUNK_Get(2, UAU_GetKey(rec.ReqId));
  return page_url.size() > url.size() && page_url.starts_with(url);
}

// The page a result names: the validated request id, or for a negative id
// the key of its original URL (appended when new). -1 when refused.
std::int32_t ResultPage(const DCReqRec& rec, bool& new_key_OUT) {
  new_key_OUT = false;
  const std::string& folder = rec.Opts.CacheFolder;
  const std::string url = DC_OrigURL(rec);
  if (rec.ReqId < 0) {
    if (url.empty()) {
      LogRefused("UAU_ApplyResult", "result " + std::to_string(rec.ReqId) + " without a URL refused");
      return -1;
    }
    // The cache folder names where the page's files go: only the pages
    // folder or the folder of the parent page (a key of the table) is taken.
    const std::string folder_chunk = CHUNK_Get(1, LCL_PageKey(folder, url));
    if (!folder_chunk.empty() &&
        (ExactKey(rec.State.ParentKey) < 1 || CHUNK_Get(1, rec.State.ParentKey) != folder_chunk)) {
      LogRefused("UAU_ApplyResult", "result " + std::to_string(rec.ReqId) + " for the unknown cache folder " +
                                        folder + " refused");
      return -1;
    }
    return UAU_AppendKey(folder, url, new_key_OUT);
  }
  // An id from the queue is a page only when that page's key is the
  // record's own; anything else would write to another page or grow the
  // table out of step with its keys. A record failed as too long to post
  // whole names its page by a cut URL: the page whose URL it begins is
  // that page.
  if (rec.ReqId < 1 || rec.ReqId > UAU_Count() ||
      (UAU_FindKeyInTable(folder, url) != rec.ReqId && !CutResultOf(rec, url))) {
    LogRefused("UAU_ApplyResult", "result for page " + std::to_string(rec.ReqId) + " (" + url +
                                      ") refused: no such page in the table");
    return -1;
  }
  return rec.ReqId;
}

// The items of a component list, read in bracket mode as the localiser
// joins them: "{item}" groups separated by "|", a brace or "|" inside an
// item (a URL's) given back through the escape trailer.
std::vector<std::string> CompItems(const std::string& list) {
  if (list.empty()) return {};
  VbArray<std::string> items;
  CHUNK_SplitX(list, "|", "{}", items, 0, CHUNK_EscMark);
  return items.Items();
}

}  // namespace

UauResultHooks& UAU_ResultHooks() { return runtime::ModuleState<UauResultHooks>(); }

void UAU_ResetResults() { AppliedResults().clear(); }

void UAU_AddExtraInfoPairs(std::int32_t page, const std::string& pairs) {
  std::size_t pos = 0;
  while (pos < pairs.size()) {
    std::size_t end = pairs.find(",,", pos);
    if (end == std::string::npos) end = pairs.size();
    const std::string item = pairs.substr(pos, end - pos);
    pos = end + 2;
    if (item.empty()) continue;
    const std::size_t comma = item.find(',');
    const double kind = TXT_Val(item.substr(0, comma));
    if (kind < INT32_MIN || kind > INT32_MAX) continue;
    UAU_AddExtraInfo(page, static_cast<std::int32_t>(kind),
                     comma == std::string::npos ? std::string() : item.substr(comma + 1));
  }
}

std::string UAU_CompEntries(std::int32_t page, const DCReqRec& rec, const std::string& comp_list) {
  // 1. No list, no entries.
  if (comp_list.empty()) return {};
  const std::string& folder = rec.Opts.CacheFolder;
  // 2. The block of the output file, read only inside the cache folders.
  std::vector<std::string> keys, values;
  if (LCL_InsideCacheOrOverride(rec.OutFile, folder)) LCL_ReadInfoBlock(rec.OutFile, keys, values, 0, false);
  // 3. Each item names a component by a block key or by "::URL::" and its
  // URL; "::ERR::" in front marks an error.
  std::string out;
  for (std::string item : CompItems(comp_list)) {
    if (item.empty()) continue;
    const bool error = item.starts_with(kErrItem);
    if (error) item = item.substr(item.rfind(kErrItem) + kErrItem.size());
    std::string url;
    if (item.starts_with(kUrlItem)) {
      url = item.substr(item.rfind(kUrlItem) + kUrlItem.size());
    } else {
      for (std::size_t k = 1; k < keys.size() && k < values.size(); ++k) {
        if (runtime::LCase(keys[k]) == runtime::LCase(item)) url = CHUNK_Get(2, values[k]);
      }
    }
    // A component without a URL would become a page of the empty URL.
    if (url.empty()) {
      LogRefused("UAU_CompEntries", "component " + item + " of page " + std::to_string(page) +
                                        " names no URL; skipped");
      continue;
    }
    bool added = false;
    const std::int32_t n = UAU_AppendKey(folder, url, added);
    if (!error) UAU_PutFld(kUauParentFld, n, "-" + std::to_string(page));
    if (!out.empty()) out += "|";
    out += (error ? std::string(kErrItem) : std::string("-")) + std::to_string(n);
  }
  return out;
}

void UAU_RenameFile(const std::string& old_file, const std::string& new_file, std::int32_t page) {
  // 1. The page's file.
  UAU_PutFld(kUauFldFile, page, new_file);
  if (old_file.empty() || runtime::LCase(old_file) == runtime::LCase(new_file)) return;
  // 2., 3. The parents not being analysed now, and the forms in which they
  // name the old file.
  L_ListL parents;
  UAU_DirectParents(page, parents, true);
  std::vector<std::string> finds, replaces;
  WU_AttrURL(old_file, new_file, finds, replaces);
  const auto n = static_cast<std::int32_t>(finds.size());
  VbArray<std::string> fa(1, n), ra(1, n);
  for (std::int32_t i = 0; i < n; ++i) {
    fa(i + 1) = finds[static_cast<std::size_t>(i)];
    ra(i + 1) = replaces[static_cast<std::size_t>(i)];
  }
  // 4. Every parent's file is rewritten where it names the old file.
  for (std::int32_t i = 1; i <= parents.Ubound(); ++i) {
    const std::string file = UAU_GetFld(kUauFldFile, parents(i));
    if (file.empty()) continue;
    std::string text;
    FO_ReplaceInTextFile(file, fa, ra, kFalse, text);
  }
}

void UAU_ApplyResult(const DCReqRec& rec, bool& complete_OUT, std::int32_t& page_OUT,
                     std::string& entries_OUT) {
  // 1. Nothing complete yet.
  complete_OUT = false;
  page_OUT = -1;
  entries_OUT.clear();
  // 2. The version check's result goes to its display.
  if (rec.ReqId == kDCReqIdVersionCheck) {
    page_OUT = kDCReqIdVersionCheck;
    if (UAU_ResultHooks().VCHK_ShowResult) UAU_ResultHooks().VCHK_ShowResult(rec);
    return;
  }
  // A result applied before gives the same answer again.
  const std::size_t identity = std::hash<std::string>{}(DC_RecToText(rec));
  if (const auto it = AppliedResults().find(identity);
      it != AppliedResults().end() && it->second.req_id == rec.ReqId) {
    complete_OUT = it->second.complete;
    page_OUT = it->second.page;
    entries_OUT = it->second.entries;
    return;
  }
  // 3. The page.
  bool new_key = false;
  const std::int32_t page = ResultPage(rec, new_key);
  if (page < 0) return;
  page_OUT = page;
  if (rec.ReqId >= 0) UAU_DropPending(page);
  const DCReqState& st = rec.State;
  const std::string& folder = rec.Opts.CacheFolder;
  const Byte bits = st.FollowUp;
  // 4. Notes on the page.
  if (!st.ExtraInfo.empty()) UAU_AddExtraInfoPairs(page, st.ExtraInfo);
  // 5. The record, with the parent named by its key.
  if (bits & kDCFollowComponent) {
    std::string file = CheckedPath(rec.OutFile, folder, "output file");
    if (file.empty() && new_key) {
      std::string scheme, norm, fragment;
      VbBool is_file = kFalse;
      file = LCL_LocalFileForURL(DC_OrigURL(rec), scheme, is_file, norm, fragment, folder, kFalse, kFalse);
    }
    UAU_AddPage(file, TXT_Replace(st.CompKind, "|", ",", kTrue), st.ReqTime, ExactKey(st.ParentKey), page,
                new_key);
  }
  // 6. The fetch queued again.
  if ((bits & kDCFollowRepost) && UAU_ResultHooks().PG_QueueFetch) {
    std::string comp_text;
    UAU_ResultHooks().PG_QueueFetch(page, rec.Refresh, rec.Opts, comp_text);
  }
  // 7. A page new now takes its new file name.
  const std::string new_name = CheckedPath(st.NewImagePath, folder, "new file name");
  if ((bits & kDCFollowNewImage) && new_key && !new_name.empty()) {
    UAU_RenameFile(UAU_GetFld(kUauFldFile, page), new_name, page);
  }
  // 8. Complete: no request time, no queued fetch.
  if (bits & kDCFollowFinished) {
    if (!UAU_GetFld(kUauFldReqTime, page).empty()) UAU_PutFld(kUauFldReqTime, page, "");
    if (!UAU_GetFld(kUauFldFetchId, page).empty()) UAU_PutFld(kUauFldFetchId, page, "");
    complete_OUT = true;
  }
  // 9., 10. The components and the page's state.
  if (bits & kDCFollowLocalised) {
    entries_OUT = UAU_CompEntries(page, rec, st.Missing);
    if (!st.Summary.empty()) {
      WU_SetFlag(kWuLocalised, page, true);
      WU_SetFlag(kWuKnown, page, true);
      WU_SetFlag(kWuHasList, page, TextBool(CHUNK_Get(1, st.Summary)));
      WU_SetFlag(kWuTruncated, page, TextBool(CHUNK_Get(2, st.Summary)));
    }
    const std::string container = CheckedPath(rec.Opts.ContainerPage, folder, "container page");
    if (st.Wrapped && !container.empty()) {
      UAU_PutFld(kUauFldContainer, page, container);
      for (std::int32_t bit : {kWuHasList, kWuLocalised, kWuKnown, kWuContainer}) WU_SetFlag(bit, page, true);
    }
    if (!new_name.empty()) {
      UAU_RenameFile(UAU_GetFld(kUauFldFile, page), new_name, page);
      WU_SetFlag(kWuNewImage, page, true);
    }
  }
  AppliedResults().insert_or_assign(identity, Applied{rec.ReqId, complete_OUT, page_OUT, entries_OUT});
}

void UAU_TakeResult(const DCReqRec& rec) {
  bool complete = false;
  std::int32_t page = -1;
  std::string entries;
  UAU_ApplyResult(rec, complete, page, entries);
  if (page < 0) return;
  L_ListL listed;
  UAU_ListedParents(page, listed, false);
  if (UAU_ResultHooks().RecdOrFailed) UAU_ResultHooks().RecdOrFailed(rec, page, complete, entries, listed);
}

}  // namespace velto
