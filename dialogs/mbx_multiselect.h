// The two-list multi-select dialog: the items still available on the left,
// the chosen ones on the right, both extended multi-select lists. "&Add -->"
// and "<-- R&emove" copy the selected items across, "Move &Up" and
// "Move Do&wn" (optional) set the sequence of the chosen items, and the
// optional word button selects every item containing a word. The dialog is
// shown again after each of these, until "&OK" (2), "&Cancel", Esc or the
// close box (1) or one of the caller's extra buttons (7, ExtraNo from 1).
//
// Contract:
// - Chosen is edited in place and holds the edits of every pass, also after
//   Cancel. One without storage becomes one blank element first; blank
//   elements are never shown and new items are appended after them.
// - ExactCase decides every comparison of items (finding, refusing
//   duplicates, moving): exact when true, ignoring case when false. The word
//   button always ignores case.
// - A button that needs a selection, pressed with none on its side, shows the
//   dialog again with the LEFT or RIGHT notice and changes nothing.
// - The window of each pass replaces the previous one; none is left when the
//   call returns. Failures of the progress reports (a pending 1066) reach
//   the caller.
#pragma once

#include <cstdint>
#include <string>

#include "common/core/arr.h"
#include "common/core/llist.h"
#include "common/core/vbtypes.h"

namespace velto {

struct MbxMultiSelectArgs {
  std::string ItemWord;
  std::string Msg;
  // Show each available item followed by Sep and its number.
  bool ShowNumbers = false;
  std::string Sep = " - ";
  // Order the available items by number, highest first, instead of by text.
  bool SortByNumber = false;
  bool ExactCase = false;
  bool WordFilter = false;
  bool UpDown = false;
  std::string SeqHintTail;
  // The dialog's default and minimum width in twips.
  std::int32_t MinWidth = 0;
  bool DblClickMoves = false;
  bool WordBoxFocus = false;
  std::string Hint1, Hint2;
  // Further buttons between "&OK" and "&Cancel" ("|" list).
  std::string ExtraButtons;
  // Out: the position of the extra button used, from 1.
  std::int32_t ExtraNo = 0;
};

// The caller's controls (CtlDefs, CtlVals, CtlLists) stand above the two
// lists; they are copied afresh for every pass and not written back.
std::int16_t MBX_MultiSelect(L_ListS& Chosen, const L_ListS& All, const L_ListL& Numbers, const L_ListS& Exclude,
                             const VbArray<std::string>& CtlDefs, const VbArray<std::string>& CtlVals,
                             const ARR_Tbl& CtlLists, MbxMultiSelectArgs& args);

// The available items: those of All in neither Chosen nor Exclude, sorted
// (by number, highest first, with SortByNumber; else as texts); one blank
// element when none is left.
L_ListS MBX_AvailableItems(const L_ListS& Chosen, const L_ListS& All, const L_ListL& Numbers,
                           const L_ListS& Exclude, const MbxMultiSelectArgs& args);

}  // namespace velto
