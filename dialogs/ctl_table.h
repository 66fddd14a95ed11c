// The dialog control table (MBCtlTable): three parallel arrays the caller
// owns and hands to MB_Dialog.
//   CtlDefs(k)  "<type>|~~|<spec fields joined by |~~|>" (element 0 empty)
//   CtlVals(k)  the value of control k in and out; element 0 receives the
//               dialog's last data
//   CtlLists    (k, 0) the control-state record of list control k, (k, j)
//               its row j (j from 1)
// Controls are numbered from 1 in the order added.
//
// Contract:
// - Every list keeps its own row count: the highest row j of its line of
//   CtlLists that was ever stored (an item stored as empty text counts; a
//   cell never stored does not). MB_PutCtlListRow with -1 appends after the
//   list's own last row, and the builder loads exactly that many rows (field
//   8 may ask for fewer, never more). A shorter list therefore never shows
//   the blank rows of a longer one.
// - The running button count is program-wide and shared by MB_AddButt and
//   MB_AddCmdButts, so table buttons and the dialog's own buttons number on.
// - Errors: 9710/9711/9712 when a definition or value cannot be stored, 6
//   when the 16-bit button count overflows, 71717 for blank-skipping without
//   row numbers; nothing is trapped here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/arr.h"
#include "common/core/vbtypes.h"

namespace velto {

using MbStrArr = VbArray<std::string>;

// The field separator of a control definition.
inline constexpr std::string_view kMbFieldSep = "|~~|";

// The six list types: "ListBox", "ComboBox", "Grid" with or without one "_".
bool MB_IsListType(std::string_view type_word);
// Re-creates the three arrays single-element.
void MB_ResetTable(MbStrArr& CtlDefs, MbStrArr& CtlVals, ARR_Tbl& CtlLists);

std::int32_t MB_AddCtl(std::string_view type_word, std::string_view spec, std::string_view value,
                       MbStrArr& CtlDefs, MbStrArr& CtlVals, ARR_Tbl& CtlLists, bool reset);
std::int16_t MB_AddButt(std::string_view caption, std::string& list_INOUT, VbBool& reset_INOUT);
std::string MB_AddCmdButts(bool reset_count, std::string_view spec, std::string_view captions,
                           MbStrArr& CtlDefs, MbStrArr& CtlVals, ARR_Tbl& CtlLists,
                           bool reset_table);
void MB_PutCtlListRow(std::string_view row_text, std::int32_t row, ARR_Tbl& CtlLists);
std::int32_t MB_AddCtlsFromArr(const MbStrArr& items, std::string_view marks, std::int32_t selected,
                               std::string_view type_word, std::string_view spec,
                               MbStrArr& CtlDefs, MbStrArr& CtlVals, ARR_Tbl& CtlLists, bool reset,
                               std::int32_t first, std::int32_t last);
// How many times a list row is entered in its control's selection record
// (0: the row is not selected), asked with the row's text.
using MbMarkCount = std::function<std::int32_t(const std::string& item)>;
// MB_AddCtlsFromArr over the whole array, with the rows to select told by
// `marks` instead of by a "|" list of texts: a caller that keeps its
// selection indexed marks the rows without joining its texts into a list
// that is then taken apart again.
std::int32_t MB_AddMarkedListCtl(const MbStrArr& items, const MbMarkCount& marks, std::string_view type_word,
                                 std::string_view spec, MbStrArr& CtlDefs, MbStrArr& CtlVals, ARR_Tbl& CtlLists);
std::int32_t MB_AddListCtlFromText(std::string_view items, std::string_view marks,
                                   std::int32_t selected, std::string_view type_word,
                                   std::string_view spec, MbStrArr& CtlDefs, MbStrArr& CtlVals,
                                   ARR_Tbl& CtlLists, bool reset);
void MB_SetFocusCtl(std::int32_t n, MbStrArr& CtlDefs);
std::int32_t MB_CountTableButtons(const MbStrArr& CtlDefs, const MbStrArr& CtlVals);
std::string MB_SplitCtlDef(std::string_view definition, MbStrArr& fields_OUT);
std::int32_t MB_ParseCtlState(std::string& record_INOUT, std::int32_t numbers_OUT[8],
                              std::string& rest_OUT, std::int32_t& first_plus_one_OUT,
                              VbBool& add_one_INOUT);
std::int32_t MB_CtlStateFromRow(std::int32_t& n_INOUT, const ARR_Tbl& CtlLists,
                                std::int32_t numbers_OUT[8], std::string& rest_OUT,
                                std::int32_t& first_plus_one_OUT, VbBool& add_one_INOUT);

// The text of cell (k, j) of the list table as ARR_Get2DStr gives it: a
// text cell is read in place, any other is converted into `held`.
const std::string& MB_ListCellText(const ARR_Tbl& CtlLists, std::int32_t k, std::int32_t j, std::string& held);

// The row numbers of a control-state record written as plain digits joined
// by "|" ("1|3|7"), read without the general number reader; false, with
// nothing read, for a record in any other form (the caller reads those the
// general way). An empty record names no rows.
bool MB_PlainRowNumbers(std::string_view record, std::vector<std::int32_t>& rows_OUT);

// The row count of list control k: its highest stored row (0 for none).
std::int32_t MB_ListRowCount(const ARR_Tbl& CtlLists, std::int32_t k);

}  // namespace velto
