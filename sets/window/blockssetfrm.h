// BlocksSetfrm, the set window: the on-screen home of one loaded set. Six
// coloured counters and three label buttons stand on a picture box; the
// window holds the set's link arrays and its five coloured lists, carries the
// main menu (shown as a pop-up) and hosts a deferred-action timer for the
// actions run on the set.
//
// Identity. The Tag is "BLOCKSSETFRM|<clock>|<n>": the kind, the clock value
// (seconds since midnight) when the window loaded, and a number counting the
// set windows of this process, so windows made within one clock tick still
// differ. Code that looks for one particular window compares the window
// itself, never the Tag.
//
// Lists. Each colour list (0 Blue, 1 Red, 2 Amber, 3 Green, 5 Purple) keeps a
// permanent blank element 0; items run from 1 to the upper bound, so the
// upper bound is the number of items. Page indexes are 32-bit throughout.
// The result intake moves many items out of a list in a row; each move
// leaves a hole instead of shifting the rest of the list, and the list
// closes up once, the first time anything else reads it (ColourList,
// NxtInxOf, the list operations). pUbndLst and the counters count around
// the holes, so a run of results never closes the list per result.
//
// Entry points other code uses (by these names): the list store
// (pPutArr_Inx, pUbndLst, pSetgColrList, pMoveListItem, pGetListItmsForUAU,
// set_lists.cpp), the result intake (pRecdOrFailedUAU, set_result_items.cpp),
// the duplicate removal (pDeleteFromMultiLists_DupeItems, set_dupe_lists.cpp,
// each list walked by the store's LST_DeleteDupes through SET_Ops), the
// deferred-action host (pGetDoAcParms, pDoAcFromTmr,
// set_doac.cpp) and, through pDoAcFromTmr only, the menu-code dispatcher
// (DoMnuKeys, AllMnuKeys, set_dispatch.cpp) with the non-menu codes
// (DoNonMnuKeys, set_nonmnu.cpp). The menu handlers run in one frame
// (RunHandler, set_handlers.cpp). The page engine reaches the window
// through its SetWin view (View(), set_win_view.h).
//
// Events. Every handler returns at once while events are off (a guarded
// event pump runs), shows the hourglass while it works and reports a failure
// under its own name. The close box pressed inside a guarded pump is not
// lost: the unload is cancelled and the close comes again once the pump has
// returned.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/core/llist.h"
#include "common/ui/doac.h"
#include "platform/controls/label.h"
#include "platform/controls/menu.h"
#include "platform/controls/picture_box.h"
#include "platform/controls/timer.h"
#include "platform/forms/control.h"
#include "platform/forms/control_array.h"
#include "platform/forms/form.h"
#include "sets/state/set_state.h"
#include "sets/window/set_win_view.h"

namespace velto {

inline constexpr std::string_view kSetWinKind = "BLOCKSSETFRM";

// The non-menu codes every set window accepts, and the debug-mode tail.
inline constexpr std::string_view kNonMnuCodeList =
    "-ShwNxt|-ShwNxtNewWin|-LstItms|-SwtchColr|-HL|RClick|DblClick|88|-redspcur|-U|-R|-L|-S|-E|"
    "-togadr|Dummy add split at End list|-V|-GrabSel|-GrabAll|-GrabList|-GrabImgs|-FFGr|-FFPu|"
    "-FFAm|-K|FA|-SelSvdForms|-GrabByNmr|";
inline constexpr std::string_view kNonMnuCodeListDebug = "LookUnder|Dummy add split at End list|";

class SetLinkIndex;
class SetPageIndex;
class BlocksSetfrm;

// The current set window: the window behind SET_State().CurrentSetWin while
// it is loaded, else nullptr.
BlocksSetfrm* SET_CurrentWin();
void SET_SetCurrentWin(const std::shared_ptr<BlocksSetfrm>& frm);

class BlocksSetfrm : public platform::Form, public DoAcHost {
 public:
  BlocksSetfrm();

  // ---- public properties ----
  std::string dSetSecName;
  std::string dCDSPinis;
  std::int32_t dNxtInxBtoShow = 0;
  std::int32_t dNxtInxAtoShow = 0;
  std::int32_t dNxtInxGtoShow = 0;
  std::int32_t dNxtInxRtoShow = 0;
  std::int32_t dNxtInxPtoShow = 0;
  std::string dUbnd_Mnu_z_;
  std::int32_t dProcessingAc = 0;
  std::string dFromPAFN_Set;

