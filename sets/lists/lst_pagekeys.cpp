/*
 * Carries out the key codes that act on the page in the foreground browser, such as "-R", "-E" or
 * "-GrabByNmr". LST_DoPageKeyAc starts a PageCtx and RunCode fills it step by step: browser,
 * address, page index, then list item. A step that fails ends the code, and each code goes only as
 * far as it needs. The steps rely on the record of the last page shown and on the scheduler's
 * queue. Grabbing by number runs a separate dialog loop that takes one key at a time.
 */
#include "sets/lists/lst_pagekeys.h"

#include <algorithm>
#include <utility>

#include "channel/lcl_block.h"
#include "channel/lcl_names.h"
#include "channel/lcl_state.h"
#include "common/core/installed_seam.h"
#include "common/core/err.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/system/timeout.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "common/text/url.h"
#include "common/ui/doac.h"
#include "common/ui/mse.h"
#include "dialogs/mb_dialog.h"
#include "dialogs/mb_instances.h"
#include "dialogs/mb_state.h"
#include "dialogs/mb_wrappers.h"
#include "dialogs/mbo.h"
#include "keys/chkky_reg.h"
#include "pages/lst_items.h"
#include "pages/pg_show.h"
#include "pages/pg_showcopy.h"
#include "pages/sets_settings.h"
#include "pages/uau_table.h"
#include "platform/loop.h"
#include "runtime/module_state.h"
#include "runtime/text.h"
#include "sets/window/blockssetfrm.h"
#include "sets/lists/lst_editlink.h"
#include "sets/lists/lst_recheck.h"
#include "sets/window/set_caption.h"
#include "sets/store/set_delete.h"
#include "sets/window/set_page_index.h"
#include "sets/state/set_state.h"
#include "web/ie_access.h"
#include "web/ie_objs.h"
#include "web/ie_status.h"

