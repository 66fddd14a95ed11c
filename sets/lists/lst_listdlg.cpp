/*
 * Runs the dialog of one colour list as a loop of passes. A reading pass takes the list into
 * records and builds the grid from them; a display pass makes the buttons, shows the dialog, reads
 * the chosen rows back and carries out the pressed button. That action picks the next step: read
 * again, show the same grid again, or end. Row numbers are item numbers throughout, so whatever
 * changes the list must lead to a new reading pass. The menu handlers at the end open the dialog
 * for their colour.
 */
#include "sets/lists/lst_listdlg.h"

#include <algorithm>
#include <array>
#include <memory>

#include "common/core/err.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "common/ui/doac.h"
#include "common/ui/mse.h"
#include "dialogs/ctl_table.h"
#include "dialogs/mb_dialog.h"
#include "dialogs/mb_instances.h"
#include "dialogs/mbo.h"
#include "pages/lst_colour.h"
#include "pages/lst_items.h"
#include "pages/pg_show.h"
#include "pages/sets_settings.h"
#include "platform/forms/screen.h"
#include "sets/window/blockssetfrm.h"
#include "sets/lists/lst_editlink.h"
#include "sets/lists/lst_itemsreqd.h"
#include "sets/lists/lst_recheck.h"
#include "sets/lists/lst_show.h"
#include "sets/window/set_caption.h"
#include "sets/store/set_delete.h"
#include "sets/store/set_dupes.h"
#include "sets/saved/set_saved_dlg.h"
#include "sets/window/set_menu_handlers.h"

