// Link filter rules: the rule record, its storage in the filter settings file
// (HoardixFtr.ini), the one-line texts rules are listed by, and the test of a
// text against one condition.
//
// File layout (read and written through the INI layer, so names may hold
// "|", "=" or "["):
//   [Filters] SelLst   = the rule names in list order, a "|" chunk list
//   [Filters] Fltr Sel = the selected rule ("" or missing: none)
//   [<rule>]  Typ, Val, MC, ColType (and one optional Boolean of the dialog)
//   [<multi>] CDSCndns = the names of the rules combined; Any = True (any of
//             them) or False (all); a missing Any counts as True.
// A section with CDSCndns is a multi rule, any other a single rule. Nothing
// is kept in memory: every operation reads the file.
//
// Kinds: 1 starts with, 2 contains, 3 equals, 4 sorts after, 5 sorts before
// (byte-wise, so "10" sorts before "9"), 6 the untouched text is a number;
// the text is lower-cased first unless MC is set, and Val is stored lower
// case unless MC is set. Any other kind matches nothing.
//
// The selected rule: FLT_SelectedRule gives the rule a grab applies. A
// selected name whose section is gone (removed or renamed after it was
// selected) means "no filter", with a warning in the error log, never "keep
// no link".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/ini/ini.h"

namespace velto {

struct FltrCond {
  std::int32_t Typ = 0;
  std::string Val;
  bool MC = false;
};

inline constexpr std::string_view kFltSection = "Filters";
inline constexpr std::string_view kFltListKey = "SelLst";
inline constexpr std::string_view kFltSelKey = "Fltr Sel";
inline constexpr std::string_view kFltMultiKey = "CDSCndns";
inline constexpr std::string_view kFltAnyKey = "Any";
inline constexpr std::string_view kFltColKey = "ColType";
// Error number of the log record of a selected rule that is missing.
inline constexpr std::int32_t kErrFltSelMissing = kErrIniMissing;

// The column names the link grab supplies, ColType 0 to 4.
inline const std::vector<std::string>& FLT_LinkColumns() {
  static const std::vector<std::string> columns = {
      "Link text as shown on the page",
      "Full URL (Address for link)",
      "Either Link text or URL",
      "Any Part of Link tag (HTML code <A HREF=... >",
      "Any Part of HTML code representing Link (<A> to </A>)",
  };
  return columns;
}

// Reads Typ (as a number), Val and MC of the section; `mode` is the INI
// layer's missing-entry mode (kCurrent: the mode in force).
void FLT_GetCond(const std::string& section, const std::string& file, FltrCond& cond_OUT,
                 INI_MissingMode mode);
// Writes Typ, Val (lower case unless MC) and MC.
void FLT_PutCond(const std::string& section, const std::string& file, const FltrCond& cond);
bool FLT_TestCond(std::string_view text, const FltrCond& cond);
// The kind's description ("Contains ...") and, in letter_INOUT, its access
// key; any other kind gives "" and leaves the letter.
std::string FLT_KindText(const FltrCond& cond, std::string& letter_INOUT);
// "Contains <abc>", " MC" appended when MC is set.
std::string FLT_CondText(const FltrCond& cond);
// The column name at the rule's ColType ("" outside the list), a blank and
// the condition's text.
std::string FLT_RuleText(const std::string& rule, const std::vector<std::string>& columns,
                         const std::string& file);
// True for a multi rule: rules_OUT its CDSCndns list, any_OUT its Any.
// Otherwise false and rules_OUT is the name itself.
bool FLT_GetMulti(const std::string& name, const std::string& file, std::string& rules_OUT,
                  bool& any_OUT);
// "<rule text>" for each rule, joined by " / " (any) or " & " (all).
std::string FLT_MultiText(const std::string& rules, bool any, const std::vector<std::string>& columns,
                          const std::string& file);
// The list text of every name of the "|" list (special names as themselves,
// multi rules by their multi text); with `skip`, special names and multi
// rules are left out. Returns the texts as a "|" list; names_OUT gets the
// kept names, name k belonging to text k (both counted from 0).
std::string FLT_ListTexts(const std::vector<std::string>& columns, const std::string& name_list,
                          std::vector<std::string>& names_OUT, const std::string& file, bool skip,
                          const std::string& special_names);
// True when a multi rule of the list holds the rule; text_OUT is its text.
bool FLT_IsUsedInMulti(const std::string& name_list, const std::string& rule,
                       const std::vector<std::string>& columns, const std::string& file,
                       const std::string& special_names, std::string& text_OUT);
// Writes `names` in the order of the edited text list to section/key. Each
// new text takes the name of the first equal old text not yet taken, so
// rules with equal texts keep distinct names; texts no longer listed drop
// their names.
void FLT_SaveOrder(const std::string& new_texts, const std::string& old_texts,
                   const std::string& section, const std::string& key,
                   const std::vector<std::string>& names, const std::string& file);
// Copies a single rule's condition, ColType and, when `extra_key_spec`
// (caption "|" key) is given, that key's Boolean.
void FLT_CopyRule(const std::string& from, const std::string& to, const std::string& file,
                  const std::string& extra_key_spec);
// The selected rule: false when none is selected or its section is missing
// (the latter logged); true with its name, condition and column.
bool FLT_SelectedRule(const std::string& file, std::string& name_OUT, FltrCond& cond_OUT,
                      std::int16_t& column_OUT);

}  // namespace velto