namespace velto {

namespace {

// The one seam shared by Actions and LST_InstallPageKeyActions. As a local static it is built on
// the first call, whichever of the two comes first.
InstalledSeam<PageKeyActions, VeltoPageKeyActions>& ActionsSeam() {
  static InstalledSeam<PageKeyActions, VeltoPageKeyActions> seam;
  return seam;
}

PageKeyActions& Actions() { return ActionsSeam().Get(); }

constexpr std::int32_t kMtAcPageKey = 6;
constexpr float kLinkSourcePollSeconds = 0.1f;
constexpr float kLinkSourceWaitSeconds = 4.0f;
constexpr float kSavePollSeconds = 0.1f;

// The three codes named here end silently in Fail. Messages that call MB_MsgOK directly, such as
// the one for a failed save, are shown all the same.
bool HasMessages(const std::string& code) {
  return code != "-redspcur" && code != "-redsplnk" && code != "-GrabByNmr";
}

// What a code acts on, filled step by step.
struct PageCtx {
  std::string code;
  bool messages = true;
  web::BrowserRef browser;
  std::string url;       // without fragment
  std::string fragment;  // without "#"
  std::string path;      // the local file of a file address
  bool list_page = false;
  // -1 until the page is found in the page table. A page in the pages folder can be a list page
  // and still have no index.
  std::int32_t page = -1;
  std::string item;
  std::int16_t colour = -1;
  std::int32_t pos = -1;
  // Set only when the item is the last one shown and still at its place; "-E" deletes nothing
  // without it.
  bool by_f8 = false;
};

// Null without a hook or a host. The callers then skip queueing, and codes run at once.
DoAcHost* Scheduler() { return SET_Hooks().MainTmrHost ? SET_Hooks().MainTmrHost() : nullptr; }

// Scheduler action 4 shows the pending status text in the browser and
// brings it forward.
void QueueStatusAc() {
  if (DoAcHost* main = Scheduler()) {
    std::int32_t used = 0;
    DOAC_Queue(*main, web::kIeStatusAc, DOAC_Flags(false, true, true), used, -1);
  }
}

// Ends a code: with messages, action 4 and the text.
void Fail(const PageCtx& c, const std::string& text) {
  // Only reports: the caller must still return. Codes without messages leave no trace here.
  if (!c.messages) return;
  QueueStatusAc();
  MB_MsgOK(text);
}

// `status` carries two texts: chunk 2 is shown when the work starts, chunk 1 when it is done. An
// empty chunk leaves the browser's text as it is.
void Status(const PageCtx& c, const std::string& status, std::int32_t chunk) {
  const std::string text = CHUNK_Get(chunk, status);
  if (!text.empty() && c.browser) web::IE_SetStatus(c.browser, text);
}

// Wait: behind a queued action 4 the code is queued again as action 6.
bool Postponed(const std::string& code, const std::string& status) {
  // True means the caller must return at once, as the whole code runs again later from its start.
  // It therefore has to come before any step with an effect.
  DoAcHost* main = Scheduler();
  if (main == nullptr || !DOAC_IsQueued(*main, web::kIeStatusAc)) return false;
  std::int32_t used = 0;
  // For "-R" with an empty status the queued text is "6|-R|".
  DOAC_Queue(*main, std::to_string(kMtAcPageKey) + "|" + code + "|" + status, DOAC_Flags(false, false, true), used, -1);
  return true;
}

bool FindBrowser(PageCtx& c) {
  bool found = false;
  web::IE_GetForeground(found, c.browser);
  if (!found) Fail(c, std::string(kPkNoBrowser));
  return found;
}

bool InPagesFolder(const std::string& path) {
  const std::string& folder = LCL_State().gPAFN_DirPages;
  // The path must be longer than the folder, so the folder itself does not count. Case is ignored:
  // with "C:\Pages\" as the folder, "c:\pages\a.htm" is inside.
  return !folder.empty() && path.size() > folder.size() &&
         runtime::LCase(path.substr(0, folder.size())) == runtime::LCase(folder);
}

// The page's address, its local file and whether it is a list page.
void ReadPage(PageCtx& c) {
  // Sets the address fields and `list_page` anew on every call, so SaveAndWait can call it
  // repeatedly until the browser shows another page.
  std::string address = web::IE_CurURL(c.browser);
  if (address.empty()) address = web::IE_DocHref(c.browser);
  c.url = H_CutFragment(address, c.fragment);
  // Stays empty for a web address; the lookups in the page table then use the URL instead.
  c.path = runtime::LCase(c.url.substr(0, 5)) == "file:" ? H_FileURLToPath(c.url) : std::string();
  // Either test is enough: the file lies in the pages folder, or the page table knows the file or
  // address.
  c.list_page = (!c.path.empty() && InPagesFolder(c.path)) || UAU_FindFile(c.path.empty() ? c.url : c.path) >= 0;
}

bool IdentifyPage(PageCtx& c) {
  ReadPage(c);
  if (!c.list_page) {
    Fail(c, "This key/function is only available when you are displaying an item from a Velto List");
  }
  return c.list_page;
}

bool FindPageIndex(PageCtx& c) {
  const ShownPageRec& last = PG_ShowState().LastShownPage;
  std::string ignored;
  // The last page shown is tried before the table. Fragments are cut from both sides, so a jump
  // inside the page does not break the match, and `ignored` keeps c.fragment untouched.
  if (last.page >= 0 && !c.path.empty() && H_SameFileRef(H_FileURLToPath(H_CutFragment(last.url, ignored)), c.path)) {
    c.page = last.page;
  } else {
    c.page = UAU_FindFile(c.path.empty() ? c.url : c.path);
  }
  if (c.page < 0) Fail(c, "This key is only available when you are displaying an item from a Velto List");
  return c.page >= 0;
}

// Prefers the last item shown and searches the lists for the page only when that record no longer
// fits. On success item, colour and position are all set, and the position is valid as long as the
// list does not change.
bool FindItem(PageCtx& c, BlocksSetfrm*& win_OUT) {
  win_OUT = SET_CurrentWin();
  const ShownPageRec& last = PG_ShowState().LastShownPage;
  if (win_OUT != nullptr && last.item >= 1 && last.page == c.page) {
    if (const L_ListS* list = win_OUT->ColourList(last.colour); list != nullptr && last.item <= L_UbndS(*list, 0)) {
      const std::string item = (*list)(last.item);
      // The list may have changed since the item was shown. If item 3 was shown and item 2 has
      // been deleted, position 3 holds another page, and the search below takes over.
      if (LST_ItemPageNo(item) == c.page) {
        c.item = item;
        c.colour = last.colour;
        c.pos = last.item;
        c.by_f8 = true;
      }
    }
  }
  if (!c.by_f8 && win_OUT != nullptr) {
    SetWin* view = &win_OUT->View();
    // A failed search may leave text in the item, so it is cleared for the test that follows.
    if (!LST_ItemsOfPage(c.page, view, c.item, c.colour, c.pos, "")) c.item.clear();
  }
  if (win_OUT == nullptr || c.item.empty()) {
    QueueStatusAc();
    MB_MsgOK(std::string(kPkNoItem));
    return false;
  }
  return true;
}

// Shows the page file again with the current show options; with
// `link_info` the link labels are on for this display only.
void ShowAgain(const PageCtx& c, bool link_info) {
  SetsState& sets = SET_State();
  // The switch is shared state, so its old value is kept and put back below, after a failure too.
  const bool saved = sets.ShowLinkInfo;
  if (link_info) sets.ShowLinkInfo = true;
  // "C:\a\b.htm" with the fragment "x" becomes "C:/a/b.htm#x", which returns the reader to the
  // same spot.
  const std::string address = runtime::Replace(c.path, "\\", "/") + (c.fragment.empty() ? "" : "#" + c.fragment);
  ErrCaught caught;
  // The failure is caught here and raised again only after the switch is restored; otherwise the
  // labels would stay on for later pages.
  const bool done = ERR_RunStep([&] { PG_ShowCached(c.path, address, false, c.page, std::string(kLstPagesToken)); },
                                caught);
  sets.ShowLinkInfo = saved;
  if (!done) throw runtime::VbError(caught.number, caught.text);
}

// Asks for the page to be saved and waits, with events running, until the
// browser shows a list page or the wait ends.
bool SaveAndWait(PageCtx& c) {
  PageKeyActions& actions = Actions();
  actions.RequestSave();
  TO_Rec limit;
  TO_Start(actions.SaveWaitSeconds(), limit);
  // Declared before the timer, whose callback refers to it, so it outlives the timer.
  bool ticked = false;
  platform::LoopTimer pace([&ticked] { ticked = true; });
  pace.SetInterval(static_cast<std::int32_t>(kSavePollSeconds * 1000));
  pace.SetEnabled(true);
  while (true) {
    // The page is checked before the time limit, so one that arrives in the last interval still
    // counts as saved.
    ReadPage(c);
    if (c.list_page) return true;
    bool first = false;
    if (TO_IsUp(limit, first)) return false;
    // Cleared before events are taken: a tick that falls into MSE_DoEvents then ends the wait
    // below instead of being lost.
    ticked = false;
    MSE_DoEvents();
    platform::RunNestedUntil([&ticked] { return ticked; }, -1);
  }
}

// The codes stand in the order of what they need: first those content with the page itself, then
// "-U" with a page index, last those that need a list item.
void RunCode(PageCtx& c, const std::string& status, std::string& item_OUT) {
  const std::string& code = c.code;
  BlocksSetfrm* win = nullptr;
  if (code == "-redspcur" || code == "-redsplnk") {
    const bool current = code == "-redspcur";
    // Unless [Main] "EY" is on, this code ends before it looks at queue or browser.
    if (current && IsTrueTxt(INI_GetV("Main", "EY", PAFN_State().gPAFN_MainIni, INI_MissingMode::kEmpty)) == kFalse) {
      return;
    }
    // The order matters: the checks stop at the first that ends the code, and IdentifyPage uses
    // the browser that FindBrowser sets.
    if (Postponed(code, status) || !FindBrowser(c) || !IdentifyPage(c)) return;
    if (!current) Status(c, status, 2);
    c.page = UAU_FindFile(c.path);
    ShowAgain(c, false);
    if (current) {
      if (LST_PageKeyHooks().NewOptsText) web::IE_SetStatus(c.browser, LST_PageKeyHooks().NewOptsText());
    } else {
      Status(c, status, 1);
    }
    return;
  }
  if (code == "-chklnk") {
    if (Postponed(code, status) || !FindBrowser(c) || !IdentifyPage(c)) return;
    Status(c, status, 2);
    PG_ReapplyShowFlags(c.path, -1, LST_ItemCacheDir(""));
    return;
  }
  if (code == "-GrabByNmr") {
    if (Postponed(code, status) || !FindBrowser(c)) return;
    // Calls ReadPage and not IdentifyPage, because a page outside the lists is no failure here: it
    // is saved first.
    ReadPage(c);
    Status(c, status, 2);
    if (!c.list_page) {
      if (!SaveAndWait(c)) {
        QueueStatusAc();
        MB_MsgOK(std::string(kPkNoSave));
        return;
      }
      // SaveAndWait has read the new address, so the index is looked up for the saved copy. It is
      // then shown again with link labels, whose numbers the user types.
      c.page = UAU_FindFile(c.path);
      ShowAgain(c, true);
    }
    LST_GrabByNumber(c.path, c.url);
    Status(c, status, 1);
    return;
  }
  // The codes on a page of the page table.
  if (Postponed(code, status) || !FindBrowser(c) || !IdentifyPage(c) || !FindPageIndex(c)) return;
  if (code == "-U") {
    std::string address = CHUNK_Get(2, UAU_GetKey(c.page));
    // ReadPage cut the fragment off, so it is put back to open the online page at the same place.
    if (!c.fragment.empty()) address += "#" + c.fragment;
    PgShowState& st = PG_ShowState();
    web::BrowserRef result;
    web::BrowserRef browser = c.browser;
    web::IE_OpenWindow(address, st.OwnIECreated, st.OwnIE, false, false, result, browser, "", -1, -1, -1, -1);
    return;
  }
  if (!FindItem(c, win)) return;
  if (code == "-R") {
    L_ListI changed(0, 0);
    changed(0) = -1;
    // Starts as the present colour, so an unchanged value means that no move is needed.
    std::int16_t new_colour = c.colour;
    LST_RecheckItem(*win, c.pos, c.item, c.colour, changed, new_colour);
    if (new_colour != c.colour) {
      // The recheck only reports the new colour; the move is made here. The counters follow after
      // it, so that they show the lists as they end up.
      win->pMoveListItem(c.pos, c.colour, new_colour);
      web::IE_SetStatus(c.browser, "Refreshed page requested. Page moved to " + LST_ColourName(new_colour, false) +
                                       " list.");
    }
    LST_SetCntArr(*win, changed);
  } else if (code == "-L") {
    win->pDepList4CDSInxes(c.colour, std::to_string(c.pos));
  } else if (code == "-S") {
    web::BrowserRef browser = c.browser;
    // Works on a copy, so c.browser still refers to the page the key was pressed on.
    LST_ShowLinkSource(c.item, false, browser);
    // Waits 4 seconds at most, asking every 0.1 seconds, before the closing text is set.
    web::IE_WaitNotBusy(browser, kLinkSourcePollSeconds, kLinkSourceWaitSeconds);
    web::IE_SetStatus(browser, std::string(kPkLinkSourceDone));
  } else if (code == "-E") {
    if (c.by_f8) {
      L_ListL pages;
      // The item's pages are collected before it leaves the list, since their fetches are
      // withdrawn afterwards.
      LST_ItemPages(c.item, pages);
      win->pMoveListItem(c.pos, c.colour, -1);
      UAU_WithdrawFetches(pages, "");
      win->pSetCnt(c.colour);
      // FindItem accepts a last item only from 1 up, so pressing the key again on the same page
      // cannot delete whichever item has moved into this position.
      PG_ShowState().LastShownPage.item = -1;
      web::IE_SetStatus(c.browser, std::string(kPkDeleted));
      return;
    }
    const std::string colour_name = runtime::LCase(LST_ColourName(c.colour, false));
    const std::string text = "Delete using the Delete shortcut key not allowed." + gCRCR() +
                             "This key is only allowed when the current page is the last page displayed using F8 "
                             "(the Velto show next key). This is to avoid deleting items by mistake." +
                             gCRCR() + "To delete this item, show the " + colour_name +
                             " list and delete from there." + gCRCR() + "Do You want to show the list now?";
    std::string sec, key, file, details, val_file, val_sec;
    if (MB_Msg(text, runtime::Variant(std::string("&Yes|&No")), runtime::Variant(std::string()), "", sec, key, file,
               details, val_file, val_sec) == 1) {
      // Passes the position plus one, in line with LST_ListDlg, which starts on the row before its
      // next index: for position 3 that is 4.
      win->pShowList(c.colour, c.pos + 1);
    }
  } else if (code == "-K") {
    // The item is only handed out here; LST_DoPageKeyAcK holds the link lists and opens the edit
    // dialog.
    item_OUT = c.item;
  }
}

}  // namespace

PageKeyHooks& LST_PageKeyHooks() { return runtime::ModuleState<PageKeyHooks>(); }

void VeltoPageKeyActions::RequestSave() { CHKKY_ReqAction("EK", true, "", "", false); }

void VeltoPageKeyActions::Grab(const std::string& url, const std::string& comment) { SET_Ops().GRAB_URL(url, comment); }

PageKeyActions* LST_InstallPageKeyActions(PageKeyActions* actions) {
  return ActionsSeam().Install(actions);
}

void LST_DoPageKeyAc(const std::string& code, const std::string& unused, const std::string& status,
                     std::string& item_OUT) {
  (void)unused;
  // Cleared first, so the caller sees empty text for every other code and for each early end.
  item_OUT.clear();
  PageCtx c;
  c.code = code;
  c.messages = HasMessages(code);
  ErrTrap("LST_DoPageKeyAc")([&] { RunCode(c, status, item_OUT); });
}

void LST_DoPageKeyAcK(const std::string& code, const L_ListS& links, L_ListS& link_srcs, const std::string& unused,
                      const std::string& status) {
  std::string item;
  LST_DoPageKeyAc(code, unused, status, item);
  // An empty item means that "-K" found none or failed, and no dialog opens.
  if (code == "-K" && !item.empty()) LST_EditLinkDlg(item, links, link_srcs, "", "");
}

// Lets the user type link numbers against the labels on the page. Each pass of the loop shows the
// box, receives one key and applies it to `digits`; several links can be grabbed before Esc or
// Cancel.
void LST_GrabByNumber(const std::string& page_file, const std::string& page_url) {
  (void)page_url;
  // 1. The page's block names its links; the labels are shown when the
  // saved page does not carry them.
  std::vector<std::string> keys, values;
  LCL_ReadInfoBlock(page_file, keys, values, 0, false);
  bool found = false;
  web::BrowserRef browser;
  web::IE_GetForeground(found, browser);
  if (IsTrueTxt(LCL_InfoGet(keys, values, "EFK")) == kFalse) {
    PageCtx c;
    c.path = page_file;
    c.page = UAU_FindFile(page_file);
    ShowAgain(c, true);
    // Asked again because the page has just been shown anew, and the scroll keys below need the
    // browser that now holds it.
    web::IE_GetForeground(found, browser);
  }
  // 2. One key at a time.
  std::string digits, grabbed;
  // Each key closes the box, so what was typed and grabbed so far lives outside the loop and is
  // written into the next box's text.
  while (true) {
    VbArray<std::string> defs, vals;
    ARR_Tbl lists;
    std::string details;
    std::shared_ptr<Msgbxform> dialog;
    const std::string text = "Enter no of link to grab & press F6 or enter" + grabbed + gCR() + "Link No: " + digits;
    const std::int16_t r = MB_Dialog(text, runtime::Variant(std::string("&OK|&Cancel")),
                                     runtime::Variant(MBO_AnyKeyHides() + MBO_NoHide("", 0, 0) + MBO_Esc(2)), "",
                                     defs, vals, lists, details, dialog);
    // Only this pass's window stays, until the next pass replaces it.
    MB_UnloadDialogs(dialog ? dialog->Tag() : std::string());
    // Enter presses OK; Esc, Cancel and the close box end.
    std::int32_t key = 13;
    if (r == kMbKeyHidResult) {
      key = static_cast<std::int32_t>(TXT_Val(CHUNK_Get(1, vals.UBound() >= 0 ? vals(0) : "")));
    } else if (r != 1) {
      break;
    }
    // The digits "12" look up the entry "L~12". This happens before the new key is applied, so
    // Enter and F8 act on the number already shown.
    const std::string url = digits.empty() ? std::string() : LCL_InfoGet(keys, values, "L~" + digits);
    // Page Up and Page Down reach the box and not the page, so the scrolling is passed on to the
    // browser: 1 for down, -1 for up.
    if (key == 33 || key == 34) {
      if (browser) {
        web::IE_Focus(browser);
        web::IE_Access().Set(browser, "ScrollPage", web::JsonValue::Num(key == 34 ? 1 : -1));
      }
    } else if (key == 119) {
      // F8 shows the linked page from its local file if there is one. The digits stay, so the same
      // link can be grabbed next.
      if (!url.empty()) {
        std::string scheme, norm, fragment;
        VbBool is_file = kFalse;
        const std::string local = LCL_LocalFileForURL(url, scheme, is_file, norm, fragment,
                                                      std::string(kLstPagesToken), kFalse, kFalse);
        std::string msg;
        if (!local.empty() && PAFN_FileExists(local, kFalse, msg) != kFalse) {
          web::BrowserRef used;
          IE_OpenURL(runtime::Replace(local, "\\", "/"), false, false, used);
        }
      }
    } else if (key == 117 || key == 13) {
      // F6 or Enter grabs. For a number without a link nothing happens and the digits stay for
      // correction.
      if (!url.empty()) {
        // After links 3 and 12 the box reads "Grabbed: 3, 12".
        grabbed += grabbed.empty() ? "" + gCR() + "Grabbed: " : ", ";
        grabbed += digits;
        const std::string comment = "Grabbed as link no. " + digits + " from " + page_file;
        Actions().Grab(url, comment);
        digits.clear();
      }
    } else if (key == 27) {
      break;
    } else if (key == 8 || key == 46) {
      // Backspace and Delete both take off the last digit. The test is needed because pop_back
      // must not be called on an empty string.
      if (!digits.empty()) digits.pop_back();
    } else if (key >= 48 && key <= 57) {
      // The key codes 48 to 57 of the top row equal the characters "0" to "9".
      digits += static_cast<char>(key);
    } else if (key >= 96 && key <= 105) {
      // The number pad sends 96 to 105: 99 gives "0" plus 3, the digit 3.
      digits += static_cast<char>('0' + key - 96);
    }
  }
  // 3. The page-number prompt goes.
  MB_UnloadDialogs("");
}


}  // namespace velto
