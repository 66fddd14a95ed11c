#include "pages/lst_disprecs.h"

#include <unordered_map>

#include "channel/fetcherr.h"
#include "common/core/err.h"
#include "common/ini/ini.h"
#include "common/system/timeout.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "common/ui/mse.h"
#include "pages/lst_items.h"
#include "pages/req_summary.h"
#include "pages/set_win.h"
#include "pages/uau_extra.h"
#include "pages/uau_table.h"

namespace velto {

namespace {

// A list reads slowly enough to tell the user once it has taken this long.
constexpr float kDispRecsQuietSeconds = 0.2f;

std::string SlowReadText(std::int16_t colour, std::int32_t count) {
  return "Now Reading " + std::string(kColourNames[colour]) + " list. This list has " +
         std::to_string(count) + " items." + gCRCR() + "Please Wait.";
}

// The [Main] values of one request file, read once per reading: a request
// file holds many links, and its items share these values.
struct ReqMain {
  std::string FromURL, FromSite, FromTitle, FromFile;
};
struct ReqMainCache {
  std::unordered_map<std::string, ReqMain> from;
  std::unordered_map<std::string, std::string> comment;
};

ReqMain& MainOf(const std::string& req_file, const DispRecWants& wants, ReqMainCache& cache) {
  auto [it, added] = cache.from.try_emplace(req_file);
  ReqMain& m = it->second;
  if (!added) return m;
  if (wants.from_url_and_site) {
    m.FromURL = INI_GetV("Main", "locationurl", req_file, INI_MissingMode::kCurrent);
    m.FromSite = URL_SiteName(m.FromURL);
  }
  if (wants.from_title) m.FromTitle = INI_GetV("Main", "locationname", req_file, INI_MissingMode::kCurrent);
  if (wants.from_file) m.FromFile = INI_GetV("Main", "Pafn", req_file, INI_MissingMode::kMarker);
  return m;
}

// The item's comment (LST_ItemComments): its link's own, else the request's.
std::string CommentOf(const std::string& item, ReqMainCache& cache) {
  std::string link_no;
  const std::string req_file = LST_ItemReqFile(item, link_no);
  std::string comment;
  if (!link_no.empty()) comment = INI_GetV(link_no, "Save_Comments", req_file, INI_MissingMode::kEmpty);
  if (!comment.empty()) return comment;
  auto [it, added] = cache.comment.try_emplace(req_file);
  if (added) it->second = INI_GetV("Main", "Save_Comments", req_file, INI_MissingMode::kEmpty);
  return it->second;
}

void ReadOne(std::int16_t colour, const std::string& item, const L_ListS& link_arr,
             const L_ListS& link_src_arr, const DispRecWants& wants, ListDispRec& rec,
             bool& marked_OUT, ReqMainCache& cache) {
  // 3. The link's address, text and request file from the link lists.
  LST_ItemLinkInfo(LST_ItemIndex(CHUNK_Get(2, item)), link_arr, link_src_arr, rec.LinkText, rec.URL,
                   rec.ReqFile);
  rec.Site = URL_SiteName(rec.URL);
  // 4. The grabbed-from page's address, site and title.
  ReqMain& m = MainOf(rec.ReqFile, wants, cache);
  rec.FromURL = m.FromURL;
  rec.FromSite = m.FromSite;
  rec.FromTitle = m.FromTitle;
  // 5. One note for a page with extra information.
  const std::int32_t page = LST_ItemIndex(CHUNK_Get(1, item));
  const double extra = UAU_GetFldNum(kUauFldExtraInfo, page);
  rec.Marks = extra > 0 ? 1 : 0;
  // 6. The Red list's error text: the fetch outcome without notes, else the notes.
  if (colour == kClrRed) {
    if (extra == -1) {
      const double code = TXT_Val(CHUNK_Get(4, item));
      rec.ErrText = code >= 0 && code <= kDCFetchErrMax ? DC_FetchErrText(static_cast<std::int32_t>(code)) : "";
    } else {
      rec.ErrText = UAU_ErrText(LST_ItemIndex(UAU_GetFld(kUauFldExtraInfo, page)));
    }
  }
  // 7. Pending components and error marks.
  if (colour == kClrAmber) rec.Marks += TXT_CountOf(item, "|-", kTrue);
  if (colour == kClrRed || colour == kClrAmber || colour == kClrGreen || colour == kClrPurple) {
    rec.Marks += TXT_CountOf(item, "::ERR::", kTrue);
    marked_OUT = true;
  }
  // 8. The comment.
  if (wants.comments) rec.Comments = CommentOf(item, cache);
  // 9. The file to show.
  std::string other;
  rec.LocalFile = LST_ItemShowFile(item, other);
  // 10. The grabbed-from page's file.
  rec.FromFile = m.FromFile;
}

}  // namespace

void LST_ReadDispRecs(std::int16_t colour, const L_ListS& items, const L_ListS& link_arr,
                      const L_ListS& link_src_arr, std::vector<ListDispRec>& recs_OUT,
                      bool& marked_OUT, const DispRecWants& wants) {
  ErrTrap t("LST_ReadDispRecs");
  // 1. A quiet period, then records 0 .. the list's upper bound.
  TO_Rec quiet;
  TO_Start(kDispRecsQuietSeconds, quiet);
  const std::int32_t count = L_UbndS(items, 0);
  recs_OUT.assign(static_cast<std::size_t>(count < 0 ? 0 : count) + 1, ListDispRec());
  bool told = false;
  ReqMainCache cache;
  t([&] {
    for (std::int32_t j = 1; j <= count; ++j) {
      // 2. The status text once the list has taken longer than the quiet period.
      if (!told && TO_IsUpOnce(quiet)) {
        told = true;
        MSE_InfoMsg(SlowReadText(colour, count), kTrue);
      }
      ReadOne(colour, items(j), link_arr, link_src_arr, wants, recs_OUT[static_cast<std::size_t>(j)],
              marked_OUT, cache);
    }
  });
  // 11. The status window goes once the list is read.
  if (told) MSE_HideInfoMsg();
}

}  // namespace velto
