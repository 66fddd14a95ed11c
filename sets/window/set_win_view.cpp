/*
 * Carries the page engine's calls to the members of BlocksSetfrm, and gives the engine callbacks
 * that lead back to the loaded set windows. A call on a SetWinView goes straight to the window it
 * refers to, so nothing is cached between calls. The callbacks work the other way: they look
 * through the platform's forms, or take the current set window, at the moment they are called. The
 * current set window in SET_State() is the shared state at stake, and the view's destructor keeps
 * it from dangling.
 */
#include "sets/window/set_win_view.h"

#include <vector>

#include "common/core/llist.h"
#include "common/text/chunk.h"
#include "pages/lst_items.h"
#include "pages/sets_settings.h"
#include "platform/controls/menu.h"
#include "runtime/vb_error.h"
#include "sets/window/blockssetfrm.h"
#include "sets/state/set_host.h"
#include "sets/window/set_counters.h"
#include "sets/state/set_state.h"

namespace velto {

namespace {

// The menu item of that control name; error 438 for any other name.
platform::Menu& MenuItem(const BlocksSetfrm& frm, const std::string& name) {
  // The pointer form of the cast gives nullptr for a control that is not a menu, so that case ends
  // in the VB error and not in std::bad_cast.
  auto* item = dynamic_cast<platform::Menu*>(&frm.ControlByName(name));
  if (item == nullptr) runtime::Raise(runtime::kErrPropertyNotSupported);
  return *item;
}

// The colour lists and link arrays by the page engine's numbers: a colour,
// or -1 SetLinkArr and -2 SetLinkSrcArr.
const L_ListS* ListOf(BlocksSetfrm& frm, std::int16_t which) {
  // The two link numbers are picked off first; every other number is asked of ColourList.
  if (which == kArrLinks) return &frm.SetLinkArr();
  if (which == kArrLinkSrcs) return &frm.SetLinkSrcArr();
  return frm.ColourList(which);
}

// The final cast is what makes the static_cast to BlocksSetfrm valid in the callbacks below; the
// Tag is read only from a loaded form.
bool IsSetWindow(const platform::Form& f) {
  return f.IsLoaded() && CHUNK_Get(1, f.Tag()) == kSetWinKind && dynamic_cast<const BlocksSetfrm*>(&f) != nullptr;
}

}  // namespace

SetWinView::~SetWinView() {
  SetsState& st = SET_State();
  // Closing a window that is not the current one must leave the current one in place.
  if (st.CurrentSetWin == this) st.CurrentSetWin = nullptr;
}

std::string SetWinView::dSetSecName() const { return frm_.dSetSecName; }

std::int32_t SetWinView::dNxtInxToShow(std::int16_t colour) const {
  const std::int32_t* nxt = frm_.NxtInxOf(colour);
  // A colour without a counter reads as 0.
  return nxt != nullptr ? *nxt : 0;
}

std::string SetWinView::dCDSPinis() const { return frm_.dCDSPinis; }

void SetWinView::SetCDSPinis(const std::string& value) { frm_.dCDSPinis = value; }

bool SetWinView::MenuChecked(const std::string& item) const { return MenuItem(frm_, item).Checked(); }

void SetWinView::SetMenuChecked(const std::string& item, bool checked) { MenuItem(frm_, item).SetChecked(checked); }

std::int32_t SetWinView::pPutArr_Inx(std::int16_t which, std::int32_t inx, const std::string& value,
                                     std::int16_t uq, std::int16_t cinx, bool no_width_check) {
  return frm_.pPutArr_Inx(which, inx, value, uq, cinx, no_width_check);
}

void SetWinView::pMoveListItem(std::int32_t from_index, std::int16_t from_c, std::int16_t to_c,
                               std::int32_t& to_index_OUT) {
  frm_.pMoveListItem(from_index, from_c, to_c, &to_index_OUT);
}

void SetWinView::pSetCnt(std::int16_t c1, std::int16_t c2, std::int16_t c3, std::int16_t c4, std::int16_t c5) {
  frm_.pSetCnt(c1, c2, c3, c4, c5);
}

std::int32_t SetWinView::pUbndLst(std::int16_t colour) const { return frm_.pUbndLst(colour); }

// The link entry is element <chunk 2 of the item> of SetLinkArr, its source
// element <chunk 2 of the entry> of SetLinkSrcArr; a link index outside the
// link list gives an empty text, address and request file.
std::string SetWinView::LinkTextForListItem(const std::string& item, std::string& url_OUT,
                                            std::string& req_file_OUT) const {
  // Cleared before the range test, so an early return leaves no values of a former call with the
  // caller.
  url_OUT.clear();
  req_file_OUT.clear();
  const auto link = static_cast<std::int32_t>(CHUNK_GetN(2, item));
  const L_ListS& links = frm_.SetLinkArr();
  // The upper bound is inclusive: with a bound of 4, link 4 is looked up and link 5 returns empty.
  if (link < 0 || link > L_UbndS(links, -1)) return {};
  std::string text;
  LST_ItemLinkInfo(link, links, frm_.SetLinkSrcArr(), text, url_OUT, req_file_OUT);
  return text;
}

std::string SetWinView::ListItem(std::int16_t colour, std::int32_t inx) const {
  const L_ListS* list = ListOf(frm_, colour);
  return list != nullptr ? L_GetS(*list, inx, "") : std::string();
}

BlocksSetfrm* SET_WindowOf(SetWin& win) {
  auto* view = dynamic_cast<SetWinView*>(&win);
  return view != nullptr ? &view->Window() : nullptr;
}

void SET_InstallServices() {
  SetWinServices& s = SET_Services();
  s.LoadedSetWins = [] {
    std::vector<SetWin*> wins;
    for (platform::Form& f : platform::Forms()) {
      if (IsSetWindow(f)) wins.push_back(&static_cast<BlocksSetfrm&>(f).View());
    }
    return wins;
  };
  s.LST_MarkedColours = [](SetWin& win) {
    BlocksSetfrm* frm = SET_WindowOf(win);
    // The unqualified name is the free function, not the service being assigned, so this does not
    // call itself.
    return frm != nullptr ? LST_MarkedColours(*frm) : std::string();
  };
  s.IE_QueueStatusMsg = [](const std::string& text) {
    BlocksSetfrm* frm = SET_CurrentWin();
    if (frm == nullptr) {
      for (platform::Form& f : platform::Forms()) {
        if (IsSetWindow(f)) {
          frm = &static_cast<BlocksSetfrm&>(f);
          break;
        }
      }
    }
    // The search only settles whether a set window exists; the text itself goes to SET_Host().
    if (frm == nullptr) {
      SET_NotAvailable("IE_QueueStatusMsg without a set window");
      return;
    }
    (void)frm;
    SET_Host().QueueStatusMsg(text, false);
  };
}

}  // namespace velto
