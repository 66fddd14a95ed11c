#include "sets/saving/sav_item.h"

#include <cstdint>

#include "common/core/err.h"
#include "common/core/page_check.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "pages/req_add.h"
#include "pages/req_files.h"
#include "pages/set_win.h"
#include "pages/sets_settings.h"
#include "pages/uau_table.h"
#include "sets/grab/grab_links.h"
#include "sets/saving/sav_options.h"
#include "sets/saving/sav_page.h"

namespace velto {

namespace {

// The extension of a target whose URL gives none of 1 to 4 characters.
constexpr std::string_view kItemExt = "qimg";
constexpr std::string_view kItemSavedText = "Item saved & added to set: ";

// The cached copy of the page the item was saved from, checked (and queued
// when missing) like any listed page; "" when the check finds no page.
std::string SourcePageFile(const std::string& doc_url) {
  if (doc_url.empty()) return {};
  bool missing = false;
  ShowFlags opts = REQ_ShowFlags(PAFN_State().gPAFN_MainIni, missing);
  std::string seen, comp;
  PageCheckResult checked;
  checked.page = -1;
  PG_CheckPage(seen, {doc_url, "HTML", opts, 0, -1, "gPAFN_DirPages", "", false}, comp, checked);
  return checked.page <= 0 ? std::string() : UAU_GetFld(1, checked.page);
}

}  // namespace

void SAV_SaveItem(const std::string& item_url, const std::string& title, const std::string& doc_url,
                  const std::string& link_text, bool as_flag, const std::string& kind) {
  ErrTrap t("SAV_SaveItem");
  t([&] {
    // 1. The next request number of the current set.
    std::string set_sec;
    std::int32_t req_no = 0;
    REQ_NextNo(set_sec, req_no);
    // 2. The options dialog and the request file: the item URL is both the
    // page and its one link, stored at the target path the dialog gives.
    const MakeSaveReqRequest save_req{.title = title,
                                      .page_url = item_url,
                                      .url = item_url,
                                      .req_no = req_no,
                                      .as_flag = as_flag,
                                      .dlg_id = std::string(kSavDlgItem),
                                      .dflt_ext = std::string(kItemExt),
                                      .link_text = link_text,
                                      .req_kind = kind};
    MakeSaveReqResult made;
    if (!SAV_MakeSaveReq(save_req, made) || made.req_file.empty()) {
      // A request file that could not be written is told, with its reason;
      // a cancelled dialog says nothing more.
      if (!made.failure.empty()) SAV_TellNotSaved("Item", made.failure);
      return;
    }
    SetWin* win = made.set_win;
    const std::string& req_file = made.req_file;
    set_sec = made.set_sec;
    // 3. Images, plug-ins and scripts on, whatever the format chosen.
    for (const char* key : {"EM", "EN", "EP"}) INI_PutV("Main", key, "True", req_file);
    // 4., 5. The item's source page is the page it was saved from.
    INI_PutV("Main", "Pafn", SourcePageFile(doc_url), req_file);
    // 6. Told in the browser's status line.
    bool generated = false;
    GRAB_PostStatus(std::string(kItemSavedText) + SET_DisplayName(set_sec, generated) + ". " +
                    std::string(kSavBlueText));
    // 7., 8. Blue in the receiving set's lists until it is fetched.
    SAV_ListSavedReq(win, req_file);
  });
}

}  // namespace velto
