/*
 * Switches the link labels of a cached page to match the display setting, and collects the files
 * of a page's frames. Both jobs work from a page's information block, read into parallel key and
 * value lists. PG_ToggleLinkInfo reads the block, checks the page kind, lets PG_LinkInfoEdits
 * decide and applies the collected edits to the file. PG_LinkInfoEdits does not check the page
 * kind itself, so its callers must do that first.
 */
#include "pages/pg_linkinfo.h"

#include <unordered_set>

#include "channel/lcl_block.h"
#include "channel/lcl_linkinfo.h"
#include "channel/lcl_names.h"
#include "channel/lcl_want.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "pages/pg_check.h"
#include "runtime/text.h"

namespace velto {

namespace {

// The tick interval and folder the label writer is given.
constexpr std::int32_t kLinkInfoTicks = 20;
constexpr std::string_view kPagesToken = "gPAFN_DirPages";

// With no hook set, labels count as switched off.
bool ShowLinkInfo() {
  const auto& f = PG_State().ShowLinkInfo;
  return f ? f() : false;
}

bool BlockTrue(const std::vector<std::string>& keys, const std::vector<std::string>& values,
               std::string_view key) {
  return IsTrueTxt(LCL_InfoGet(keys, values, key)) != kFalse;
}

}  // namespace

bool PG_IsLocalisedPage(const std::vector<std::string>& keys, const std::vector<std::string>& values) {
  return BlockTrue(keys, values, kLclKeyLocalised) && !BlockTrue(keys, values, kLclKeyContainer);
}

void PG_ToggleLinkInfo(const std::string& page_file, bool& completed_INOUT) {
  std::vector<std::string> keys, values;
  if (!LCL_ReadInfoBlock(page_file, keys, values, kPgShowBlockLines, false)) return;
  if (!PG_IsLocalisedPage(keys, values)) return;
  PgShowEdits edits;
  if (!PG_LinkInfoEdits(page_file, keys, values, edits, completed_INOUT)) return;
  std::string reason;
  // A file that cannot be read or written stays as it is; the file layer
  // has reported it.
  PG_ApplyShowEditsToFile(page_file, edits, reason);
}

bool PG_LinkInfoEdits(const std::string& page_file, const std::vector<std::string>& keys,
                      const std::vector<std::string>& values, PgShowEdits& edits_INOUT,
                      bool& completed_INOUT) {
  const bool show = ShowLinkInfo();
  // 1. Labels asked for on a page that has none: written now.
  if (show && LCL_InfoGet(keys, values, std::string(kLclKeyLinkPrefix) + std::string(kLclKeyMaxReqNo)).empty()) {
    LCL_RewriteLinkInfo(page_file, LCL_InfoGet(keys, values, kLclKeyHref), show, true, kLinkInfoTicks,
                        std::string(kPagesToken), completed_INOUT);
    // The engine was given the file itself, so the caller has no edits left to apply.
    return false;
  }
  // 2. The labels switched when their form differs.
  if (BlockTrue(keys, values, "EFK") == show) return false;
  // Later calls compare only EFK with the setting, so the marker switch and the block value must
  // be added together.
  edits_INOUT.Switches.push_back({kLclLinkInfoMarkers, show});
  edits_INOUT.BlockValues.emplace_back("EFK", show ? "True" : "False");
  return true;
}

void PG_FramePageFiles(const std::vector<std::string>& kinds, std::vector<std::string>& files_INOUT,
                       const std::string& cache_folder) {
  std::unordered_set<std::string> seen;
  for (const std::string& f : files_INOUT) seen.insert(runtime::LCase(f));
  // The list grows while it is walked: frames of frames are visited too.
  for (std::size_t i = 0; i < files_INOUT.size(); ++i) {
    // A copy, because push_back below may reallocate the list while the name is still needed for
    // the log.
    const std::string file = files_INOUT[i];
    std::vector<std::string> keys, values;
    if (!LCL_ReadInfoBlock(file, keys, values, 0, false)) continue;
    for (const std::string& kind : kinds) {
      // Entries are numbered from 1: a count of 2 for FRAME.SRC reads FRAME.SRC1 and FRAME.SRC2. A
      // count of zero or less reads none, and gaps are skipped.
      const auto count = static_cast<std::int32_t>(
          TXT_Val(LCL_InfoGet(keys, values, kind + std::string(kLclKeyMaxReqNo))));
      for (std::int32_t k = 1; k <= count; ++k) {
        const std::string value = LCL_InfoGet(keys, values, kind + std::to_string(k));
        if (value.empty()) continue;
        const std::string local = runtime::Replace(CHUNK_Get(1, value), "/", "\\");
        if (local.empty()) continue;
        if (!PG_InsideCacheFolders(local) && !LCL_InsideCache(local, cache_folder)) {
          WU_LogIgnoredPath("PG_FramePageFiles", kind + std::to_string(k) + " of " + file, local);
          continue;
        }
        // Only a first sighting is appended, which also ends the walk when frames name each other:
        // if A lists B and B lists A, the second A is dropped.
        if (seen.insert(runtime::LCase(local)).second) files_INOUT.push_back(local);
      }
    }
  }
}

}  // namespace velto
