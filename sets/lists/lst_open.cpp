#include "sets/lists/lst_open.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "common/core/err.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/text/url.h"
#include "common/ui/mse.h"
#include "common/core/host_hooks.h"
#include "pages/lst_items.h"
#include "pages/req_add.h"
#include "common/files/shell.h"
#include "platform/process.h"
#include "runtime/convert.h"
#include "runtime/vb_error.h"
#include "sets/window/blockssetfrm.h"
#include "sets/state/set_host.h"
#include "sets/store/set_delete.h"
#include "sets/window/set_page_index.h"

namespace velto {

namespace {

const std::string& MainIni() { return PAFN_State().gPAFN_MainIni; }

// The positions of the selection in its order, each once; every one must
// name an item of a list whose upper bound is `ubound`.
std::vector<std::int32_t> Positions(const std::string& selection, std::int32_t ubound) {
  std::vector<std::int32_t> out;
  const std::int32_t n = CHUNK_Count(selection);
  for (std::int32_t c = 1; c <= n; ++c) {
    const std::string text = CHUNK_Get(c, selection);
    if (text.empty()) continue;
    const double v = CHUNK_GetN(c, selection);
    if (!std::isfinite(v) || v != std::floor(v) || v < 1 || v > ubound) runtime::Raise(runtime::kErrSubscript);
    const auto k = static_cast<std::int32_t>(v);
    if (std::find(out.begin(), out.end(), k) == out.end()) out.push_back(k);
  }
  return out;
}

// 1. The program's path; empty when the user gave up looking for it.
std::string FindProgram(const std::string& program) {
  for (;;) {
    const std::string path = INI_GetV("Main", program, MainIni(), INI_MissingMode::kEmpty);
    if (platform::FindProgram(path)) return path;
    if (MB_Msg("Program EXE not found. Enter location of exe for " + program + " now?", "&Yes|&No", "", "") != 1) {
      return {};
    }
    SET_Host().ListShowDlg();
  }
}

}  // namespace

void LST_OpenSelected(BlocksSetfrm& win, const std::string& program, const std::string& selection,
                      std::int16_t colour) {
  ErrTrap t("LST_OpenSelected", &win);
  t([&] {
    L_ListS* list = win.ColourList(colour);
    if (list == nullptr) runtime::Raise(runtime::kErrSubscript);
    const std::vector<std::int32_t> chosen = Positions(selection, L_UbndS(*list, 0));
    if (chosen.empty()) return;
    // 1. The program.
    const std::string exe = FindProgram(program);
    if (exe.empty()) return;
    // 2. The options; moves only from the Green list.
    const bool all_in_one = INI_GetBoolOr("Main", program + "CDS", MainIni(), false);
    const bool move = colour == kColGreen && INI_GetBoolOr("Main", "OpSelMv", MainIni(), false);
    const bool link_info = INI_GetBoolOr("Main", "OpSelOffl", MainIni(), false);
    const bool apply = INI_GetBoolOr("Main", "OpSelImg", MainIni(), false);
    ShowFlags flags;
    if (apply) {
      bool missing = false;
      flags = REQ_ShowFlags(MainIni(), missing);
    }
    // The items as chosen, read before anything moves.
    std::vector<std::string> items;
    for (std::int32_t k : chosen) items.push_back((*list)(k));
    // 3. From the selection's last entry to its first: the page list is
    //    built front first, so it ends in the selection's order.
    std::vector<std::string> pages(items.size());
    for (std::size_t i = items.size(); i-- > 0;) {
      std::string other;
      const std::string file = LST_ItemShowFile(items[i], other);
      pages[i] = H_PathToFileURL(file);
      // 3.2. Display copies of the file and its frames when either switch asks.
      if (apply || link_info) {
        SET_Ops().PG_PrepShowCopies(file, LST_ItemPageNo(items[i]), LST_ItemCacheDir(items[i]), flags.EN != kFalse,
                                    flags.EP != kFalse, flags.EM != kFalse, apply, link_info);
      }
      // 3.4. One start per page, maximised with focus.
      if (!all_in_one) SHL_Launcher().Start(exe, {pages[i]}, platform::SW_SHOWMAXIMIZED);
      // 3.5. Other events are taken between two starts.
      MSE_DoEvents();
    }
    // 5. One start with every page.
    if (all_in_one) SHL_Launcher().Start(exe, pages, platform::SW_SHOWMAXIMIZED);
    if (!move) return;
    // 3.3. Viewed, and Green to Purple from the highest position down, so
    //      the lower positions still name the items chosen.
    std::vector<std::int32_t> down = chosen;
    std::sort(down.rbegin(), down.rend());
    for (std::int32_t k : down) {
      // An item the events let go meanwhile is left alone.
      const std::string item = k <= L_UbndS(*list, 0) ? (*list)(k) : std::string();
      const auto at = static_cast<std::size_t>(std::find(chosen.begin(), chosen.end(), k) - chosen.begin());
      if (item != items[at]) continue;
      std::string link_no;
      const std::string req_file = LST_ItemReqFile(item, link_no);
      if (!req_file.empty()) INI_PutV(runtime::CStr(LST_ItemLinkSecNo(3, item, ";")), "Viewed", true, req_file);
      win.pMoveListItem(k, kColGreen, kColPurple);
    }
    // 4. The Green and Purple counters show the moves.
    SET_Ops().pSetCnt(win, kColGreen, kColPurple, -1, -1, -1);
  });
}


}  // namespace velto
