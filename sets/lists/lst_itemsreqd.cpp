/*
 * Shows in a grid the pages that the selected items wait for or failed on, and acts on the chosen
 * rows. BuildRows reads each item's text, which starts with the page and link indexes and later
 * holds entries "-<page>" for requested and "::ERR::<page>" for failed pages, and fills ReqdRows.
 * LST_ItemsReqdDlg uses the grid's row number to get back to the list item and page. Refresh
 * rewrites item texts in the list, then hands the collected indexes on for rechecking or moving.
 */
#include "sets/lists/lst_itemsreqd.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "common/core/llist.h"
#include "common/core/page_check.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "common/text/url.h"
#include "dialogs/ctl_table.h"
#include "dialogs/mb_dialog.h"
#include "dialogs/mb_instances.h"
#include "dialogs/mb_wrappers.h"
#include "dialogs/mbo.h"
#include "pages/lst_colour.h"
#include "pages/lst_items.h"
#include "pages/req_add.h"
#include "pages/req_summary.h"
#include "pages/uau_extra.h"
#include "pages/uau_table.h"
#include "runtime/clock.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"
#include "sets/window/blockssetfrm.h"
#include "sets/lists/lst_recheck.h"
#include "sets/window/set_caption.h"
#include "sets/store/set_delete.h"
#include "sets/state/set_state.h"
#include "web/html_entities.h"

