#include "sets/lists/lst_show.h"

#include "common/core/host_hooks.h"
#include "common/core/llist.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "common/text/url.h"
#include "dialogs/ctl_table.h"
#include "dialogs/mb_instances.h"
#include "dialogs/mb_wrappers.h"
#include "dialogs/mbo.h"
#include "keys/keys_dispatch.h"
#include "keys/keys_map.h"
#include "pages/lst_colour.h"
#include "pages/lst_items.h"
#include "pages/pg_show.h"
#include "runtime/text.h"
#include "sets/window/blockssetfrm.h"
#include "sets/state/set_host.h"
#include "sets/window/set_caption.h"
#include "sets/state/set_state.h"
#include "sets/window/set_menu_handlers.h"
#include "web/ie_objs.h"

namespace velto {

namespace {

constexpr std::string_view kShowNextAction = "-ShwNxt";

// 3.-5. The end-of-list message; true when the walk goes on at item 1.
bool EndOfList(BlocksSetfrm& win, std::int16_t colour, std::int32_t count) {
  const std::string name = LST_ColourName(colour, false);
  std::string buttons;
  VbBool reset = kTrue;
  const std::int16_t ok = MB_AddButt("&OK", buttons, reset);
  std::int16_t restart = -100, list = -100;
  std::string msg = "No items in " + name + " list.";
  if (count > 0) {
    msg = "All " + name + " items have been viewed.";
    restart = MB_AddButt("&Restart at top  " + SET_KeyTextForCode(std::string(kShowNextAction)), buttons, reset);
    list = MB_AddButt("&List " + name + " " + SET_KeyTextForCode(LST_ShowListCode(colour)), buttons, reset);
  }
  struct Other {
    std::int16_t colour;
    const char* caption;
    MnuHandler handler;
    std::int16_t button = -100;
  } others[] = {{kClrAmber, "Show Next &Amber ", fMnu_EOA_Click},
                {kClrGreen, "Show Next &Green ", fMnu_EOG_Click},
                {kClrPurple, "Show Next &Purple ", fMnu_EOP_Click}};
  for (Other& o : others) {
    if (o.colour == colour || win.pUbndLst(o.colour) == 0) continue;
    o.button = MB_AddButt(o.caption + SET_KeyTextForCode(LST_ShowNextCode(o.colour)), buttons, reset);
  }
  // 4. While the message is open, Show Next's own key starts the list again
  //    at its first item (the dialog key hook) and closes it as OK.
  std::int32_t shift = -1;
  std::string description, action;
  const std::int32_t key =
      count > 0 ? KEYS_FindKeyForAc(std::string(kShowNextAction), kKeysScreenSet, shift, description, action) : -1;
  KeysShowNextKey& next_key = KEYS_ShowNextKey();
  next_key.text = key < 0 ? "-1" : std::to_string(key) + "|" + std::to_string(shift);
  next_key.colour = colour;
  next_key.restart = [](std::int16_t c) { LST_NxtInxToShow("p", c, 1); };
  struct Clear {
    ~Clear() { KEYS_ShowNextKey().reset(); }
  } clear_after;
  const std::int32_t r = MB_Msg(msg, buttons, MBO_Esc(ok) + MBO_MaxBpl(3), "");
  if (r == ok) return false;
  if (r == restart) {
    LST_NxtInxToShow("p", colour, 1);
    return true;
  }
  if (r == list) {
    win.pShowList(colour, LST_NxtInxToShow("h", colour, 0));
    return false;
  }
  for (const Other& o : others) {
    if (r == o.button) {
      win.RunHandler(o.handler);
      return false;
    }
  }
  return true;
}

}  // namespace

bool LST_ShowNext(BlocksSetfrm& win, std::int16_t colour, bool& new_win_INOUT) {
  // 1. The next index, at least 1.
  std::int32_t next = std::max<std::int32_t>(1, LST_NxtInxToShow("h", colour, 0));
  const std::int32_t count = L_UbndS(*win.ColourList(colour), -1);
  // 2.-5. The end of the list.
  if (next > count) {
    if (!EndOfList(win, colour, count)) return false;
    next = 1;
  }
  // 6. A page the user navigated to in the own window stays: a new window.
  PgShowState& st = PG_ShowState();
  if (!new_win_INOUT) {
    const std::string shown = web::IE_DocHref(st.OwnIE);
    const bool alt = !st.OwnIEAltFile.empty() && H_SameFileRef(shown, H_PathToFileURL(st.OwnIEAltFile));
    if (!H_SameFileRef(shown, st.OwnIEShownPage.url) && !alt) {
      new_win_INOUT = true;
    }
  }
  // 7. The item, then the next index (the caller stores the state once it is final).
  std::int32_t index = next;
  LST_ShowItem(win, index, colour, new_win_INOUT);
  LST_NxtInxToShow("p", colour, next + 1);
  return true;
}

bool LST_ShowItem(BlocksSetfrm& win, std::int32_t& index_INOUT, std::int16_t colour, bool new_win) {
  // 1. The item.
  L_ListS& list = *win.ColourList(colour);
  const std::int32_t count = L_UbndS(list, -1);
  if (index_INOUT < 1 || index_INOUT > count) return false;
  const std::int32_t asked = index_INOUT;
  const std::string item = list(index_INOUT);
  const std::int32_t page = LST_ItemIndex(CHUNK_Get(1, item));
  // 2. The file to show and its address.
  std::string other;
  const std::string file = LST_ItemShowFile(item, other);
  const std::string address = runtime::Replace(file, "\\", "/");
  // 3. A Green item is viewed: to Purple, with Viewed for its link.
  std::int16_t shown_colour = colour;
  if (colour == kClrGreen) {
    std::int32_t new_index = 0;
    win.pMoveListItem(index_INOUT, kClrGreen, kClrPurple, &new_index);
    SET_Ops().pSetCnt(win, kColGreen, kColPurple, -1, -1, -1);
    std::string link_no;
    INI_PutV(std::to_string(LST_ItemLinkSecNo(3, item, ";")), "Viewed", true, LST_ItemReqFile(item, link_no));
    shown_colour = kClrPurple;
    index_INOUT = new_index;
  }
  // 4.-5. The fragment of the link and the cached file shown.
  const std::string fragment = LST_LinkFragment(win.SetLinkArr()(LST_ItemIndex(CHUNK_Get(2, item))));
  if (!PG_ShowCached(file, address + fragment, new_win, page, LST_ItemCacheDir(item))) {
    // 7. Shown or not, the periodic version check gets its chance.
    SET_Host().VersionCheckDue();
    return false;
  }
  // 6. The record of the shown item and the status text.
  PgShowState& st = PG_ShowState();
  st.LastShownPage.item = index_INOUT;
  st.LastShownPage.colour = shown_colour;
  st.OwnIEShownPage = st.LastShownPage;
  st.OwnIEAltFile = other;
  std::string link_text, link_url, req_file;
  LST_ItemLinkInfo(LST_ItemIndex(CHUNK_Get(2, item)), win.SetLinkArr(), win.SetLinkSrcArr(), link_text, link_url,
                   req_file);
  web::IE_SetStatus(st.OwnIE, "Done. " + std::to_string(asked) + "/" + std::to_string(count) + " from " +
                                  LST_ColourName(colour, false) + " list. Link Was: " + link_text);
  // 7. A due check for a newer version runs.
  SET_Host().VersionCheckDue();
  return true;
}

std::int32_t LST_ChkListNotEmpty(const L_ListS& list, const std::string& list_name, bool show_msg) {
  const std::int32_t count = L_UbndS(list, -1);
  if (show_msg && count <= 0) {
    MB_UnloadDialogs("");
    MB_MsgOK("At present there are no entries in the " + list_name + " list." + gCR() + gCR() +
                 std::string(kLstEmptyListTail));
  }
  return std::max<std::int32_t>(count, 0);
}

}  // namespace velto