  // ---- controls ----
  platform::ControlArray<platform::Label>& fCnt = AddArray<platform::Label>("fCnt");
  platform::ControlArray<platform::Label>& fButt = AddArray<platform::Label>("fButt");
  platform::PictureBox& fPicAll = Add<platform::PictureBox>("fPicAll");
  platform::ControlArray<platform::Timer>& fDoActmrArr = AddArray<platform::Timer>("fDoActmr");
  // The menu item of a menu code ("EZ", "HOARDIXMENU", "Z_(0)" ...); nullptr
  // for a code the menu does not have.
  platform::Menu* MenuOf(const std::string& code) const;
  platform::Menu& fMnu_HoardixMenu() const { return *MenuOf("HOARDIXMENU"); }

  // ---- form events ----
  void Form_Load() override;
  void Form_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y) override;
  void Form_DragOver(platform::Control& Source, float X, float Y, std::int16_t State) override;
  void Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) override;
  void Form_QueryUnload(std::int16_t& Cancel, std::int16_t UnloadMode) override;
  // A press at form coordinates; Mode 1 for the form and the picture box,
  // the press's Shift value for counters and buttons (a drag only with Shift).
  void MouseDownAt(std::int16_t Button, std::int16_t Mode, float X, float Y);
  void DragMoveTo(float X, float Y);
  // The modifier value of the last mouse press (read by the counters' Click).
  std::int16_t LastPressMode() const { return dLastPressMode; }

  // ---- counters and show-next choice (set_counters.cpp, set_counter_events.cpp) ----
  // Refreshes the counters of up to five lists (-1, 4 or another value: none)
  // and lays the panel out once when a width changed.
  void pSetCnt(std::int16_t ClrInx1_IN, std::int16_t ClrInx2_IN = -1, std::int16_t ClrInx3_IN = -1,
               std::int16_t ClrInx4_IN = -1, std::int16_t ClrInx5_IN = -1);
  // Sets a list's show-next index (when 0 or more) and opens its dialog.
  void pShowList(std::int16_t Cinx_IN, std::int32_t SetListIndex_IN = -1);

  // ---- list store ----
  std::int32_t pPutArr_Inx(std::int32_t WhichArr_IN, std::int32_t Inx_IN, const std::string& Value_IN,
                           std::int32_t UQOpt_IN, std::int16_t Cinx_IN = -1,
                           bool NoChkChangeWidthUnlessIncrLen_IN = false);
  std::int32_t pUbndLst(std::int16_t Cinx_IN);
  void pSetgColrList(std::int16_t Cinx_IN);
  void pMoveListItem(std::int32_t FromListIndex_IN, std::int16_t FromCInx_IN, std::int16_t ToCInx_IN,
                     std::int32_t* ToListIndex_OUT = nullptr);
  void pGetListItmsForUAU(std::int16_t Cinx_IN, const L_ListL& UsersInxUAU_IN, L_ListS& ListItems_OUT,
                          L_ListL& ListIndexes_OUT);
  // The colour list of a ColourInx (nullptr: the number names no list) and
  // its show-next index.
  // Both close up the list's holes first.
  L_ListS* ColourList(std::int16_t cinx);
  std::int32_t* NxtInxOf(std::int16_t cinx);
  // The list as stored, holes included (nullptr: no list), and whether a
  // position of it is a hole.
  L_ListS* StoredList(std::int16_t cinx);
  bool IsHole(std::int16_t cinx, std::int32_t pos) const;
  // The links change only through pPutArr_Inx, which keeps their index in
  // step; readers get the list itself.
  const L_ListS& SetLinkArr() const { return dSetLinkArr; }
  // Where each page's items sit in Blue (set_page_index.h); the list store
  // reports its removals and appends to it.
  SetPageIndex& BlueIndex();
  L_ListS& SetLinkSrcArr() { return dSetLinkSrcArr; }
  // The window as the page engine sees it (set_win_view.h).
  SetWinView& View() { return dView; }

  // ---- result intake and duplicate removal (set_result_items.cpp, set_dupe_lists.cpp) ----
  void pRecdOrFailedUAU(std::int32_t ResultID, std::int32_t InxUAUPassed_IN,
                        const std::string& AddToCDSXInxUAUReq_INOUT, std::int32_t Whyfailed_IN, bool Retry_IN,
                        bool HaveUSedFileWithErr_IN, const L_ListL& LstInxUAUTopLevelUsersOfFile_IN);
  void pDeleteFromMultiLists_DupeItems(const std::string& CDSCinxListsInSeqToChk_IN = "1|0|2|3|5",
                                       std::int32_t* CntRemd_OUT = nullptr, const std::string& PisInfoPfx_IN = {},
                                       bool ChkAllLddSets_IN = true);
  // Opens the items-required dialog for rows CDSSelRows_IN (a "|" list of
  // list indexes) of colour list Cinx_IN and returns its result; False when
  // nothing was opened (events off, or no such list). Reports its errors
  // under its own name (set_items_reqd.cpp).
  bool pDepList4CDSInxes(std::int16_t Cinx_IN, std::string CDSSelRows_IN);

  // ---- deferred actions (DoAcHost) ----
  platform::ControlArray<platform::Timer>& DoAcTimers() override { return fDoActmrArr; }
  std::int32_t& dDoAcTmr_MaxInx() override { return dDoAcTmr_MaxInx_; }
  std::int32_t& dDoAcTmr_MaxInxFixed() override { return dDoAcTmr_MaxInxFixed_; }
  void pGetDoAcParms(std::int32_t& Ac_IN) override;
  // The host form of the scheduler engine: a description (-2) or the
  // all-codes text (-3, taken and cleared) comes back in Parm.
  void pDoAcFromTmr(std::int32_t& Ac_IN, std::string& Parm_IN) override;
  std::string pDoAcFromTmr(std::int32_t Ac_IN, const std::string& Parm_IN = {});
  void fDoActmr_Timer(std::int16_t Index);

  // ---- menu codes ----
  std::string DoMnuKeys(const std::string& MnuAltKeys_IN, const std::string& Action_IN,
                        bool DoEvenifNotVisEna_IN);
  std::string DoMnuKeysx(const std::string& MnuAltKeys_IN, const std::string& Action_IN,
                         bool DoEvenifNotVisEna_IN);
  std::string AllMnuKeys() const;
  // Runs a menu handler's body (fMnu_EZ_Click, set_menu_handlers.h) in the
  // handler frame under the handler's name; the index is the control-array
  // element for the user-menu handlers.
  void RunHandler(MnuHandler handler, std::int16_t index = -1);
  const std::string& NonMnuCodeList() const { return dNonMnuCodeList; }

 private:
  void DoNonMnuKeys(const std::string& Code, const std::string& Action, std::string& Text_OUT,
                    bool& Handled_OUT);
  void RunNonMnuCode(const std::string& code);
  void NonMnuRClick();
  std::string ServeMenuCode(const std::string& code, const std::string& action, bool force);
  void BuildMenus();
  void WireEvents();
  void WireCounterEvents();
  void fCnt_Click(std::int16_t Index);
  void fCnt_MouseDown(std::int16_t Index, std::int16_t Button, std::int16_t Shift, float X, float Y);
  void fCnt_MouseUp(std::int16_t Index, std::int16_t Button, std::int16_t Shift);
  void fButt_Click(std::int16_t Index);
  void StartupPauseDialog();
  // ---- the list store's holes (set_lists.cpp) ----
  // Takes item `pos` (1..upper bound, not a hole) out of list `from`,
  // leaving a hole, and appends it to list `to` (none: the item goes).
  void MoveLeavingHole(std::int32_t pos, std::int16_t from, std::int16_t to);
  // Closes up the holes of one list: the items keep their order, and the
  // show-next index stays on the same item (or the one before a gone one).
  void CloseHoles(std::int16_t cinx);
  void ForgetHoles();
  // ---- the links (set_lists.cpp) ----
  // L_PutS on dSetLinkArr with its uniqueness test answered by dLinkIndex,
  // which follows every change made here.
  std::int32_t PutLink(std::int32_t inx, const std::string& value, std::int16_t uq);

  std::int32_t dDoAcTmr_MaxInx_ = 0;
  std::int32_t dDoAcTmr_MaxInxFixed_ = 0;
  float dDragAnchorX = 0;
  float dDragAnchorY = 0;
  std::int16_t dLastPressMode = 0;
  std::string dNonMnuCodeList;
  L_ListS dSetLinkArr;
  L_ListS dSetLinkSrcArr;
  // Indexed by ColourInx; element 4 is never used.
  std::array<L_ListS, 6> dColourLists;
  // Per colour list: which positions are holes, and how many.
  struct ListHoles {
    std::vector<std::uint8_t> at;
    std::int32_t count = 0;
  };
  std::array<ListHoles, 6> dHoles;
  std::shared_ptr<SetPageIndex> dBlueIndex;
  // Where each link first sits in dSetLinkArr, for the duplicate check of
  // pPutArr_Inx (set_link_index.h).
  std::shared_ptr<SetLinkIndex> dLinkIndex;
  std::map<std::string, platform::Menu*> dMenus;
  // A close box reached inside a guarded pump is already posted again.
  bool dClosePosted = false;
  SetWinView dView{*this};
};

}  // namespace velto