namespace velto {

namespace {

constexpr const char* kNewWinKey = "newIEwin";
constexpr const char* kShowOptsKey = "Intnl - shwopts";

struct Column {
  const char* heading;
  std::int32_t width;
};

std::string NoTabs(const std::string& text) { return TXT_Replace(text, "\t", "", kTrue); }

// Decides both the last cell of a row and the Refresh button. These colours must match the ones
// that get a count heading in LST_ListDlgGrid, or rows and headings would differ in their number
// of cells. Blue has neither.
bool HasCountColumn(std::int16_t colour) {
  return colour == kClrAmber || colour == kClrRed || colour == kClrGreen || colour == kClrPurple;
}

std::string MainIni() { return PAFN_State().gPAFN_MainIni; }

// Closes every dialog window but the status window.
void CloseDialogs() {
  // The tag passed on names the one window to keep. With no status window loaded it is empty and
  // no window is spared.
  const auto& status = MSE_State().InfoMsgWin;
  MB_UnloadDialogs(status && status->IsLoaded() ? status->Tag() : std::string());
}

// HoldResults for the dialog's lifetime, however it ends.
struct HoldGuard {
  HoldGuard() { SETW_State().HoldResults = true; }
  ~HoldGuard() { SETW_State().HoldResults = false; }
  // A copy would clear HoldResults in its own destructor while the first guard still needs it.
  HoldGuard(const HoldGuard&) = delete;
  HoldGuard& operator=(const HoldGuard&) = delete;
};

// The buttons of one display pass; -100 for a button not shown.
struct Buttons {
  std::string list;
  // -100 can match no pressed button: LST_ListDlg takes every result of zero or below as the end
  // before it compares these numbers.
  std::int16_t ok = -100, show_page = -100, link_source = -100, open_sel = -100, options = -100, refresh = -100,
               online = -100, online_source = -100, del = -100, items_reqd = -100, dupes = -100, edit = -100,
               show_file = -100, save_sel = -100;
};

// Numbers follow the order of the calls and shift with the colour, the options switch and the
// records. They hold for one display only, so LST_ListDlg makes them anew before each MB_Dialog.
Buttons MakeButtons(std::int16_t colour, const std::vector<ListDispRec>& recs) {
  Buttons b;
  VbBool reset = kTrue;
  // The four fixed buttons.
  b.ok = MB_AddButt("&OK", b.list, reset);
  // LST_ListDlg gives the grid 2 as the number of this button, so it must stay the second one
  // added. Without it the later buttons move up by one.
  if (colour != kClrBlue && colour != kClrRed) b.show_page = MB_AddButt("Show &Page", b.list, reset);
  b.link_source = MB_AddButt("Show Link &Source", b.list, reset);
  b.open_sel = MB_AddButt("Open Sel in &FireFox Tabs", b.list, reset);
  // The options, per the list and the switch.
  const bool shown = INI_GetBoolOr("Main", kShowOptsKey, MainIni(), false);
  b.options = MB_AddButt(shown ? "< Op&tions" : "> Op&tions", b.list, reset);
  if (!shown) return b;
  // Buttons that need an address or a count are offered when at least one record has it. The
  // current row may still lack it, which is why the action checks the URL again. Record 0 is no
  // item.
  bool any_url = false, any_count = false;
  for (std::size_t j = 1; j < recs.size(); ++j) {
    any_url = any_url || !recs[j].URL.empty();
    any_count = any_count || recs[j].Marks > 0;
  }
  if (HasCountColumn(colour)) b.refresh = MB_AddButt("&Refresh Page (Send To Blue)", b.list, reset);
  if (any_url) b.online = MB_AddButt("Go To Online &Version of Page", b.list, reset);
  b.online_source = MB_AddButt("Go To Online Version of Li&nk Source", b.list, reset);
  if (any_url) b.del = MB_AddButt("D&elete Page from List", b.list, reset);
  if (any_count) b.items_reqd = MB_AddButt("&List Items Reqd / Problems", b.list, reset);
  b.dupes = MB_AddButt("Delete All Duplicate Pa&ges", b.list, reset);
  b.edit = MB_AddButt("Edit Selected Lin&ks/Pages", b.list, reset);
  // The hook may be unset, so it is tested before it is called; without it the debug buttons stay
  // away.
  if (SET_Hooks().DebugMode && SET_Hooks().DebugMode()) {
    b.show_file = MB_AddButt("debug - dS&how File", b.list, reset);
    b.save_sel = MB_AddButt("debug - S&ave selected to dir", b.list, reset);
  }
  return b;
}

// The control table of one reading pass: the grid, the check box, the label.
struct Table {
  MbStrArr defs, vals;
  // The first index is the control, the second the entry: 0 holds the state record, 1 the
  // headings, and the rows start at 2.
  ARR_Tbl lists;
  std::int32_t grid = 0, check = 0;
};

// The grid's rows after its headings (row 1). The table is sized once and
// the cells are stored by 32-bit index: a row at a time through
// MB_PutCtlListRow would copy the table for every row and stops at 32,767.
void PutRows(Table& t, const std::vector<std::string>& rows) {
  // Three rows take the entries 2 to 4, so the last one is 3 + 1 = 4. The table is only ever made
  // larger here.
  const std::int32_t last = static_cast<std::int32_t>(rows.size()) + 1;
  if (t.lists.Ubound(2) < last) t.lists.ReDimPreserveCols(last);
  for (std::size_t j = 0; j < rows.size(); ++j) {
    t.lists(t.grid, static_cast<std::int32_t>(j) + 2) = runtime::Variant(rows[j]);
  }
}

// Row 5 gives "5|0|5|0|5|0". ReadRows takes the current row from the first number.
std::string StateRecord(std::int32_t row) {
  const std::string r = std::to_string(row);
  return r + "|0|" + r + "|0|" + r + "|0";
}

// The current row and the selected rows (item numbers) read back from the grid.
void ReadRows(const Table& t, std::int32_t count, std::int32_t& row_OUT, std::string& sel_OUT) {
  // The outputs are usable whatever the grid returns: the current row lies within 1 and `count`,
  // and the selection names at least one row.
  std::int32_t n = t.grid;
  std::int32_t nums[8] = {};
  std::string rest;
  std::int32_t plus_one = 0;
  VbBool add_one = kFalse;
  MB_CtlStateFromRow(n, t.lists, nums, rest, plus_one, add_one);
  // With 4 items a row of 9 becomes 4 and a row of 0 becomes 1. The inner max keeps the range
  // valid for a count of 0.
  row_OUT = std::clamp<std::int32_t>(nums[0], 1, std::max<std::int32_t>(count, 1));
  // The rows of the selection, as the numbers column 0 keeps for them (a
  // sorted grid lists them out of order); none read: the current row.
  sel_OUT.clear();
  const std::int32_t k = rest.empty() ? 0 : CHUNK_Count(rest);
  for (std::int32_t c = 1; c <= k; ++c) {
    const std::int32_t r = LST_ItemIndex(CHUNK_Get(c, rest));
    // Entries that are no item number of this list are dropped, so the delete and refresh actions
    // are never handed a row outside it.
    if (r < 1 || r > count) continue;
    sel_OUT += (sel_OUT.empty() ? "" : "|") + std::to_string(r);
  }
  if (sel_OUT.empty()) sel_OUT = std::to_string(row_OUT);
}

std::int32_t ScreenTwips(bool width) {
  std::int32_t v = 0;
  // A failed query leaves 0, which LST_ListDlgGrid takes as an unknown screen.
  IgnoreErrors([&] { v = width ? platform::Screen().Width() : platform::Screen().Height(); });
  return v;
}

}  // namespace

// The column list is fixed first and everything else follows its order. Blue has six columns,
// Amber, Green and Purple seven with a count, and Red eight with the problem in front and a count
// at the end.
ListDlgGrid LST_ListDlgGrid(std::int16_t colour, const std::vector<ListDispRec>& recs,
                            std::int16_t show_page_button, std::int32_t screen_width, std::int32_t screen_height) {
  std::vector<Column> cols;
  if (colour == kClrRed) cols.push_back({"Problem", 4800});
  cols.insert(cols.end(), {{"Site - Link Source", 2400},
                           {"Link or Page Title", 3700},
                           {"Source", 5200},
                           {"Site - Link or Image", 2400},
                           {"URL Saved [Link, Image or Entered URL]", 4000},
                           {"Comments", 6000}});
  if (colour == kClrAmber) cols.push_back({"Items Reqd", 1200});
  if (colour == kClrRed || colour == kClrGreen || colour == kClrPurple) {
    cols.push_back({"Problem Items [Images, Frames etc. with Problem]", 1200});
  }
  ListDlgGrid g;
  std::string widths, zeros;
  // Headings, widths and zeros grow in the same loop, so each column has exactly one entry in all
  // three.
  for (const Column& c : cols) {
    g.headings += (g.headings.empty() ? "" : "\t") + std::string(c.heading);
    widths += (widths.empty() ? "" : "|") + std::to_string(c.width);
    zeros += zeros.empty() ? "0" : "|0";
  }
  // The grid's size follows the screen; an unknown screen gets the small one.
  std::int32_t w = 10500, h = 4500;
  // Width and height are chosen separately: a screen of 12000 by 9000 twips gets a grid of 10500
  // by 6000.
  if (screen_width > 0 && screen_height > 0) {
    w = screen_width >= 12500 ? 12000 : 10500;
    h = screen_height >= 8500 ? 6000 : 4500;
  }
  // The widths and zeros stand in braces because they contain the "|" that separates the fields of
  // the spec. For Blue the widths read {2400|3700|5200|2400|4000|6000}.
  g.spec = std::to_string(w) + "|" + std::to_string(h) + "|||||True||" + std::to_string(show_page_button) +
           "|1|0|{" + widths + "}|{" + zeros + "}|3|True|True|||2|675";
  // One row per record; a Tab inside a value would split its cell, so every
  // value loses its Tabs.
  g.rows.reserve(recs.size());
  // Record j becomes rows[j - 1], which PutRows stores at entry j + 1: record 1 is the first row
  // below the headings.
  for (std::size_t j = 1; j < recs.size(); ++j) {
    const ListDispRec& r = recs[j];
    // Copies are cleaned, so the record keeps its URL unchanged for the button that opens the
    // online page.
    std::string text = r.LinkText, url = r.URL;
    LST_CleanLinkTexts(text, url);
    std::string row;
    // The cells must follow the order of `cols` above. A column added there needs its cell at the
    // same place here.
    if (colour == kClrRed) row = NoTabs(r.ErrText) + "\t";
    row += NoTabs(r.FromSite) + "\t" + text + "\t" +
           NoTabs(r.FromTitle + " " + gCR() + gCR() + "[" + r.FromURL + "]") + "\t" + NoTabs(r.Site) + "\t" + url +
           "\t" + NoTabs(r.Comments);
    if (HasCountColumn(colour)) row += "\t" + std::to_string(r.Marks);
    g.rows.push_back(std::move(row));
  }
  return g;
}

void LST_ListDlg(BlocksSetfrm& win, std::int32_t& next_inx, L_ListS& list, const L_ListS& link_arr,
                 L_ListS& link_src_arr, std::int16_t colour, [[maybe_unused]] bool items_reqd_flag) {
  ErrTrap trap("LST_ListDlg", &win);
  // Set up before the windows open and released only when the function returns, after the closing
  // step at the end.
  HoldGuard hold;
  // Declared outside the trapped step so that the closing step can still reach and release it.
  std::shared_ptr<Msgbxform> dialog;
  trap([&] {
    // 1. Results held, the check box cleared, the start row.
    INI_PutV("Main", kNewWinKey, false, MainIni());
    const std::string name = LST_ColourName(colour, false);
    // `next_inx` is the item to show next, so the dialog opens on the one before it: 4 starts at
    // row 3, and 0 or 1 start at row 1.
    std::int32_t start = std::max<std::int32_t>(1, next_inx - 1);
    std::string result_text;
    // kRead rebuilds records, count and grid from the list; kShow shows the same table again. An
    // action that may have changed the list must choose kRead, or the rows would name other items
    // than the list holds.
    enum class Next { kRead, kShow, kEnd };
    Next next = Next::kRead;
    Table t;
    std::vector<ListDispRec> recs;
    std::int32_t count = 0;
    while (next != Next::kEnd) {
      // 2. Reading pass.
      if (next == Next::kRead) {
        // Items count from 1, so the upper bound is also their number. The -1 stands in for a list
        // without bounds and ends the loop like an empty one, as happens after the last item is
        // deleted.
        count = L_UbndS(list, -1);
        if (count <= 0) {
          LST_ChkListNotEmpty(list, name, true);
          break;
        }
        bool marked = false;
        LST_ReadDispRecs(colour, list, link_arr, link_src_arr, recs, marked, {true, true, true, false});
        const std::int16_t show_page = colour != kClrBlue && colour != kClrRed ? 2 : -1;
        ListDlgGrid g = LST_ListDlgGrid(colour, recs, show_page, ScreenTwips(true), ScreenTwips(false));
        t = Table();
        MB_ResetTable(t.defs, t.vals, t.lists);
        t.grid = MB_AddCtl("Grid", MB_CtlSpec(g.spec), g.headings, t.defs, t.vals, t.lists, true);
        PutRows(t, g.rows);
        // `start` may lie past the end after a deletion: if row 9 of 9 is deleted, the grid comes
        // back on row 8.
        ARR_Put2D(t.lists, static_cast<std::int16_t>(t.grid), 0,
                  runtime::Variant(StateRecord(std::min(start, count))));
        // The table is new in each reading pass, so the box takes its state from the setting,
        // where the last display pass stored it.
        const bool new_win = INI_GetBoolOr("Main", kNewWinKey, MainIni(), false);
        t.check = MB_AddCtl("CheckBox", "Create Ne&w IE window", new_win ? "1" : "0", t.defs, t.vals, t.lists, false);
        // The hook returns a double. The cast to a whole number keeps std::to_string from printing
        // decimals in the label.
        const double links = SET_Hooks().LinksRequested ? SET_Hooks().LinksRequested() : 0;
        MB_AddCtl("_Label", "", "Links Requested Using Velto: " + std::to_string(static_cast<std::int64_t>(links)), t.defs, t.vals, t.lists,
                  false);
      }
      // 3. Display pass.
      const Buttons b = MakeButtons(colour, recs);
      CloseDialogs();
      dialog.reset();
      std::string details;
      // The text left by the previous action goes into this display and is cleared right after it,
      // so it appears once.
      const std::string options =
          MBO_MaxBpl(5) + MBO_Esc(b.ok) + MBO_DfltButton(2) + MBO_NoHide(result_text, 0, 0);
      const std::int16_t r = MB_Dialog("Links currently in " + name + " list are:", runtime::Variant(b.list),
                                       runtime::Variant(options), "Info for " + name + " list", t.defs, t.vals,
                                       t.lists, details, dialog);
      result_text.clear();
      const bool new_win = t.vals(t.check) == "1";
      INI_PutV("Main", kNewWinKey, new_win, MainIni());
      // 4. The button's action.
      std::int32_t row = 1;
      std::string sel;
      ReadRows(t, count, row, sel);
      start = row;
      // `count` dates from the last reading pass, so the list's present bound is asked before the
      // item is read. Past it the item is empty text.
      const std::string item = row <= L_UbndS(list, -1) ? list(row) : std::string();
      // Actions that set no other step come back to the same grid: the options switch, the two
      // debug buttons, and messages about a refused or empty action.
      next = Next::kShow;
      if (r == b.ok || r == -2 || r <= 0) {
        next = Next::kEnd;
      } else if (r == b.show_page) {
        // The index is final only after the show: a Green item's move to
        // Purple pulls it back onto the item that follows.
        next_inx = row + 1;
        std::int32_t index = row;
        LST_ShowItem(win, index, colour, new_win);
        SET_PersistState(win.View());
        next = Next::kEnd;
      } else if (r == b.link_source) {
        SET_Ops().LST_ShowLinkSource(new_win, item);
        next = Next::kEnd;
      } else if (r == b.open_sel) {
        SET_Ops().LST_OpenSelected(win, "FireFox", colour, sel);
        CloseDialogs();
        if (DoAcHost* host = SET_Hooks().MainTmrHost ? SET_Hooks().MainTmrHost() : nullptr) {
          DOAC_Cancel(*host, std::to_string(kSetMtAcStatusText));
        }
        next = Next::kEnd;
      } else if (r == b.options) {
        // Only the stored switch changes here; MakeButtons reads it in the next display pass,
        // while the grid stays as it is.
        INI_PutV("Main", kShowOptsKey, !INI_GetBoolOr("Main", kShowOptsKey, MainIni(), false), MainIni());
      } else if (r == b.refresh) {
        // Filled by the recheck and then used for the counters, so the two calls must keep this
        // order.
        L_ListI changed;
        LST_RecheckItems(win, sel, colour, changed, "", colour);
        LST_SetCntArr(win, changed);
        next = Next::kRead;
      } else if (r == b.online || r == b.del) {
        // The current row decides for both buttons. Its number is also its index in `recs`, as
        // records count from 1.
        const std::string url = recs[static_cast<std::size_t>(row)].URL;
        if (url.empty()) {
          result_text = std::string(kListDlgSavedItemText);
        } else if (r == b.online) {
          web::BrowserRef used;
          IE_OpenURL(url, new_win, true, used);
          next = Next::kEnd;
        } else {
          LST_DeleteItems(sel, list);
          // The counter follows the deletion at once; the other four places are unused. A
          // selection of "2|5" is then reported as 2 items.
          SET_Ops().pSetCnt(win, colour, -1, -1, -1, -1);
          result_text = std::to_string(CHUNK_Count(sel)) + std::string(kListDlgDeletedText);
          next = Next::kRead;
        }
      } else if (r == b.online_source) {
        std::string link_no;
        const std::string req_file = LST_ItemReqFile(item, link_no);
        web::BrowserRef used;
        IE_OpenURL(INI_GetV("Main", "locationurl", req_file, INI_MissingMode::kEmpty), new_win, true, used);
        next = Next::kEnd;
      } else if (r == b.items_reqd) {
        CloseDialogs();
        // The other dialog may have refreshed or moved items, so the list is read again. Cancel
        // there ends this dialog too.
        next = LST_ItemsReqdDlg(win, list, sel, link_arr, link_src_arr, colour) ? Next::kRead : Next::kEnd;
      } else if (r == b.dupes) {
        std::int32_t removed = 0;
        double no_report = -1;
        LST_DeleteDupes(win, colour, removed, false, no_report, 0);
        result_text = std::to_string(removed) + std::string(kListDlgDeletedText);
        // With nothing removed the grid still matches the list, and only the text about 0 items is
        // added.
        if (removed != 0) next = Next::kRead;
      } else if (r == b.edit) {
        CloseDialogs();
        LST_EditLinks(list, sel, link_arr, link_src_arr);
        next = Next::kRead;
      } else if (r == b.show_file) {
        SET_Ops().UAU_ShowLastErr(LST_ItemIndex(CHUNK_Get(1, item)));
      } else if (r == b.save_sel) {
        // Only the first entry is filled, with the chosen rows of this list; the braces leave the
        // other four empty.
        std::array<SaveListArg, 5> lists{};
        lists[0] = {sel, &list};
        // The current window's section name is preferred; without a current window the one of
        // `win` is used.
        const BlocksSetfrm* current = SET_CurrentWin();
        std::string saved_path;
        SET_SaveAsSetDlg(lists, link_arr, link_src_arr, true, current != nullptr ? current->dSetSecName : win.dSetSecName,
                         saved_path, "Selected items from " + name, false);
      }
    }
  });
  // 4. The dialog windows go; HoldResults is cleared by the guard.
  ErrTrap done("LST_ListDlg", &win);
  done([&] {
    CloseDialogs();
    dialog.reset();
  });
}

namespace {

// The window's own index and lists go in by reference, so the dialog's changes land in the window
// directly. Both pointers are dereferenced unchecked: `colour` must be one for which the window
// has a list and an index.
void ColourListDlg(BlocksSetfrm& frm, std::int16_t colour) {
  LST_ListDlg(frm, *frm.NxtInxOf(colour), *frm.ColourList(colour), frm.SetLinkArr(), frm.SetLinkSrcArr(), colour, true);
}

}  // namespace

// The five handlers differ in the colour alone and ignore their second argument. EIJ is the Red
// one.
void fMnu_EIB_Click(BlocksSetfrm& win, std::int16_t) { ColourListDlg(win, kClrBlue); }
void fMnu_EIJ_Click(BlocksSetfrm& win, std::int16_t) { ColourListDlg(win, kClrRed); }
void fMnu_EIA_Click(BlocksSetfrm& win, std::int16_t) { ColourListDlg(win, kClrAmber); }
void fMnu_EIG_Click(BlocksSetfrm& win, std::int16_t) { ColourListDlg(win, kClrGreen); }
void fMnu_EIP_Click(BlocksSetfrm& win, std::int16_t) { ColourListDlg(win, kClrPurple); }

}  // namespace velto
