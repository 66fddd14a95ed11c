#include "pages/pg_showcopy.h"

#include "channel/lcl_block.h"
#include "channel/lcl_localise.h"
#include "channel/lcl_markers.h"
#include "channel/lcl_want.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/text/url.h"
#include "pages/lst_items.h"
#include "pages/pg_linkinfo.h"
#include "pages/pg_markers.h"
#include "pages/pg_show.h"
#include "pages/req_add.h"
#include "pages/uau_table.h"
#include "runtime/text.h"

namespace velto {

namespace {

bool Flag(VbBool v) { return v != kFalse; }

bool BlockTrue(const std::vector<std::string>& keys, const std::vector<std::string>& values,
               std::string_view key) {
  return IsTrueTxt(LCL_InfoGet(keys, values, key)) != kFalse;
}

// Only pages are switched: a file of any other kind is never rewritten.
bool IsPageFile(const std::string& file) {
  const std::size_t dot = file.rfind('.');
  const std::size_t sep = file.find_last_of("\\/");
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return false;
  const std::string ext = runtime::LCase(file.substr(dot + 1));
  return ext == "htm" || ext == "html";
}

// Analyses and rewrites one page file with the given show flags, taking its
// address from its information block; the rewriter's summary comes back.
std::string AnalysePageFile(const std::string& file, const std::vector<std::string>& keys,
                            const std::vector<std::string>& values, const ShowFlags& flags, std::int32_t page,
                            const std::string& cache_folder) {
  LclHtmlLists lists;
  std::string marks;
  LclAnalyseResult analysed;
  LCL_AnalysePage({.Path = file,
                   .URL = LCL_InfoGet(keys, values, kLclKeyHref),
                   .Flags = flags,
                   .PageIndex = page,
                   .CacheFolder = cache_folder},
                  marks, lists, analysed);
  return analysed.Summary;
}

// The edit of one group when the block's state differs from the flag.
bool AddGroup(PgShowEdits& edits, const LclMarkerGroup& group, const std::string& key, bool block_state,
              bool wanted) {
  if (block_state == wanted) return false;
  edits.Switches.push_back({group, wanted});
  edits.BlockValues.emplace_back(key, wanted ? "True" : "False");
  return true;
}

std::vector<std::string> PageAndFrames(const std::string& page_file, const std::string& cache_folder) {
  std::vector<std::string> files{page_file};
  PG_FramePageFiles(kPgFrameKinds, files, cache_folder);
  return files;
}

// The main settings file and its [Main] EY.
const std::string& MainIni() { return PAFN_State().gPAFN_MainIni; }
bool MainApply() { return IsTrueTxt(INI_GetV("Main", "EY", MainIni(), INI_MissingMode::kEmpty)) != kFalse; }

}  // namespace

void PG_PrepShowCopies(const std::string& page_file, const ShowFlags& flags, std::int32_t /*page_index*/,
                       const std::string& cache_folder, bool apply, bool link_info) {
  if (!apply && !link_info) return;
  for (const std::string& file : PageAndFrames(page_file, cache_folder)) {
    if (apply) {
      std::int32_t page = -1;
      PG_MakeShowCopy(file, flags, page, cache_folder, link_info);
    } else {
      bool completed = true;
      PG_ToggleLinkInfo(file, completed);
      if (!link_info) break;
    }
  }
}

void PG_MakeShowCopy(const std::string& file, const ShowFlags& flags, std::int32_t& page_INOUT,
                     const std::string& cache_folder, bool link_info) {
  if (!IsPageFile(file)) return;
  // 1. The block, from the file's top.
  std::vector<std::string> keys, values;
  if (!LCL_ReadInfoBlock(file, keys, values, kPgShowBlockLines, false)) return;
  // 2. A container page stays as it is.
  if (BlockTrue(keys, values, kLclKeyContainer)) return;
  // 3.-6. The groups whose state differs from the flags. Images or scripts
  // coming on need the follow-up of step 8.
  PgShowEdits edits;
  bool changed = false;
  if (AddGroup(edits, kLclImageMarkers, "EM", BlockTrue(keys, values, "EM"), Flag(flags.EM))) {
    changed = changed || Flag(flags.EM);
  }
  if (AddGroup(edits, kLclScriptMarkers, "EP", BlockTrue(keys, values, "EP"), Flag(flags.EP))) {
    changed = changed || Flag(flags.EP);
  }
  AddGroup(edits, kLclObjectMarkers, "EN", BlockTrue(keys, values, "EN"), Flag(flags.EN));
  // 7. The link labels.
  if (link_info) {
    bool completed = true;
    PG_LinkInfoEdits(file, keys, values, edits, completed);
  }
  if (edits.empty()) return;
  // 8a./9. All edits in one read and one write. A file that cannot be read
  // or written has been reported by the file layer and gets no follow-up.
  std::string reason;
  if (!PG_ApplyShowEditsToFile(file, edits, reason) || !changed) return;
  ShowFlags opts = flags;
  if (BlockTrue(keys, values, kLclKeyLocalised)) {
    // 8b. A localised page: the components it now shows are requested.
    std::vector<std::string> k = keys, v = values;
    std::string seen, marks;
    const std::string url = page_INOUT >= 1 && page_INOUT <= UAU_Count()
                                ? CHUNK_Get(2, UAU_GetKey(page_INOUT))
                                : std::string();
    WU_ReqComponents(seen, file, k, v, opts, marks, url, page_INOUT, 0, cache_folder);
    return;
  }
  // 8c. A page not yet localised is localised now.
  const std::string summary = AnalysePageFile(file, keys, values, opts, page_INOUT, cache_folder);
  if (summary.empty()) return;
  const std::int32_t page = UAU_FindFile(file);
  if (page < 0) return;
  WU_SetFlag(kWuLocalised, page, true);
  WU_SetFlag(kWuKnown, page, true);
  WU_SetFlag(kWuHasList, page, IsTrueTxt(CHUNK_Get(1, summary)) != kFalse);
  WU_SetFlag(kWuTruncated, page, IsTrueTxt(CHUNK_Get(2, summary)) != kFalse);
}

void PG_ReapplyShowFlags(const std::string& page_file, std::int32_t page, const std::string& cache_folder) {
  bool missing = false;
  const ShowFlags flags = REQ_ShowFlags(MainIni(), missing);
  for (const std::string& file : PageAndFrames(page_file, cache_folder)) {
    if (!IsPageFile(file)) continue;
    std::vector<std::string> keys, values;
    LCL_ReadInfoBlock(file, keys, values, kPgShowBlockLines, false);
    AnalysePageFile(file, keys, values, flags, page, cache_folder);
  }
}

bool LST_ShowLinkSource(const std::string& item, bool new_win, web::BrowserRef& browser_INOUT) {
  // 1.-2. The request file, the page it was grabbed from and its cache folder.
  std::string link_no;
  const std::string req_file = LST_ItemReqFile(item, link_no);
  if (req_file.empty()) return false;
  const std::string page_file = INI_GetV("Main", "Pafn", req_file, INI_MissingMode::kEmpty);
  if (page_file.empty()) return false;
  std::string cache_folder = INI_GetV("Main", "UseCacheDir", req_file, INI_MissingMode::kEmpty);
  if (cache_folder.empty()) cache_folder = std::string(kLstPagesToken);
  // 3.-4. Prepared with the main settings' options.
  bool missing = false;
  const ShowFlags flags = REQ_ShowFlags(MainIni(), missing);
  PG_PrepShowCopies(page_file, flags, -1, cache_folder, MainApply(), true);
  // 5. Shown without the address bar.
  return IE_OpenURL(H_PathToFileURL(page_file), new_win, false, browser_INOUT);
}

}  // namespace velto
