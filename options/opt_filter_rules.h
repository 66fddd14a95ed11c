// The link filter rules dialogs: the list of rules with Edit, New, Remove,
// Copy and the moves (FLT_RulesDlg), the editor of one single rule
// (FLT_EditRule, its condition part FLT_CondDlg) and the editor of the rules
// a multi rule combines (FLT_MultiDlg). The rules and their file are those
// of web/flt_rules.h.
//
// Contract:
// - Text mode (the default) lists the rules by their texts and maps a chosen
//   line back to its name by its position; name mode lists the stored names.
// - FLT_RulesDlg returns 1 when the user chose a rule (stored under the
//   selection key) and 2 when the user cancelled; Cancel and Esc leave the
//   selection and the option controls as they were.
// - Removing a rule erases its section and, when it was the selected rule,
//   clears the selection; renaming the selected rule renames the selection.
//   A special entry and a rule a multi rule uses are not removed: a message
//   says why and the line is put back at the end of the list.
// - A single rule's editor saves only on OK; with names it insists on a
//   name that no other rule has (a change of case only is the same name).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/core/arr.h"
#include "common/core/vbtypes.h"
#include "web/flt_rules.h"

namespace velto {

// The cancel code FLT_RulesDlg returns.
inline constexpr std::int16_t kFltCancel = 2;

struct FltRulesArgs {
  std::vector<std::string> columns;  // the columns a rule can test
  std::string file;                  // the filter settings file
  std::string caption;
  std::string item_word;
  std::int32_t highest_column = -1;  // negative: the last column
  std::string where_label;           // empty: "Where [w]"
  std::string extra_check;           // "caption|key" of one more Boolean per rule; empty: none
  bool offer_equals = false;
  bool offer_greater_less = false;
  bool offer_number = false;
  std::string opt_section, opt_key, opt_file;  // option controls shown with the list
  bool allow_multi = false;
  bool name_mode = false;
  bool no_names = false;
  bool show_all_any = false;
  std::string special_names;  // "|" list of entries that are not rules
  std::string list_key = std::string(kFltListKey);
  std::string sel_key = std::string(kFltSelKey);
  std::string main_file;  // values file of the option controls
  std::string text;       // passed on to the list editor
};

std::int16_t FLT_RulesDlg(const FltRulesArgs& args);

// Edits a single rule (empty name: a new one); true when it was saved. The
// name comes back changed when the user renamed or created it.
bool FLT_EditRule(std::string& name_INOUT, const FltRulesArgs& args);

struct FltCondArgs {
  bool offer_equals = false;
  bool offer_greater_less = false;
  bool offer_number = false;
  std::string message;  // shown in the dialog's notice panel
};
// Appends the condition controls to a control table the caller started,
// shows it with "&OK" and "&Cancel" and reads the condition back. Returns the
// button number.
std::int16_t FLT_CondDlg(FltrCond& cond_INOUT, const FltCondArgs& args, VbArray<std::string>& CtlDefs,
                         VbArray<std::string>& CtlVals, ARR_Tbl& CtlLists);

// Edits the rules of a multi rule: rules_INOUT the "|" list of their names.
// True when the user saved a new selection.
bool FLT_MultiDlg(std::string& rules_INOUT, bool& any_INOUT, const FltRulesArgs& args);

}  // namespace velto
