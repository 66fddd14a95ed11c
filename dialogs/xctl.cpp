#include "dialogs/xctl.h"

#include <algorithm>

#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "dialogs/ctl_table.h"
#include "dialogs/mb_state.h"
#include "runtime/convert.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"

namespace velto {

namespace {

bool IsMarker(const std::string& value) { return value.rfind(INI_NotFound, 0) == 0; }

std::string Lower(const std::string& s) { return runtime::LowerAscii(s); }

// Runs `each`(control index, control type, binding, binding number) for every
// control that has a binding number, a binding entry in the definition and a
// control at its place.
template <typename Each>
void ForEachBoundCtl(const std::string& def_section, const std::string& def_file,
                     const VbArray<std::string>& CtlDefs, const XctlBindList& bind_nums, Each each) {
  if (!bind_nums.IsDimensioned()) return;
  for (std::int32_t i = bind_nums.LBound(); i <= bind_nums.UBound(); ++i) {
    const std::int16_t n = bind_nums(i);
    if (n <= 0) continue;
    // 1. The control's binding: section, key, missing-entry mode.
    const std::string binding = INI_GetV(def_section, std::to_string(n), def_file, INI_MissingMode::kMarker);
    if (IsMarker(binding)) continue;
    // 2. The control bound to it.
    const std::int32_t c = XCTL_CtlOfBinding(n, bind_nums);
    if (c < 1 || c > CtlDefs.UBound()) continue;
    each(c, XCTL_CtlType(CtlDefs(c)), binding, n);
  }
}

// Whether the control of binding `n` holds a path (its first rule is a "P"
// rule: "PD", "PDe", "PDw", or one that checks nothing such as "Pfolder"): it
// shows the stored drive path as the Linux path it stands for, and what the
// user types there is stored in the drive form.
bool IsFolderField(const std::string& def_section, const std::string& def_file, std::int16_t n) {
  const std::string rules = INI_GetV(def_section, "C" + std::to_string(n), def_file, INI_MissingMode::kMarker);
  return !IsMarker(rules) && rules.rfind("{P", 0) == 0;
}

}  // namespace

std::string XCTL_CtlType(const std::string& definition) {
  std::string type = definition.substr(0, std::min(definition.size(), definition.find(kMbFieldSep)));
  if (!type.empty() && type.front() == '_') type.erase(0, type.find('_') + 1);
  return type;
}

std::int32_t XCTL_CtlOfBinding(std::int16_t n, const XctlBindList& bind_nums) {
  if (!bind_nums.IsDimensioned()) return -1;
  for (std::int32_t i = bind_nums.LBound(); i <= bind_nums.UBound(); ++i) {
    if (bind_nums(i) == n) return i;
  }
  return -1;
}

void XCTL_BuildCtls(const std::string& def_section, const std::string& def_key,
                    const std::string& def_file, bool reset, VbArray<std::string>& CtlDefs,
                    VbArray<std::string>& CtlVals, ARR_Tbl& CtlLists, XctlBindList& bind_nums,
                    std::string& list_section_OUT, bool redim_bind_list, std::int32_t index_base,
                    bool& no_inline_buttons_INOUT, std::int32_t& inline_button_count_INOUT) {
  // 1. The definition names the section and key of its control list.
  const std::string ref = INI_GetV(def_section, def_key, def_file, INI_MissingMode::kCurrent);
  list_section_OUT = CHUNK_Get(1, ref);
  const std::string list_key = CHUNK_Get(2, ref);
  // 2. The list's items, braces keeping "|" inside an item.
  VbArray<std::string> items;
  CHUNK_SplitX(INI_GetV(list_section_OUT, list_key, def_file, INI_MissingMode::kCurrent), "|", "{}", items, 0, CHUNK_EscMark);
  // 3. One binding slot per item when asked.
  if (redim_bind_list) bind_nums.ReDim(0, std::max(0, items.UBound()));
  bool first = true;
  for (const std::string& item : items.Items()) {
    // 4. Each item: type, spec key, value key, binding number and kind.
    const std::string type = CHUNK_Get(1, item);
    const std::string spec_key = CHUNK_Get(2, item);
    const std::string value_key = CHUNK_Get(3, item);
    std::string spec = spec_key.empty() ? "" : INI_GetV(list_section_OUT, spec_key, def_file, INI_MissingMode::kEmpty);
    const std::string value = value_key.empty() ? "" : INI_GetV(list_section_OUT, value_key, def_file, INI_MissingMode::kEmpty);
    const std::string kind = Lower(CHUNK_Get(5, item));
    std::int32_t index = 0;
    if (kind == "oparr") {
      const std::size_t bar = value.find('|');
      const std::string marked = value.substr(0, bar);
      const std::string rest = bar == std::string::npos ? std::string() : value.substr(bar + 1);
      index = MB_AddListCtlFromText(rest, marked, -1, type, spec, CtlDefs, CtlVals, CtlLists, reset && first);
    } else {
      if (kind.rfind("opctldta", 0) == 0) spec += INI_GetV(list_section_OUT, CHUNK_Get(5, item), def_file, INI_MissingMode::kEmpty);
      index = MB_AddCtl(type, spec, value, CtlDefs, CtlVals, CtlLists, reset && first);
    }
    first = false;
    // 5. The control's binding number at its position.
    const std::int32_t position = index_base + index - 1;
    if (!bind_nums.IsDimensioned()) bind_nums.ReDim(0, 0);
    if (bind_nums.UBound() < position) bind_nums.ReDimPreserve(position);
    bind_nums(position) = runtime::CInt(runtime::RoundHalfEven(TXT_Val(CHUNK_Get(4, item))));
    // 6. A command button among the controls is an inline button.
    if (Lower(type).find("commandbutton") != std::string::npos) {
      no_inline_buttons_INOUT = false;
      ++inline_button_count_INOUT;
    }
  }
}

std::string XCTL_ReadBoundVal(const std::string& type, const std::string& binding,
                              const std::string& values_file, const std::string& values_section) {
  const std::string mode_text = CHUNK_Get(3, binding);
  const auto mode = static_cast<INI_MissingMode>(static_cast<std::int16_t>(mode_text.empty() ? -1 : TXT_Val(mode_text)));
  const std::string section = values_section.empty() ? CHUNK_Get(1, binding) : values_section;
  std::string value = INI_GetV(section, CHUNK_Get(2, binding), values_file, mode);
  if (type == "CheckBox" && !IsMarker(value)) value = IsTrueTxt(value) != kFalse ? "1" : "0";
  return value;
}

void XCTL_WriteBoundVal(const std::string& type, const std::string& value, const std::string& binding,
                        const std::string& values_file, const std::string& values_section) {
  // A value still showing the missing-entry marker was never set: leave the entry missing.
  if (IsMarker(value)) return;
  std::string text = value;
  if (type == "CheckBox") text = TXT_Val(value) == 1 ? "True" : "False";
  const std::string section = values_section.empty() ? CHUNK_Get(1, binding) : values_section;
  INI_PutV(section, CHUNK_Get(2, binding), text, values_file);
}

void XCTL_LoadVals(const std::string& def_section, const std::string& def_file,
                   VbArray<std::string>& CtlDefs, VbArray<std::string>& CtlVals, ARR_Tbl& CtlLists,
                   const XctlBindList& bind_nums, std::string& values_file_INOUT,
                   const std::string& values_section) {
  if (values_file_INOUT.empty()) values_file_INOUT = def_file;
  ForEachBoundCtl(def_section, def_file, CtlDefs, bind_nums,
                  [&](std::int32_t c, const std::string& type, const std::string& binding, std::int16_t n) {
    // 1. The stored value.
    const std::string value = XCTL_ReadBoundVal(type, binding, values_file_INOUT, values_section);
    // 2. A list selects the row holding the value; other controls take it as their value.
    if (type == "ComboBox" || type == "ListBox") {
      for (std::int32_t k = 1; CtlLists.HasStorage() && k <= CtlLists.Ubound(2); ++k) {
        const runtime::Variant& cell = CtlLists(c, k);
        if (!cell.IsEmpty() && runtime::VarCStr(cell) == value) {
          ARR_Put2D(CtlLists, static_cast<std::int16_t>(c), 0, runtime::Variant(k - 1));
          break;
        }
      }
    } else if (type == "CheckBox" && IsMarker(value)) {
      // A missing entry keeps the box as the definition built it.
    } else {
      CtlVals(c) = IsFolderField(def_section, def_file, n) ? PAFN_Shown(value) : value;
    }
  });
}

void XCTL_Validate(const std::string& def_section, const std::string& def_file,
                   VbArray<std::string>& /*CtlDefs*/, VbArray<std::string>& CtlVals,
                   ARR_Tbl& /*CtlLists*/, const XctlBindList& bind_nums, std::string& message_OUT,
                   std::int32_t& control_index_OUT) {
  message_OUT.clear();
  control_index_OUT = -1;
  if (!bind_nums.IsDimensioned()) return;
  for (std::int32_t i = bind_nums.LBound(); i <= bind_nums.UBound(); ++i) {
    const std::int16_t n = bind_nums(i);
    if (n <= 0) continue;
    // 1. The control's rules; none, nothing to check.
    const std::string rules_text = INI_GetV(def_section, "C" + std::to_string(n), def_file, INI_MissingMode::kMarker);
    if (IsMarker(rules_text)) continue;
    // 2. The value of the control bound to them.
    const std::int32_t c = XCTL_CtlOfBinding(n, bind_nums);
    if (c < 0 || c > CtlVals.UBound()) continue;
    const std::string value = CtlVals(c);
    // An untouched missing entry is never saved, so it needs no check.
    if (IsMarker(value)) continue;
    // 3. Each rule in turn; the first that fails decides.
    VbArray<std::string> rules;
    CHUNK_SplitX(rules_text, "|", "{}", rules, 0, CHUNK_EscMark);
    for (const std::string& rule : rules.Items()) {
      VbArray<std::string> fields;
      CHUNK_Split(rule, fields, 1, CHUNK_EscMark);
      auto field = [&](std::int32_t k) {
        return fields.IsDimensioned() && k >= fields.LBound() && k <= fields.UBound() ? fields(k) : std::string();
      };
      const std::string f1 = field(1);
      std::string built_in;
      bool failed = false;
      switch (f1.empty() ? '\0' : f1.front()) {
        case 'N':
          failed = !runtime::IsNumeric(value);
          built_in = "Must be Numeric";
          break;
        case '+':
          failed = TXT_Val(value) < 0;
          built_in = "Must be Positive";
          break;
        case '<': {
          const double limit = TXT_Val(f1.substr(1));
          failed = !(TXT_Val(value) < limit);
          built_in = "Must be Less Than " + runtime::CStr(limit);
          break;
        }
        case 'S':
        case 's':
          if (Lower(f1) == "s-instr") {
            const bool exact = IsTrueTxt(field(3)) != kFalse;
            for (std::int32_t k = 4; fields.IsDimensioned() && k <= fields.UBound(); ++k) {
              const std::string& bad = fields(k);
              if (bad.empty()) continue;
              const bool found = exact ? value.find(bad) != std::string::npos
                                       : Lower(value).find(Lower(bad)) != std::string::npos;
              if (found) {
                failed = true;
                built_in = ">>" + bad + "<< characters not allowed." + gCRCR() +
                           "Problem with data entered: " + value;
                break;
              }
            }
          }
          break;
        case 'R':
          // A value the field cannot be without.
          failed = runtime::Trim(value).empty();
          built_in = (field(3).empty() ? std::string("This field") : field(3)) + " cannot be empty.";
          break;
        case 'P':
          if (f1 == "PD" || f1 == "PDe" || f1 == "PDw") {
            // A Linux folder as typed is taken in its drive form, and kept so.
            const std::string typed = PAFN_FromTyped(value);
            if (typed != value) CtlVals(c) = typed;
            std::string path = typed;
            VbBool exists = kFalse;
            std::string msg;
            if (f1 == "PDw") {
              // An empty value is the default folder; a relative name lies in
              // the data folder.
              if (runtime::Trim(typed).empty()) break;
              path = PAFN_DataPath(runtime::Trim(typed), "", kTrue);
              bool ok = PAFN_DirExists(path, kFalse, msg) != kFalse;
              if (ok) msg = PAFN_WriteProblem(path);
              if (!msg.empty()) {
                failed = true;
                built_in = (field(3).empty() ? std::string("Folder") : field(3)) + ": " + PAFN_Shown(path) +
                           gCRCR() + runtime::Trim(msg);
              }
              break;
            }
            bool ok = PAFN_CheckDirName(path, kFalse, msg, exists, kFalse) != kFalse;
            if (ok && f1 == "PDe") ok = PAFN_DirExists(path, kFalse, msg) != kFalse;
            if (!ok) {
              failed = true;
              built_in = msg;
            } else if (path != typed && rule.find("Sv") != std::string::npos) {
              CtlVals(c) = path;
            }
          }
          break;
        default:
          runtime::Raise(kErrUnknownRule, "Unknown rule in options definition: " + f1);
      }
      // 4. A failed rule gives its own message, else the built-in one, and names the control.
      if (failed) {
        message_OUT = !field(2).empty() ? field(2) : built_in;
        control_index_OUT = c;
        return;
      }
    }
  }
}

void XCTL_SaveVals(const std::string& def_section, const std::string& def_file,
                   VbArray<std::string>& CtlDefs, VbArray<std::string>& CtlVals, ARR_Tbl& CtlLists,
                   const XctlBindList& bind_nums, std::string& values_file_INOUT,
                   const std::string& values_section) {
  if (values_file_INOUT.empty()) values_file_INOUT = def_file;
  ForEachBoundCtl(def_section, def_file, CtlDefs, bind_nums,
                  [&](std::int32_t c, const std::string& type, const std::string& binding, std::int16_t n) {
    std::string value;
    if (type == "ComboBox") {
      value = CHUNK_Get(2, ARR_Get2DStr(CtlLists, c, 0));
    } else if (type == "ListBox") {
      // The entry the user selected: its 0-based position (or the row number
      // the list reports as item data) names the column after the state cell.
      const std::string cell = ARR_Get2DStr(CtlLists, c, 0);
      const std::int32_t m = static_cast<std::int32_t>(TXT_Val(CHUNK_Get(1, cell)));
      if (m < 0) return;
      const bool row_numbers = IsTrueTxt(CHUNK_GetX(15, CtlDefs(c).substr(CtlDefs(c).find(kMbFieldSep) + kMbFieldSep.size()),
                                                    kMbFieldSep, CHUNK_NoExclude)) != kFalse;
      value = ARR_Get2DStr(CtlLists, c, row_numbers ? m : m + 1);
    } else {
      value = IsFolderField(def_section, def_file, n) ? PAFN_FromTyped(CtlVals(c)) : CtlVals(c);
    }
    XCTL_WriteBoundVal(type, value, binding, values_file_INOUT, values_section);
  });
}

void XCTL_KeepMissing(const std::string& def_section, const std::string& def_file,
                      const VbArray<std::string>& CtlDefs, const VbArray<std::string>& CtlVals,
                      const ARR_Tbl& CtlLists, const VbArray<std::string>& shown_vals,
                      const ARR_Tbl& shown_lists, XctlBindList& bind_nums_INOUT,
                      const std::string& values_file, const std::string& values_section) {
  if (!bind_nums_INOUT.IsDimensioned()) return;
  const std::string file = values_file.empty() ? def_file : values_file;
  for (std::int32_t i = bind_nums_INOUT.LBound(); i <= bind_nums_INOUT.UBound(); ++i) {
    const std::int16_t n = bind_nums_INOUT(i);
    if (n <= 0) continue;
    // 1. The binding and its control, as XCTL_SaveVals finds them.
    const std::string binding = INI_GetV(def_section, std::to_string(n), def_file, INI_MissingMode::kMarker);
    if (IsMarker(binding)) continue;
    const std::int32_t c = XCTL_CtlOfBinding(n, bind_nums_INOUT);
    if (c < 1 || c > CtlDefs.UBound() || c > shown_vals.UBound()) continue;
    // 2. Only an entry that is missing now.
    const std::string section = values_section.empty() ? CHUNK_Get(1, binding) : values_section;
    if (!IsMarker(INI_GetV(section, CHUNK_Get(2, binding), file, INI_MissingMode::kMarker))) continue;
    // 3. Left as shown: value and list state unchanged.
    const std::string type = XCTL_CtlType(CtlDefs(c));
    // A check box reads back "0" or "1" whatever it was given.
    bool same = type == "CheckBox" ? (TXT_Val(CtlVals(c)) == 1) == (TXT_Val(shown_vals(c)) == 1)
                                   : CtlVals(c) == shown_vals(c);
    if (same && (type == "ComboBox" || type == "ListBox")) {
      same = ARR_Get2DStr(CtlLists, c, 0) == ARR_Get2DStr(shown_lists, c, 0);
    }
    if (same) bind_nums_INOUT(i) = 0;
  }
}

}  // namespace velto
