// Control captions, list contents and grids of the control builder: the text
// a table entry shows, the measuring of button captions, the loading of list,
// combo and grid rows from the control table, the restoring of a selection,
// combo text or grid cursor from the control-state record, the grid's set-up
// from its spec, and the Tag chunks the dialog's list events read:
//   6 double-click action (-1, -2, -3 or a dialog button number; else -2)
//   7 the grid may be sorted by the user
//   8 list key flag (true unless field 11 says otherwise)
//   9 click action (-1, -4 or a dialog button number; else -1)
//  10 rows carry their row numbers in ItemData
// A list loads exactly its own rows (see ctl_table.h); field 8 asks for fewer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/core/arr.h"
#include "common/core/vbtypes.h"
#include "dialogs/mb_state.h"
#include "platform/controls/flex_grid.h"
#include "platform/controls/label.h"

namespace velto {

std::string MB_CtlCaptionText(const VbArray<std::string>& fields, const std::string& value);
inline std::string MB_CtlCaption(const VbArray<std::string>& fields, const std::string& value) {
  return MB_CtlCaptionText(fields, value);
}
// A text shown as it stands in a caption that reads "&" as an access mark
// (a label, a button): each "&" doubled. For names the user gave (a set's
// name) that go into captions next to access keys of the program's own.
std::string MB_CaptionLiteral(std::string_view text);
// The label text of a message or label value: "&" doubled, "#H160#" an access-key "&".
std::string MB_LabelText(const std::string& value, bool any_case_token);

void MB_MeasureButtCaptions(platform::Label& measure, const MBButtspec& spec,
                            const std::string& captions, bool whole_list,
                            VbArray<std::string>& list_OUT, float& width_OUT);

// Loads the rows of list control i (ListBox, ComboBox or FlexGrid) and writes
// Tag chunks 6 and 9; `buttons` is the number of the dialog's own buttons.
void MB_LoadListRows(platform::Control& control, const VbArray<std::string>& fields,
                     const ARR_Tbl& CtlLists, std::int32_t i, std::int32_t buttons,
                     bool skip_blank);
// Content, selection and Tag chunks of a ListBox or ComboBox entry.
void MB_SetupListContent(platform::Control& control, const VbArray<std::string>& fields,
                         const ARR_Tbl& CtlLists, std::int32_t i, std::int32_t buttons);
// Rows, Tag chunk 7 and the set-up of a grid entry.
void MB_SetupGrid(platform::FlexGrid& grid, const VbArray<std::string>& fields,
                  const ARR_Tbl& CtlLists, std::int32_t i, std::int32_t buttons);

}  // namespace velto
