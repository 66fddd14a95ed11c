// The dialog engine: one call of MB_Dialog builds a fresh Msgbxform from a
// message, a button list, an option string (mb_options.h), a title and a
// control table (ctl_table.h); sizes it to its content within the work area,
// shows it modally and returns the number of the button used, with the
// controls' values written back into the caller's arrays.
//
// Contract:
// - Buttons: a "|" caption list, or a style number 0..5 ("&OK", "&OK|&Cancel",
//   "&Abort|&Retry|&Ignore", "&Yes|&No|&Cancel", "&Yes|&No", "&Retry|&Cancel");
//   any other number is one caption. Buttons are numbered from 1 after the
//   table's own command buttons. Esc and the close box press the cancel
//   button (style 0: OK; 1, 3, 4, 5: the last; 2: none; "Esc=" overrides).
// - Result: a button number; -2 for a key hide; the cancel number for the
//   close-at-release marker; 0 when nothing set one ("No show"). -1 (a
//   form's request to build again) is never returned: the dialog is rebuilt
//   with the values read back so far. A form taller than the work area is
//   rebuilt once at the work-area width.
// - Title: "" the program title; "-x" the program title, a blank and "-x".
// - CtlVals(0) receives the last-key record; Details chunks 1-4 receive
//   KeyHidden, the final Width, Height and the last-key record (other chunks
//   are kept).
// - Read back: a text box's Text, an option button's "True"/"False", a check
//   box's "0"/"1"/"2", CtlLists(i, 0) for lists (see the table's state
//   records; a multi-selection as "1|3", "-1" for none), combos
//   ("<ListIndex>|<Text>") and grids (the cursor record).
// - With NoHide the window stays open and Dialog keeps it; otherwise the
//   instance is unloaded and Dialog is left empty.
// - No error is trapped: failures reach the caller.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/core/arr.h"
#include "common/core/vbtypes.h"
#include "dialogs/msgbxform.h"
#include "runtime/variant.h"

namespace velto {

std::int16_t MB_Dialog(const std::string& Msg, const runtime::Variant& Buttons,
                       const runtime::Variant& Options, const std::string& Title,
                       VbArray<std::string>& CtlDefs, VbArray<std::string>& CtlVals,
                       ARR_Tbl& CtlLists, std::string& Details,
                       std::shared_ptr<Msgbxform>& Dialog);

// The caption rule of the dialog's title.
std::string MB_DialogCaption(const std::string& title);

}  // namespace velto
