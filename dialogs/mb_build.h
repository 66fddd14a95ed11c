// The control builder: turns a control table (ctl_table.h) into controls on
// a freshly loaded Msgbxform, from the layout cursor's Y downwards.
//
// For each definition it takes an element of the array of its kind (element
// 0 for the first of the kind, else the element of its table number),
// records "<kind>|<element>" in the register, places it (Top = Y, Left =
// LeftMargin, default height, full available width, end of the tab order),
// gives it the base font and the definition's font variation, its caption, value and
// state, and advances Y. Entries whose type starts with "_" join the row of
// the entry before. Table command-button groups take the button numbers
// after ButtCount; "AddButtons before RestCtls" places the dialog's own rows
// at that point. A button group wider than the form widens it, or asks for a
// rebuild at the maximum width (Rerun).
#pragma once

#include <cstdint>
#include <string>

#include "common/core/arr.h"
#include "dialogs/mb_instances.h"
#include "dialogs/mb_state.h"
#include "dialogs/msgbxform.h"

namespace velto {

void MB_BuildCtls(Msgbxform& dialog, const MBBaseFont& base, MBLayoutPos& pos, MBButtspec& spec,
                  float max_form_width, MbFirstOfKind& first_of_kind, MbRegister& reg,
                  const VbArray<std::string>& dialog_captions, VbArray<std::string>& CtlDefs,
                  VbArray<std::string>& CtlVals, ARR_Tbl& CtlLists, std::int32_t number_offset,
                  std::int32_t start_button_count);

}  // namespace velto