namespace velto {

namespace {

constexpr std::string_view kReqdHeaders = "Item File Name\tStatus\tReqd. by [Site - Link Text]\tReqd. by [Link URL]\tItem URL";
constexpr std::string_view kReqdGridSpec =
    "12000|6000|||||True|||1|0|{2400|3700|3700|5800|5800}|{0|0|0|0|0}|3|True|True|||2|675";

// The grid's rows beside their list and page indexes (element 0: the header).
struct ReqdRows {
  MbStrArr defs, vals;
  ARR_Tbl lists;
  std::int32_t grid = 0;
  // Both vectors start with a header element, so grid row r is element r and a size of 1 means no
  // rows.
  std::vector<std::int32_t> list_index{0};
  std::vector<std::int32_t> page_index{0};
};

// Takes what follows the last slash, in capitals: "x/pic.jpg" gives "PIC.JPG". A URL ending in a
// slash gives an empty name; one without a slash is kept whole.
std::string FileNameOfUrl(const std::string& url) {
  const std::size_t slash = url.rfind('/');
  return runtime::UCase(slash == std::string::npos ? url : url.substr(slash + 1));
}

std::string PageUrl(std::int32_t page) { return CHUNK_Get(2, UAU_GetKey(page)); }

std::int32_t Notes(std::int32_t page) {
  const double extra = UAU_GetFldNum(kUauFldExtraInfo, page);
  return extra > 0 ? LST_ItemIndex(UAU_GetFld(kUauFldExtraInfo, page)) : 0;
}

// Keeps the grid rows and the two index vectors in step; a row put into the table by another way
// would shift the mapping. Tabs divide the columns, so no field may hold one.
void AddRow(ReqdRows& rows, std::int32_t list_index, std::int32_t page, const std::string& first,
            const std::string& status, const std::string& by_site, const std::string& link_url) {
  std::string row = first + "\t" + status + "\t" + by_site + "\t" + link_url + "\t" + PageUrl(page);
  if (SET_Hooks().DebugMode && SET_Hooks().DebugMode()) row += "\t" + std::to_string(page);
  MB_PutCtlListRow(row, -1, rows.lists);
  rows.list_index.push_back(list_index);
  rows.page_index.push_back(page);
}

// 2. The rows of every selected item, in the selection's order.
void BuildRows(const L_ListS& colour_list, const std::string& sel, const L_ListS& link_arr,
               const L_ListS& link_src_arr, ReqdRows& rows) {
  rows = ReqdRows();
  MB_ResetTable(rows.defs, rows.vals, rows.lists);
  rows.grid = MB_AddCtl("Grid", MB_CtlSpec(kReqdGridSpec), kReqdHeaders, rows.defs, rows.vals, rows.lists, true);
  // Row 0 of the grid's column holds its state record, the same cell that LST_ItemsReqdDlg parses
  // after the dialog closes.
  ARR_Put2D(rows.lists, static_cast<std::int16_t>(rows.grid), 0, runtime::Variant(std::string("1|0")));
  const std::int32_t n = CHUNK_Count(sel);
  for (std::int32_t c = 1; c <= n; ++c) {
    const std::int32_t index = LST_ItemIndex(CHUNK_Get(c, sel));
    const std::string& item = colour_list(index);
    const std::int32_t page = LST_ItemIndex(CHUNK_Get(1, item));
    std::string link_text, link_url, req_file, from_url, site;
    LST_ItemLinkInfo(LST_ItemIndex(CHUNK_Get(2, item)), link_arr, link_src_arr, link_text, link_url, req_file);
    REQ_PageAndSite(req_file, from_url, site);
    LST_CleanLinkTexts(link_text, link_url);
    const std::string by_site = site + " - " + link_text;
    // The main page gets a row only when it has notes, so an item with neither notes nor entries
    // adds nothing to the grid.
    if (const std::int32_t notes = Notes(page); notes > 0) {
      AddRow(rows, index, page, runtime::UCase("** Main Page." + gCR() + FileNameOfUrl(PageUrl(page))),
             UAU_ErrText(notes), by_site, link_url);
    }
    L_ListL pending, failed;
    LST_ItemEntryPages(item, pending, "-");
    for (std::int32_t k = 1; k <= L_UbndL(pending, 0); ++k) {
      const std::int32_t comp = pending(k);
      const std::int32_t notes = Notes(comp);
      const std::string status =
          notes > 0 ? "* Requested now. Previous Errors for URL:" + gCR() + UAU_ErrText(notes) : "* Requested";
      AddRow(rows, index, comp, FileNameOfUrl(PageUrl(comp)), status, by_site, link_url);
    }
    LST_ItemEntryPages(item, failed, "::ERR::");
    for (std::int32_t k = 1; k <= L_UbndL(failed, 0); ++k) {
      const std::int32_t comp = failed(k);
      AddRow(rows, index, comp, FileNameOfUrl(PageUrl(comp)), UAU_ErrText(Notes(comp)), by_site, link_url);
    }
  }
}

void AddOnce(std::string& sel, std::int32_t index) {
  const std::string text = std::to_string(index);
  const std::int32_t n = sel.empty() ? 0 : CHUNK_Count(sel);
  for (std::int32_t c = 1; c <= n; ++c) {
    // Compares whole chunks, so index 1 is not taken as present in "12|31".
    if (CHUNK_Get(c, sel) == text) return;
  }
  sel += (sel.empty() ? "" : "|") + text;
}

// 6. Refresh over the selected rows, last to first.
void Refresh(BlocksSetfrm& win, L_ListS& colour_list, std::int16_t colour, const ReqdRows& rows,
             std::int32_t first_row, std::int32_t last_row) {
  std::string recheck, moves;
  for (std::int32_t r = last_row; r >= first_row && r >= 1; --r) {
    if (r >= static_cast<std::int32_t>(rows.list_index.size())) continue;
    const std::int32_t index = rows.list_index[static_cast<std::size_t>(r)];
    const std::int32_t page = rows.page_index[static_cast<std::size_t>(r)];
    // Read afresh for each row: when several rows belong to one item, each starts from the text
    // that the row before it stored.
    std::string item = colour_list(index);
    // A row for the item's own main page puts the whole item up for recheck, so no component check
    // is made here.
    if (LST_ItemIndex(CHUNK_Get(1, item)) == page) {
      AddOnce(recheck, index);
      continue;
    }
    bool missing = false;
    ShowFlags opts = REQ_ShowFlags(PAFN_State().gPAFN_MainIni, missing);
    std::string seen, comp_text;
    PageCheckResult result;
    result.page = page;
    PG_CheckPage(seen,
                 {PageUrl(page), UAU_GetFld(kUauFldKinds, page), opts, runtime::Now(), -1, LST_ItemCacheDir(item),
                  "", false},
                 comp_text, result);
    const std::int32_t checked = result.page;
    const VbBool is_local = result.is_local;
    // An answer for another page must not remove this component's entries. Raising here comes
    // before colour_list is written, so the item keeps its text.
    if (checked != page) {
      runtime::Raise(kErrRefreshOtherPage, "The page check answered for page " + std::to_string(checked) +
                                               " instead of component " + std::to_string(page));
    }
    // The component's old entries go, the last entry of the item included.
    const std::string p = std::to_string(page);
    // The added bar lets the last entry match too, and bars on both sides keep 12 from matching
    // 123. For page 12, an item ending in "|-7|::ERR::12" first gains a bar, then ends in "|-7|",
    // and pop_back leaves "|-7".
    item = TXT_Replace(item + "|", "|::ERR::" + p + "|", "|", kTrue);
    item = TXT_Replace(item, "|-" + p + "|", "|", kTrue);
    item.pop_back();
    const std::int16_t new_colour = LST_ChooseColour(is_local != kFalse, true, comp_text, item);
    colour_list(index) = item;
    if (new_colour == kClrAmber || new_colour == kClrBlue) AddOnce(moves, index);
  }
  if (!recheck.empty() || !moves.empty()) {
    L_ListI changed;
    LST_RecheckItems(win, recheck, colour, changed, moves, kClrAmber);
    LST_SetCntArr(win, changed);
  }
}

}  // namespace

void LST_ItemEntryPages(const std::string& item, L_ListL& pages_OUT, const std::string& prefix) {
  pages_OUT = L_ListL(0, 0);
  pages_OUT(0) = 0;
  // Steps past the head chunks by counting bars, so an index there is not taken for an entry. An
  // item with too few bars returns just the placeholder in element 0.
  std::size_t cut = 0;
  for (int k = 0; k < kLstHeadChunks && cut != std::string::npos; ++k) {
    cut = item.find('|', cut);
    if (cut != std::string::npos) ++cut;
  }
  if (cut == std::string::npos) return;
  VbArray<std::string> chunks;
  CHUNK_SplitPlain(std::string_view(item).substr(cut), "|", chunks, 1, "");
  for (std::int32_t k = chunks.LBound(); k <= chunks.UBound(); ++k) {
    const std::string& chunk = chunks(k);
    if (prefix.empty() || chunk.rfind(prefix, 0) != 0) continue;
    // The prefix is cut off first, so the minus of "-12" is a mark and not a sign: the page is 12.
    const double value = TXT_Val(std::string_view(chunk).substr(prefix.size()));
    // The negated form refuses a NaN as well; the cast below is defined only for values that fit
    // the integer type.
    if (!(value >= 0 && value <= INT32_MAX)) continue;
    const auto page = static_cast<std::int32_t>(value);
    // Set anew for each chunk, past the placeholder. A page listed twice is kept once, at its
    // first place.
    std::int32_t start = 1;
    if (L_FindL(pages_OUT, page, start) < 0) L_PutL(pages_OUT, -1, page);
  }
}

void REQ_PageAndSite(const std::string& req_file, std::string& page_url_OUT, std::string& site_OUT) {
  page_url_OUT = INI_GetV("Main", "locationurl", req_file, INI_MissingMode::kEmpty);
  site_OUT = URL_SiteName(page_url_OUT);
}

void LST_CleanLinkTexts(std::string& link_text_INOUT, std::string& link_url_INOUT) {
  // Decoding comes first so that a tab it produces is removed as well; a tab left in the text
  // would split a grid row into extra columns.
  link_text_INOUT = TXT_Replace(HTML_DecodeEntities(link_text_INOUT, false), "\t", "", kTrue);
  link_url_INOUT = TXT_Replace(link_url_INOUT, "\t", "", kTrue);
}

// False means Cancel or -2; true covers OK, Show Link Source, Refresh and the case of no rows. The
// error-detail button instead shows the dialog again, with the rows built anew.
bool LST_ItemsReqdDlg(BlocksSetfrm& win, L_ListS& colour_list, const std::string& sel, const L_ListS& link_arr,
                      const L_ListS& link_src_arr, std::int16_t colour) {
  // 1. The buttons.
  const std::string colour_name = LST_ColourName(colour, false);
  std::string buttons;
  VbBool reset = kTrue;
  const std::int16_t ok = MB_AddButt("&OK (Back To " + colour_name + " List)", buttons, reset);
  const std::int16_t cancel = MB_AddButt("&Cancel", buttons, reset);
  const std::int16_t source = MB_AddButt("Show Link &Source", buttons, reset);
  const std::int16_t refresh = MB_AddButt("&Refresh Item (Send Page To Blue/Amber)", buttons, reset);
  const bool debug = SET_Hooks().DebugMode && SET_Hooks().DebugMode();
  // Without debug mode the button is not added, and -100 fills its id, distinct from the -2 that
  // is tested below.
  const std::int16_t last_err = debug ? MB_AddButt("S&how Last Err Detail", buttons, reset) : -100;
  // Bars plus one gives the count: "4|9|2" has two bars, so three links.
  const std::string msg = "Items Required for " + std::to_string(TXT_CountOf(sel, "|", kTrue) + 1) +
                          " link(s) selected from " + colour_name + " list are:";
  for (;;) {
    // 2.-3. The rows; none: nothing to show.
    ReqdRows rows;
    BuildRows(colour_list, sel, link_arr, link_src_arr, rows);
    if (rows.list_index.size() == 1) {
      MB_MsgOK(std::string(kReqdNoRows));
      return true;
    }
    // 4. The dialog.
    std::string details;
    std::shared_ptr<Msgbxform> dialog;
    const std::int16_t r = MB_Dialog(msg, runtime::Variant(buttons), runtime::Variant(MBO_Esc(cancel) + MBO_DfltButton(ok)),
                                     "- [Items reqd for links.]", rows.defs, rows.vals, rows.lists, details, dialog);
    // The record holds the grid's state after the dialog: its first number is the row acted on,
    // its third and fifth are the ends of the row range for Refresh.
    std::string record = ARR_Get2DStr(rows.lists, rows.grid, 0);
    std::int32_t nums[8] = {};
    std::string rest;
    std::int32_t plus_one = 0;
    VbBool add_one = kFalse;
    MB_ParseCtlState(record, nums, rest, plus_one, add_one);
    const std::int32_t row = nums[0];
    // 5. The button's action.
    if (r == ok) return true;
    if (r == cancel || r == -2) return false;
    if (r == source) {
      // Row 0 is the header and has no item behind it, so the button then opens nothing.
      if (row >= 1 && row < static_cast<std::int32_t>(rows.list_index.size())) {
        const std::string& item = colour_list(rows.list_index[static_cast<std::size_t>(row)]);
        std::string link_text, link_url, req_file;
        LST_ItemLinkInfo(LST_ItemIndex(CHUNK_Get(2, item)), link_arr, link_src_arr, link_text, link_url, req_file);
        SET_Ops().IE_OpenURL(H_PathToFileURL(INI_GetV("Main", "Pafn", req_file, INI_MissingMode::kEmpty)));
      }
      return true;
    }
    if (r == last_err) {
      if (row >= 1 && row < static_cast<std::int32_t>(rows.page_index.size())) {
        SET_Ops().UAU_ShowLastErr(rows.page_index[static_cast<std::size_t>(row)]);
      }
      continue;
    }
    if (r == refresh) {
      // The two ends are put in order first, so 7 and 3 refresh rows 3 to 7.
      Refresh(win, colour_list, colour, rows, std::min(nums[2], nums[4]), std::max(nums[2], nums[4]));
      // Returns instead of looping, so the indexes in sel are not read again after
      // LST_RecheckItems has worked on the lists.
      return true;
    }
  }
}

}  // namespace velto
