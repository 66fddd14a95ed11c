#include "dialogs/ctl_table.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "dialogs/item_keys.h"
#include "dialogs/mb_state.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"

namespace velto {

namespace {

// Appends one element to a text array (dimensioning it 0..0 first when it has
// no storage) and returns the new upper bound.
std::int32_t Append(MbStrArr& arr, std::string_view text, std::int32_t err) {
  try {
    if (!arr.IsDimensioned()) arr.ReDim(0, 0);
    arr.ReDimPreserve(arr.UBound() + 1);
    arr(arr.UBound()) = std::string(text);
  } catch (const std::bad_alloc&) {
    runtime::Raise(err);
  }
  return arr.UBound();
}

std::string TypeWithoutUnderscore(std::string_view type_word) {
  if (!type_word.empty() && type_word.front() == '_') type_word.remove_prefix(1);
  return std::string(type_word);
}

std::int32_t RoundToLong(double x) {
  const double r = std::nearbyint(x);
  if (r > 2147483647.0 || r < -2147483648.0) runtime::Raise(runtime::kErrOverflow);
  return static_cast<std::int32_t>(r);
}

}  // namespace

bool MB_IsListType(std::string_view type_word) {
  const std::string t = TypeWithoutUnderscore(type_word);
  return t == "ListBox" || t == "ComboBox" || t == "Grid";
}

void MB_ResetTable(MbStrArr& CtlDefs, MbStrArr& CtlVals, ARR_Tbl& CtlLists) {
  CtlDefs.ReDim(0, 0);
  CtlVals.ReDim(0, 0);
  CtlLists.ReDim(0, 0, 0, 0);
}

const std::string& MB_ListCellText(const ARR_Tbl& CtlLists, std::int32_t k, std::int32_t j, std::string& held) {
  if (CtlLists.HasStorage() && k >= CtlLists.Lbound(1) && k <= CtlLists.Ubound(1) && j >= CtlLists.Lbound(2) &&
      j <= CtlLists.Ubound(2)) {
    const runtime::Variant& cell = CtlLists(k, j);
    if (cell.IsText()) return cell.Text();
  }
  held = ARR_Get2DStr(CtlLists, k, j);
  return held;
}

bool MB_PlainRowNumbers(std::string_view record, std::vector<std::int32_t>& rows_OUT) {
  // Nine digits always fit a Long; longer numbers take the general way.
  constexpr std::size_t kMaxPlainDigits = 9;
  rows_OUT.clear();
  if (record.empty()) return true;
  rows_OUT.reserve(static_cast<std::size_t>(std::count(record.begin(), record.end(), '|')) + 1);
  std::int32_t n = 0;
  std::size_t digits = 0;
  for (std::size_t i = 0; i <= record.size(); ++i) {
    if (i == record.size() || record[i] == '|') {
      if (digits == 0) break;
      rows_OUT.push_back(n);
      n = 0;
      digits = 0;
      if (i == record.size()) return true;
      continue;
    }
    const char c = record[i];
    if (c < '0' || c > '9' || ++digits > kMaxPlainDigits) break;
    n = n * 10 + (c - '0');
  }
  rows_OUT.clear();
  return false;
}

std::int32_t MB_ListRowCount(const ARR_Tbl& CtlLists, std::int32_t k) {
  if (!CtlLists.HasStorage() || k < CtlLists.Lbound(1) || k > CtlLists.Ubound(1)) return 0;
  for (std::int32_t j = CtlLists.Ubound(2); j >= 1 && j >= CtlLists.Lbound(2); --j) {
    if (!CtlLists(k, j).IsEmpty()) return j;
  }
  return 0;
}

std::int32_t MB_AddCtl(std::string_view type_word, std::string_view spec, std::string_view value,
                       MbStrArr& CtlDefs, MbStrArr& CtlVals, ARR_Tbl& CtlLists, bool reset) {
  // 1. A reset starts the table afresh.
  if (reset) MB_ResetTable(CtlDefs, CtlVals, CtlLists);
  // 2. The control table grows its lists one row at a time from here on.
  ARR_GrowStep() = 1;
  const std::string definition = std::string(type_word) + std::string(kMbFieldSep) + std::string(spec);
  // 3. List types keep their value as row 1.
  if (MB_IsListType(type_word)) {
    const std::int32_t n = Append(CtlDefs, definition, kErrListDefNotStored);
    ARR_Put2D(CtlLists, static_cast<std::int16_t>(n), 1, runtime::Variant(std::string(value)));
    if (!CtlVals.IsDimensioned()) CtlVals.ReDim(0, 0);
    CtlVals.ReDimPreserve(n);
    return n;
  }
  // 4. Other types keep their value in CtlVals.
  const std::int32_t n = Append(CtlDefs, definition, kErrDefNotStored);
  try {
    if (!CtlVals.IsDimensioned()) CtlVals.ReDim(0, 0);
    if (CtlVals.UBound() < n) CtlVals.ReDimPreserve(n);
    CtlVals(n) = std::string(value);
  } catch (const std::bad_alloc&) {
    runtime::Raise(kErrValNotStored);
  }
  return n;
}

std::int16_t MB_AddButt(std::string_view caption, std::string& list_INOUT, VbBool& reset_INOUT) {
  auto& count = MB_State().MB_ModuleButtCount;
  // 1. A reset starts the list and the count afresh.
  if (reset_INOUT != kFalse) {
    count = 0;
    list_INOUT.clear();
  }
  // 2. Later calls continue.
  reset_INOUT = kFalse;
  // 3. The count is 16-bit.
  if (count == 32767) runtime::Raise(runtime::kErrOverflow);
  ++count;
  // 4. The caption joins the list.
  list_INOUT = list_INOUT.empty() ? std::string(caption) : list_INOUT + "|" + std::string(caption);
  // 5. Its number.
  return count;
}

std::string MB_AddCmdButts(bool reset_count, std::string_view spec, std::string_view captions,
                           MbStrArr& CtlDefs, MbStrArr& CtlVals, ARR_Tbl& CtlLists,
                           bool reset_table) {
  auto& count = MB_State().MB_ModuleButtCount;
  // 1. A reset starts the count afresh.
  if (reset_count) count = 0;
  // 2. One button per caption.
  const std::int32_t m = TXT_CountOf(captions, "|", kTrue) + 1;
  // 3. The count is 16-bit; the group's numbers follow the count.
  if (count + m > 32767) runtime::Raise(runtime::kErrOverflow);
  std::string numbers;
  for (std::int32_t k = 1; k <= m; ++k) {
    if (k > 1) numbers += "|";
    numbers += std::to_string(count + k);
  }
  count = static_cast<std::int16_t>(count + m);
  // 4. One table entry holds the group.
  MB_AddCtl("CommandButton", spec, captions, CtlDefs, CtlVals, CtlLists, reset_table);
  // 5. The group's numbers, "|" joined.
  return numbers;
}

void MB_PutCtlListRow(std::string_view row_text, std::int32_t row, ARR_Tbl& CtlLists) {
  if (!CtlLists.HasStorage()) CtlLists.ReDim(0, 0, 0, 0);
  const std::int32_t k = CtlLists.Ubound(1);
  // -1 appends after this list's own last row, whatever longer lists hold.
  if (row == -1) row = MB_ListRowCount(CtlLists, k) + 1;
  ARR_Put2D(CtlLists, static_cast<std::int16_t>(k), static_cast<std::int16_t>(row),
            runtime::Variant(std::string(row_text)));
}

namespace {

// One list's rows for the table: the items first..last, the rows to mark
// (none without `marks`) and, without marks, the selected item's index.
struct ListRows {
  const MbStrArr& items;
  const MbMarkCount* marks;
  std::int32_t selected, first, last;
  bool reset;
};

std::int32_t AddListRows(const ListRows& in, std::string_view type_word, std::string_view spec,
                         MbStrArr& CtlDefs, MbStrArr& CtlVals, ARR_Tbl& CtlLists) {
  const MbStrArr& items = in.items;
  std::int32_t first = in.first, last = in.last;
  // 1. Skipping blank items needs row numbers (field 15).
  const bool skip_blank = IsTrueTxt(CHUNK_GetX(16, spec, kMbFieldSep, CHUNK_NoExclude)) != kFalse;
  const bool row_numbers = IsTrueTxt(CHUNK_GetX(15, spec, kMbFieldSep, CHUNK_NoExclude)) != kFalse;
  if (skip_blank && !row_numbers) runtime::Raise(kErrBlankSkipNeedsRowNumbers);
  // 2. The rows to mark as selected.
  const bool has_marks = in.marks != nullptr;
  // 3. The range, the whole array by default.
  if (first == -1) first = items.LBound();
  if (last == -1) last = items.UBound();
  auto blank = [&](std::int32_t i) { return runtime::IsBlank(items(i)); };
  // 4. Blank items before the first shown one are skipped.
  if (skip_blank) {
    for (std::int32_t i = first; i <= last; ++i) {
      if (!blank(i)) {
        first = i;
        break;
      }
    }
  }
  // 7. Marking enters the row (or its 0-based position) once per mark.
  std::int32_t n = 0;
  std::string marked;
  bool any_marked = false;
  auto mark = [&](std::int32_t i, std::int32_t row) {
    const std::int32_t count = (*in.marks)(items(i));
    if (count <= 0) return;
    const std::string entry = std::to_string(row_numbers ? row : row - 1);
    for (std::int32_t k = 0; k < count; ++k) {
      if (!marked.empty()) marked += '|';
      marked += entry;
    }
    any_marked = true;
  };
  // 5. The control, its first item as its value (row 1).
  n = MB_AddCtl(type_word, spec, items(first), CtlDefs, CtlVals, CtlLists, in.reset);
  marked = ARR_Get2DStr(CtlLists, n, 0);
  std::int32_t row = 1;
  if (has_marks) mark(first, row);
  // 6. The other items as further rows. With the table's growth step of 1
  // the rows' columns are made once, at the size the rows one by one would
  // reach, instead of the whole table being copied for every row.
  if (ARR_GrowStep() == 1) {
    std::int32_t last_row = 1;
    for (std::int32_t i = first + 1; i <= last; ++i) last_row += skip_blank && blank(i) ? 0 : 1;
    if (last_row <= 32767 && CtlLists.Ubound(2) < last_row) CtlLists.ReDimPreserveCols(last_row);
    if (last_row <= CtlLists.Ubound(2)) CtlLists.ReserveRow(n, last_row);
  }
  for (std::int32_t i = first + 1; i <= last; ++i) {
    if (skip_blank && blank(i)) continue;
    ++row;
    if (has_marks) mark(i, row);
    ARR_Put2D(CtlLists, static_cast<std::int16_t>(n), static_cast<std::int16_t>(row),
              runtime::Variant(items(i)));
  }
  if (any_marked) ARR_Put2D(CtlLists, static_cast<std::int16_t>(n), 0, runtime::Variant(marked));
  // 8. Without marks, the selected item's position.
  if (!has_marks && in.selected >= 0 && in.selected <= last) {
    ARR_Put2D(CtlLists, static_cast<std::int16_t>(n), 0, runtime::Variant(in.selected - first));
  }
  // 9. The control's number.
  return n;
}

}  // namespace

std::int32_t MB_AddCtlsFromArr(const MbStrArr& items, std::string_view marks, std::int32_t selected,
                               std::string_view type_word, std::string_view spec,
                               MbStrArr& CtlDefs, MbStrArr& CtlVals, ARR_Tbl& CtlLists, bool reset,
                               std::int32_t first, std::int32_t last) {
  // The marks are counted in an index so that marking stays linear: a row
  // is entered once per equal mark.
  MbStrArr mark_list;
  CHUNK_Split(marks, mark_list, 0, CHUNK_EscMark);
  ItemKeys marks_held(true);
  std::vector<std::int32_t> mark_count;
  if (!marks.empty()) {
    marks_held.Reserve(mark_list.Items().size());
    mark_count.reserve(mark_list.Items().size());
    for (const std::string& m : mark_list.Items()) {
      const auto [at, fresh] = marks_held.Insert(m);
      if (fresh) mark_count.push_back(0);
      ++mark_count[static_cast<std::size_t>(at)];
    }
  }
  const MbMarkCount count = [&](const std::string& item) {
    const std::int32_t at = marks_held.Find(item);
    return at < 0 ? 0 : mark_count[static_cast<std::size_t>(at)];
  };
  return AddListRows({items, marks.empty() ? nullptr : &count, selected, first, last, reset}, type_word, spec,
                     CtlDefs, CtlVals, CtlLists);
}

std::int32_t MB_AddMarkedListCtl(const MbStrArr& items, const MbMarkCount& marks, std::string_view type_word,
                                 std::string_view spec, MbStrArr& CtlDefs, MbStrArr& CtlVals, ARR_Tbl& CtlLists) {
  return AddListRows({items, &marks, -1, -1, -1, false}, type_word, spec, CtlDefs, CtlVals, CtlLists);
}

std::int32_t MB_AddListCtlFromText(std::string_view items, std::string_view marks,
                                   std::int32_t selected, std::string_view type_word,
                                   std::string_view spec, MbStrArr& CtlDefs, MbStrArr& CtlVals,
                                   ARR_Tbl& CtlLists, bool reset) {
  MbStrArr list;
  CHUNK_Split(items, list, 0, CHUNK_EscMark);
  return MB_AddCtlsFromArr(list, marks, selected, type_word, spec, CtlDefs, CtlVals, CtlLists,
                           reset, -1, -1);
}

void MB_SetFocusCtl(std::int32_t n, MbStrArr& CtlDefs) {
  for (std::int32_t k = 1; k <= CtlDefs.UBound(); ++k) {
    if (k == n) {
      CHUNK_PutX(8, CtlDefs(k), kMbFieldSep, CHUNK_NoExclude, "True");
    } else if (!CHUNK_GetX(8, CtlDefs(k), kMbFieldSep, CHUNK_NoExclude).empty()) {
      CHUNK_PutX(8, CtlDefs(k), kMbFieldSep, CHUNK_NoExclude, "");
    }
  }
}

std::int32_t MB_CountTableButtons(const MbStrArr& CtlDefs, const MbStrArr& CtlVals) {
  std::int32_t count = 0;
  if (!CtlDefs.IsDimensioned()) return 0;
  for (std::int32_t k = 1; k <= CtlDefs.UBound(); ++k) {
    MbStrArr fields;
    if (MB_SplitCtlDef(CtlDefs(k), fields) != "CommandButton") continue;
    if (CtlVals.IsDimensioned() && k <= CtlVals.UBound()) count += CHUNK_Count(CtlVals(k));
  }
  return count;
}

std::string MB_SplitCtlDef(std::string_view definition, MbStrArr& fields_OUT) {
  CHUNK_SplitX(definition, kMbFieldSep, CHUNK_NoExclude, fields_OUT, 0, CHUNK_EscMark);
  return TypeWithoutUnderscore(fields_OUT(fields_OUT.LBound()));
}

std::int32_t MB_ParseCtlState(std::string& record_INOUT, std::int32_t numbers_OUT[8],
                              std::string& rest_OUT, std::int32_t& first_plus_one_OUT,
                              VbBool& add_one_INOUT) {
  // 1. The record's chunks, from 1.
  MbStrArr items;
  CHUNK_Split(record_INOUT, items, 1, CHUNK_EscMark);
  auto item = [&](std::int32_t i) {
    return items.IsDimensioned() && i >= items.LBound() && i <= items.UBound() ? items(i) : std::string();
  };
  // 2. The first eight are numbers.
  for (int k = 0; k < 8; ++k) numbers_OUT[k] = RoundToLong(TXT_Val(item(k + 1)));
  // 3. The rest from chunk 9 on.
  const bool has_rest = items.IsDimensioned() && items.UBound() >= 9;
  rest_OUT = has_rest ? CHUNK_Join(items, 9, CHUNK_EscMark) : std::string();
  // 4. The current row plus one.
  first_plus_one_OUT = numbers_OUT[0] + 1;
  // 5. 0-based positions become 1-based rows.
  if (add_one_INOUT != kFalse) {
    for (int k = 0; k < 8; ++k) numbers_OUT[k] += 1;
    if (has_rest) {
      for (std::int32_t i = 9; i <= items.UBound(); ++i) {
        const double v = runtime::VarCDbl(runtime::Variant(items(i))) + 1;
        items(i) = runtime::VarCStr(runtime::Variant(v));
      }
      rest_OUT = CHUNK_Join(items, 9, CHUNK_EscMark);
    }
  }
  // 6. The current row.
  return numbers_OUT[0];
}

std::int32_t MB_CtlStateFromRow(std::int32_t& n_INOUT, const ARR_Tbl& CtlLists,
                                std::int32_t numbers_OUT[8], std::string& rest_OUT,
                                std::int32_t& first_plus_one_OUT, VbBool& add_one_INOUT) {
  std::string record = ARR_Get2DStr(CtlLists, n_INOUT, 0);
  return MB_ParseCtlState(record, numbers_OUT, rest_OUT, first_plus_one_OUT, add_one_INOUT);
}

}  // namespace velto
