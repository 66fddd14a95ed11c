// The item viewer: a list of items across the top of a dialog and, below it,
// a multi-line text box with the full text of the selected item; a click on
// an item puts its text into the box at once. Buttons: "&OK" and the
// caller's extra buttons.
//
// Contract:
// - Texts(k + 1) is the text of item k (the caller fills Texts one place
//   after Items). The list shows Items(First) to the last item.
// - Result: the button used minus 1 (0 "&OK", Esc and the close box; 1 the
//   first extra button ...). Chosen: the selected list position minus First
//   (-1 - First when nothing is selected).
// - One viewer at a time: a second call while one is open fails with 1424
//   and leaves the open one untouched. The busy flag clears on every return,
//   a failure too.
// - A text the box refuses, when longer than 30,000 characters, is shown
//   cut to 30,000 characters with a ".... TRUNCATED due to error." line
//   after a notice; any other failure of the click reaches the form's Click
//   handler.
#pragma once

#include <cstdint>
#include <string>

#include "common/core/llist.h"
#include "common/core/vbtypes.h"
#include "platform/forms/control.h"

namespace velto {

class Msgbxform;

inline constexpr std::int32_t kErrViewerOpen = 1424;
// The single-click action that shows the item's text in the viewer's box.
inline constexpr std::int32_t kMbClickShowsText = -4;
// The longest text shown when the box refused the whole one.
inline constexpr std::size_t kMbxShownOnFailure = 30000;

struct MbxState {
  // Texts shifted by First: element i is Texts(i + First).
  L_ListS texts;
  // The text box's entry number in the viewer's control table.
  std::int32_t text_entry = 0;
  bool busy = false;
  void reset() { *this = MbxState(); }
};
MbxState& MBX_State();

std::int16_t MBX_ShowItem(const std::string& ItemWord, std::string& Msg_INOUT, const VbArray<std::string>& Items,
                          const VbArray<std::string>& Texts, std::int32_t& First_INOUT,
                          const std::string& ExtraButtons, std::int32_t& Chosen_OUT, std::int32_t Init,
                          const std::string& Options, std::string& Details_INOUT);

// The single-click action of a list (Tag chunk 9), only while the dialog is
// visible: a button number presses that button, -4 shows the item's text in
// the viewer's box (MBX_ShowClickedText), -1 does nothing.
void MB_ListClick(Msgbxform& dialog, platform::Control& list);

// The single-click action -4: shows the text of the list's selected item in
// the viewer's text box; nothing without a box or a selection.
void MBX_ShowClickedText(Msgbxform& dialog, platform::Control& list);

}  // namespace velto
