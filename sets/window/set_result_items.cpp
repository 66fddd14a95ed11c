#include "sets/window/blockssetfrm.h"

#include <cmath>
#include <vector>

#include "common/core/err.h"
#include "common/core/llist.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "pages/req_add.h"
#include "runtime/convert.h"
#include "runtime/vb_error.h"
#include "sets/window/set_page_index.h"
#include "sets/state/set_state.h"

// The window's side of a fetch result (the store's intake, sets/store/
// set_intake.h, offers every result to every loaded window).
namespace velto {

namespace {

constexpr std::string_view kImgMinMark = "::IMin::";
// Outcomes of a result, the error of any other, and the outcome code of an
// image below its minimum size.
constexpr std::int32_t kSetResultComplete = -4;
constexpr std::int32_t kSetResultFailed = 1;
constexpr std::int32_t kErrSetBadResult = 8342;
constexpr std::int32_t kFetchErrImgBelowMin = 22;

std::int32_t ClampToLong(double v) {
  if (!std::isfinite(v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<std::int32_t>(v);
}

// The item's error mark of page U: removed on success, added once on
// failure. False (nothing changed) when the item is not one of page U.
bool ItemErrMark(std::string& item, std::int32_t user, bool failed, const std::string& err_mark) {
  if (LST_ItemPageNo(item) != user) return false;
  if (!failed) {
    if (item.find(err_mark) != std::string::npos) item = TXT_Replace(item, err_mark, "", kTrue);
  } else if (item.find(err_mark) == std::string::npos) {
    item += err_mark;
  }
  return true;
}

}  // namespace

void BlocksSetfrm::pRecdOrFailedUAU(std::int32_t ResultID, std::int32_t InxUAUPassed_IN,
                                    const std::string& AddToCDSXInxUAUReq_INOUT, std::int32_t Whyfailed_IN,
                                    bool Retry_IN, bool HaveUSedFileWithErr_IN,
                                    const L_ListL& LstInxUAUTopLevelUsersOfFile_IN) {
  // 0. A retry, or a result for no page of the lists, changes nothing.
  if (Retry_IN || InxUAUPassed_IN == -99) return;
  ErrTrap t("pRecdOrFailedUAU", this);
  const std::int32_t page = InxUAUPassed_IN;
  const std::string page_text = runtime::CStr(page);
  const std::string appended = "|" + AddToCDSXInxUAUReq_INOUT + "|";
  bool moved = false;

  // The moves leave holes (the lists close up when something else reads
  // them), so a run of results never shifts a list per item.
  // Phase 1: the page's own Blue items, the last first (found through the
  // window's index of Blue, not by reading the list).
  L_ListS& blue = *StoredList(kColBlue);
  std::vector<std::int32_t> at;
  t([&] { at = BlueIndex().Positions(page, blue, dHoles[kColBlue].at); });
  for (auto p = at.rbegin(); p != at.rend() && !t.Left(); ++p) {
    const std::int32_t i = *p;
    t([&] {
      std::string& item = blue(i);
      if (ResultID == kSetResultComplete || HaveUSedFileWithErr_IN) {
        // 1.1 The file was used although the fetch reported an error.
        if (HaveUSedFileWithErr_IN) {
          item += "|::ERR::" + page_text;
        } else if (item.find(kImgMinMark) != std::string::npos) {
          // 1.2 An image below its minimum size is rejected, and its link
          //     leaves the request file so no reload brings it back.
          const std::int32_t min = ClampToLong(TXT_Val(TXT_AfterLast(item, kImgMinMark)));
          if (UAU_ImgBelowMin(page, min)) {
            L_ListL unused;
            SET_Ops().LST_ItemPages(item, unused);
            CHUNK_Put(4, item, runtime::CStr(kFetchErrImgBelowMin));
            moved = true;
            MoveLeavingHole(i, kColBlue, kColRed);
            return;
          }
        }
        // 1.3 The component entries, then Amber while one is pending.
        item += appended;
        const bool pending = item.find("|-") != std::string::npos;
        moved = true;
        MoveLeavingHole(i, kColBlue, pending ? kColAmber : kColGreen);
      } else if (ResultID == kSetResultFailed) {
        // 2. Failed: the outcome code in field 4, to Red.
        CHUNK_Put(4, item, runtime::CStr(Whyfailed_IN));
        moved = true;
        MoveLeavingHole(i, kColBlue, kColRed);
      } else {
        // 3. Any other result is a fault of the caller.
        runtime::Raise(kErrSetBadResult);
      }
    });
  }

  // Phase 2: the items of the listed pages that hold this page.
  const std::string pending_entry = "|-" + page_text + "|";
  const std::string err_mark = "|::ERR::" + page_text + "|";
  const bool failed = ResultID == kSetResultFailed;
  const std::int32_t users = L_UbndL(LstInxUAUTopLevelUsersOfFile_IN, -1);
  for (std::int32_t j = 1; j <= users && !t.Left(); ++j) {
    const std::int32_t user = LstInxUAUTopLevelUsersOfFile_IN(j);
    // 4. Amber: the pending entry goes, the component's own entries come.
    L_ListS& amber = *StoredList(kColAmber);
    for (std::int32_t i = L_UbndS(amber, -1); i >= 1 && !t.Left(); --i) {
      if (IsHole(kColAmber, i)) continue;
      t([&] {
        std::string& item = amber(i);
        if (!ItemErrMark(item, user, failed, err_mark)) return;
        item = TXT_Replace(item, pending_entry, "|", kTrue) + appended;
        if (item.find("|-") != std::string::npos) return;
        moved = true;
        MoveLeavingHole(i, kColAmber, kColGreen);
      });
    }
    // 5., 6. Green and Purple keep their places; only the mark changes.
    for (std::int16_t c : {kColGreen, kColPurple}) {
      L_ListS& list = *StoredList(c);
      for (std::int32_t i = L_UbndS(list, -1); i >= 1 && !t.Left(); --i) {
        if (IsHole(c, i)) continue;
        t([&] { ItemErrMark(list(i), user, failed, err_mark); });
      }
    }
  }

  // 7. The counters of Red, Blue, Green and Amber, once.
  if (moved) {
    t([&] { SET_Ops().pSetCnt(*this, kColRed, kColBlue, kColGreen, kColAmber, -1); });
  }
}

}  // namespace velto
