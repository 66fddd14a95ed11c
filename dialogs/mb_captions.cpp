#include "dialogs/mb_captions.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/core/err.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "common/ui/ctl.h"
#include "dialogs/ctl_table.h"
#include "dialogs/grid.h"
#include "dialogs/mb_instances.h"
#include "runtime/text.h"

namespace velto {

using platform::ComboBox;
using platform::Control;
using platform::FlexGrid;
using platform::ListBox;
using platform::ListControl;

std::string MB_CaptionLiteral(std::string_view text) { return TXT_Replace(text, "&", "&&", kTrue); }

std::string MB_LabelText(const std::string& value, bool any_case_token) {
  std::string text = MB_CaptionLiteral(value);
  return TXT_Replace(text, "#H160#", "&", any_case_token ? kFalse : kTrue);
}

std::string MB_CtlCaptionText(const VbArray<std::string>& fields, const std::string& value) {
  // 1. The type without its row mark.
  std::string t = fields.IsDimensioned() ? fields(fields.LBound()) : std::string();
  if (!t.empty() && t.front() == '_') t.erase(0, 1);
  // 2. Option buttons and check boxes show their field 1.
  if (t == "OptionButton" || t == "CheckBox") return MB_Field(fields, 1);
  // 3. A label shows its value.
  if (t == "Label") return MB_LabelText(value, false);
  // 4. Other controls have no caption.
  return {};
}

void MB_MeasureButtCaptions(platform::Label& measure, const MBButtspec& spec,
                            const std::string& captions, bool whole_list,
                            VbArray<std::string>& list_OUT, float& width_OUT) {
  // 1. The captions, from 1.
  CHUNK_Split(captions, list_OUT, 1, CHUNK_EscMark);
  const std::int32_t m = captions.empty() ? 0 : list_OUT.UBound();
  // 2. Plain style first.
  measure.SetFontBold(false);
  measure.SetFontItalic(false);
  measure.SetFontUnderline(false);
  auto names = [&](const std::string& list) {
    for (std::int32_t b = spec.ButtCount + 1; b <= spec.ButtCount + m; ++b) {
      if (list.find("|" + std::to_string(b) + "|") != std::string::npos) return true;
    }
    return false;
  };
  if (whole_list) {
    // 3. For the whole list: a style any button has.
    if (!spec.BoldList.empty()) measure.SetFontBold(true);
    if (!spec.ItiList.empty()) measure.SetFontItalic(true);
    if (!spec.UndrList.empty()) measure.SetFontUnderline(true);
  } else {
    // 4. For a group: a style one of its buttons has.
    if (names(spec.BoldList)) measure.SetFontBold(true);
    if (names(spec.ItiList)) measure.SetFontItalic(true);
    if (names(spec.UndrList)) measure.SetFontUnderline(true);
  }
  // 5. The widest caption, 600 at least.
  width_OUT = spec.MinCaptWidth;
  for (std::int32_t k = 1; k <= m; ++k) {
    measure.SetCaption(list_OUT(k));
    width_OUT = std::max(width_OUT, measure.Width());
  }
  // 6. The measuring label is left empty.
  measure.SetCaption("");
}

namespace {

std::int32_t WholeNumber(const std::string& text) {
  const double v = std::nearbyint(TXT_Val(text));
  if (v > 2147483647.0 || v < -2147483648.0) runtime::Raise(runtime::kErrOverflow);
  return static_cast<std::int32_t>(v);
}

// Chunk 6 or 9 from a spec field: the accepted codes as written, else the default.
std::string ActionCode(const VbArray<std::string>& fields, std::int32_t field, std::int32_t need,
                       std::initializer_list<double> codes, std::int32_t buttons, const char* dflt) {
  if (MB_FieldCount(fields) > need) {
    const std::string written = fields(field);
    const double v = TXT_Val(written);
    const bool code = std::find(codes.begin(), codes.end(), v) != codes.end();
    if (!runtime::Trim(written).empty() && (code || (v >= 1 && v <= buttons && v == std::floor(v)))) {
      return written;
    }
  }
  return dflt;
}

}  // namespace

void MB_LoadListRows(Control& control, const VbArray<std::string>& fields, const ARR_Tbl& CtlLists,
                     std::int32_t i, std::int32_t buttons, bool skip_blank) {
  const std::int32_t f = MB_FieldCount(fields);
  auto* grid = dynamic_cast<FlexGrid*>(&control);
  auto* list = dynamic_cast<ListControl*>(&control);
  // 1. The list's own rows; field 8 may ask for fewer.
  std::int32_t rows = MB_ListRowCount(CtlLists, i);
  if (f > 7 && TXT_Val(fields(8)) > 0) rows = std::min(rows, WholeNumber(fields(8)));
  // 2. The control starts empty.
  if (grid != nullptr) {
    grid->Clear();
  } else if (list != nullptr) {
    list->Clear();
  }
  // 3. The rows the state record selects.
  const std::string record = ARR_Get2DStr(CtlLists, i, 0);
  std::vector<std::int32_t> selected_rows;
  if (!MB_PlainRowNumbers(record, selected_rows)) {
    VbArray<std::int32_t> numbers;
    CHUNK_SplitL(record, numbers, 0);
    selected_rows = numbers.Items();
  }
  std::vector<bool> row_selected(static_cast<std::size_t>(std::max(rows, 0)) + 1, false);
  for (const std::int32_t k : selected_rows) {
    if (k >= 1 && k <= rows) row_selected[static_cast<std::size_t>(k)] = true;
  }
  const bool row_numbers = f >= 15 && IsTrueTxt(fields(15)) != kFalse;
  // 4. Each row; a grid's column 0 holds the row's position, a list keeps its row number as ItemData.
  auto* list_box = dynamic_cast<ListBox*>(list);
  std::string held;
  auto select = [&](std::int32_t at) {
    if (list_box != nullptr) {
      list_box->SetSelected(at, true);
    } else {
      list->SetListIndex(at);
    }
  };
  if (list != nullptr && !list->Sorted()) {
    // An unsorted list takes its shown rows in one fill (one change notice,
    // not one per row); their row numbers and selection follow in order.
    std::vector<std::string> texts;
    std::vector<std::int32_t> row_of;
    texts.reserve(static_cast<std::size_t>(std::max(rows, 0)));
    row_of.reserve(texts.capacity());
    for (std::int32_t k = 1; k <= rows; ++k) {
      const std::string& row = MB_ListCellText(CtlLists, i, k, held);
      if (skip_blank && runtime::IsBlank(row)) continue;
      texts.push_back(row);
      row_of.push_back(k);
    }
    const std::int32_t first = list->ListCount();
    list->AddItems(std::move(texts));
    for (std::size_t p = 0; row_numbers && p < row_of.size(); ++p) {
      const std::int32_t at = first + static_cast<std::int32_t>(p);
      list->SetItemData(at, row_of[p]);
      if (row_selected[static_cast<std::size_t>(row_of[p])]) select(at);
    }
  } else {
    for (std::int32_t k = 1; k <= rows; ++k) {
      const std::string& row = MB_ListCellText(CtlLists, i, k, held);
      if (grid != nullptr) {
        const std::int32_t tabs = TXT_CountOf(row, "\t", kTrue);
        if (grid->Cols() < tabs + 2) grid->SetCols(tabs + 2);
        grid->AddItem(std::to_string(k - 1) + "\t" + row);
        continue;
      }
      if (list == nullptr) continue;
      if (skip_blank && runtime::IsBlank(row)) continue;
      list->AddItem(row);
      if (row_numbers) {
        list->SetItemData(list->NewIndex(), k);
        if (row_selected[static_cast<std::size_t>(k)]) select(list->NewIndex());
      }
    }
  }
  // 5.-6. Tag chunks 6 and 9: the double-click and single-click actions.
  CHUNK_PutObjTag(6, control, ActionCode(fields, 9, 8, {-1, -2, -3}, buttons, "-2"));
  CHUNK_PutObjTag(9, control, ActionCode(fields, 19, 18, {-1, -4}, buttons, "-1"));
}

void MB_SetupListContent(Control& control, const VbArray<std::string>& fields,
                         const ARR_Tbl& CtlLists, std::int32_t i, std::int32_t buttons) {
  const std::int32_t f = MB_FieldCount(fields);
  const bool row_numbers = f >= 15 && IsTrueTxt(fields(15)) != kFalse;
  // 1. Skipping blank rows needs row numbers.
  const bool skip_blank = f > 15 && IsTrueTxt(fields(16)) != kFalse;
  if (skip_blank && !row_numbers) runtime::Raise(kErrBlankSkipNeedsRowNumbers);
  // 2. Tag chunk 10 marks rows carried as numbers.
  if (row_numbers) CHUNK_PutObjTag(10, control, "True");
  // 3. The rows and the action chunks.
  MB_LoadListRows(control, fields, CtlLists, i, buttons, skip_blank);
  // 4. Tag chunks 7 and 8: no sorting; typing finds items unless field 11 says otherwise.
  CHUNK_PutObjTag(7, control, "False");
  CHUNK_PutObjTag(8, control, f > 10 ? (IsTrueTxt(fields(11)) != kFalse ? "False" : "True") : "True");
  const std::string record = ARR_Get2DStr(CtlLists, i, 0);
  if (auto* lb = dynamic_cast<ListBox*>(&control)) {
    // 5. Without row numbers the record names positions.
    if (!row_numbers) {
      VbArray<std::int16_t> positions;
      CHUNK_SplitI(record, positions, 1);
      if (!record.empty()) {
        for (std::int16_t x : positions.Items()) {
          if (x >= 0 && x <= lb->ListCount() - 1) lb->SetSelected(x, true);
        }
      }
    }
  } else if (auto* cb = dynamic_cast<ComboBox*>(&control)) {
    // 6. A combo box takes its typed text or its position.
    const std::string first = CHUNK_Get(1, record);
    if (TXT_StartsWith(first, "CBtxt", kTrue) != kFalse) {
      cb->SetText(TXT_AfterFirst(first, "CBtxt", kTrue));
    } else if (!row_numbers) {
      CTL_SetListIndex(*cb, WholeNumber(first));
    }
  }
}

void MB_SetupGrid(FlexGrid& grid, const VbArray<std::string>& fields, const ARR_Tbl& CtlLists,
                  std::int32_t i, std::int32_t buttons) {
  const std::int32_t f = MB_FieldCount(fields);
  auto field = [&](std::int32_t n) { return MB_Field(fields, n); };
  // 1. The rows and the action chunks.
  MB_LoadListRows(grid, fields, CtlLists, i, buttons, false);
  // 2. Tag chunk 7: sorting allowed (field 16).
  CHUNK_PutObjTag(7, grid, f > 15 && IsTrueTxt(fields(16)) != kFalse ? "True" : "False");
  // 3. The two design lines go; the loaded lines start at line 0.
  grid.SetFixedRows(0);
  grid.RemoveItem(0);
  grid.RemoveItem(0);
  // 4.-14. Settings the grid rejects are skipped.
  IgnoreErrors([&] {
    if (f > 9) grid.SetFixedRows(WholeNumber(field(10)));
  });
  IgnoreErrors([&] {
    if (f > 10) grid.SetFixedCols(WholeNumber(field(11)) + 1);
  });
  if (f > 11) {
    VbArray<float> widths;
    IgnoreErrors([&] { CHUNK_SplitSng(field(12), widths, 0); });
    IgnoreErrors([&] {
      grid.SetColWidth(0, field(21).empty() ? 0 : WholeNumber(field(21)));
    });
    for (std::size_t j = 0; j < widths.Items().size(); ++j) {
      IgnoreErrors([&] {
        grid.SetColWidth(static_cast<std::int32_t>(j) + 1,
                         static_cast<std::int32_t>(std::nearbyint(widths.Items()[j])));
      });
    }
  }
  if (!field(13).empty()) {
    VbArray<std::int16_t> aligns;
    IgnoreErrors([&] { CHUNK_SplitI(field(13), aligns, 0); });
    for (std::size_t j = 0; j < aligns.Items().size(); ++j) {
      IgnoreErrors([&] {
        grid.SetColAlignment(static_cast<std::int32_t>(j) + 1, aligns.Items()[j]);
        grid.SetFixedAlignment(static_cast<std::int32_t>(j) + 1, aligns.Items()[j]);
      });
    }
  }
  IgnoreErrors([&] {
    if (!field(14).empty()) grid.SetScrollBars(static_cast<std::int16_t>(WholeNumber(field(14))));
  });
  IgnoreErrors([&] {
    if (!field(15).empty()) grid.SetGridLines(IsTrueTxt(field(15)) != kFalse);
  });
  IgnoreErrors([&] {
    if (f > 17 && IsTrueTxt(field(17)) != kFalse) {
      const std::string cols = TXT_Replace(field(18), "_", "|", kTrue);
      const std::int32_t c1 = WholeNumber(CHUNK_Get(1, cols));
      if (c1 >= 0 && c1 <= grid.Cols() - 1) {
        grid.SetCol(c1);
        const std::int32_t c2 = WholeNumber(CHUNK_Get(2, cols));
        grid.SetColSel(c2 >= c1 && c2 <= grid.Cols() - 1 ? c2 : c1);
        GRID_SortBySel(nullptr, grid, true);
      }
    }
  });
  IgnoreErrors([&] {
    if (field(20).empty()) return;
    const std::string spec = field(20);
    const std::int32_t h = std::max(1, WholeNumber(CHUNK_Get(1, spec)));
    const std::string last_text = CHUNK_Get(3, spec);
    const std::string first_text = CHUNK_Get(2, spec);
    const std::int32_t last =
        last_text.empty() ? grid.Rows() - 1 : std::min(WholeNumber(last_text), grid.Rows() - 1);
    const std::int32_t first = first_text.empty() ? 0 : std::max(0, WholeNumber(first_text));
    for (std::int32_t r = first; r <= last; ++r) grid.SetRowHeight(r, h);
  });
  // 13. The record's columns count the data columns from 0.
  VbArray<std::int16_t> numbers;
  const std::string record = ARR_Get2DStr(CtlLists, i, 0);
  IgnoreErrors([&] { CHUNK_SplitI(record, numbers, 1); });
  const std::int32_t n = record.empty() ? 0 : numbers.Count();
  auto num = [&](std::int32_t k) -> std::int32_t {
    return k <= numbers.Count() && !record.empty() ? numbers.Items()[static_cast<std::size_t>(k - 1)] : 0;
  };
  IgnoreErrors([&] { grid.SetRow(num(1)); });
  IgnoreErrors([&] { grid.SetCol(num(2) + 1); });
  IgnoreErrors([&] { grid.SetRow(num(3)); });
  IgnoreErrors([&] { grid.SetCol(num(4) + 1); });
  IgnoreErrors([&] { grid.SetRowSel(num(5)); });
  IgnoreErrors([&] { grid.SetColSel(num(6) + 1); });
  IgnoreErrors([&] { grid.SetTopRow(n > 6 ? num(7) : grid.Row()); });
  IgnoreErrors([&] { grid.SetLeftCol(n > 7 ? num(8) : grid.Col()); });
}

}  // namespace velto
