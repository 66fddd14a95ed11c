/*
 * Reads, writes, tests and words text filter rules that are kept as sections of an INI file. A
 * single rule's section holds a condition and a column number, while a multi rule's section holds
 * a list of rule names and a flag that picks how they are joined. FLT_GetMulti tells the two
 * apart, and the functions that build texts for lists branch on its answer. Lists travel as chunk
 * strings, which SplitList and JoinList turn into vectors and back. FLT_ListTexts gives the texts
 * and the matching names that FLT_SaveOrder later needs to turn a reordered list of texts back
 * into names.
 */
#include "web/flt_rules.h"

#include "common/core/err.h"
#include "common/core/host_hooks.h"
#include "common/core/vbtypes.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "runtime/convert.h"
#include "runtime/text.h"

namespace velto {

using runtime::ToLong;

namespace {

// This key also serves as the sign that a section holds a condition: FLT_SelectedRule probes for
// it before it loads the rest.
const std::string kTypKey = "Typ";
const std::string kValKey = "Val";
const std::string kMcKey = "MC";

struct Kind {
  std::string_view text;
  std::string_view letter;
};

// Indexed by Typ - 1, so the order must match the cases in FLT_TestCond: Typ 2 is entry 1,
// "Contains ...".
constexpr Kind kKinds[] = {
    {"Starts with ...", "S"},   {"Contains ...", "t"},      {"Equals ...", "q"},
    {"Is greater than ...", "g"}, {"Is less than ...", "l"}, {"Is a number", "u"},
};

// The chunk array counts from 1, so chunk 1 becomes item 0. An empty list or an array left
// undimensioned gives no items.
std::vector<std::string> SplitList(const std::string& list) {
  std::vector<std::string> out;
  if (list.empty()) return out;
  VbArray<std::string> chunks;
  CHUNK_Split(list, chunks, 1);
  if (!chunks.IsDimensioned()) return out;
  for (std::int32_t k = 1; k <= chunks.UBound(); ++k) out.push_back(chunks(k));
  return out;
}

std::string JoinList(const std::vector<std::string>& items) {
  std::string list;
  for (const std::string& item : items) CHUNK_Append(list, item);
  return list;
}

bool IsSpecial(const std::string& name, const std::vector<std::string>& specials) {
  for (const std::string& s : specials) {
    if (s == name) return true;
  }
  return false;
}

// Only the start of the value is compared, so text that goes on after the marker still counts as
// missing.
bool IsMissing(const std::string& value) {
  return value.compare(0, INI_NotFound.size(), INI_NotFound) == 0;
}

}  // namespace

// The mode goes to all three reads, so the caller decides what an absent key yields.
void FLT_GetCond(const std::string& section, const std::string& file, FltrCond& cond_OUT,
                 INI_MissingMode mode) {
  cond_OUT.Typ = ToLong(INI_GetNum(section, kTypKey, file, mode));
  cond_OUT.Val = INI_GetV(section, kValKey, file, mode);
  cond_OUT.MC = INI_GetBool(section, kMcKey, file, mode);
}

void FLT_PutCond(const std::string& section, const std::string& file, const FltrCond& cond) {
  INI_PutV(section, kTypKey, IniValue(cond.Typ), file);
  // Without MC the value is stored in lower case, because FLT_TestCond lowers only the tested
  // text. "Foo" is saved as "foo" and then matches "FOObar", which is tested as "foobar".
  INI_PutV(section, kValKey, IniValue(cond.MC ? cond.Val : runtime::LCase(cond.Val)), file);
  INI_PutV(section, kMcKey, IniValue(cond.MC), file);
}

// Val is used as it stands, so without MC it must already be in lower case, as FLT_PutCond stores
// it. An empty Val matches every text for kinds 1 and 2.
bool FLT_TestCond(std::string_view text, const FltrCond& cond) {
  // 1. The tested text: as it is with MC, else lower case.
  const std::string tested = cond.MC ? std::string(text) : runtime::LCase(text);
  const std::string& val = cond.Val;
  // 2. - 4. By kind; comparisons are byte-wise.
  switch (cond.Typ) {
    case 1:
      return std::string_view(tested).starts_with(val);
    case 2:
      return tested.find(val) != std::string::npos;
    case 3:
      return tested == val;
    case 4:
      // This is text order, not number order: "10" > "9" is false, because '1' sorts below '9'.
      return tested > val;
    case 5:
      return tested < val;
    case 6:
      // Looks at the text as passed in; Val and MC play no part.
      return runtime::IsNumeric(text);
    default:
      return false;
  }
}

// A Typ outside 1 to 6 returns an empty text and leaves the caller's letter unchanged.
std::string FLT_KindText(const FltrCond& cond, std::string& letter_INOUT) {
  if (cond.Typ < 1 || cond.Typ > 6) return {};
  const Kind& k = kKinds[cond.Typ - 1];
  letter_INOUT.assign(k.letter);
  return std::string(k.text);
}

std::string FLT_CondText(const FltrCond& cond) {
  std::string letter;
  std::string text = FLT_KindText(cond, letter);
  // The blank before the dots stays and separates the value: Typ 1 with Val "ab" and MC gives
  // "Starts with <ab> MC".
  for (std::size_t at; (at = text.find("...")) != std::string::npos;) text.erase(at, 3);
  text += "<" + cond.Val + ">";
  if (cond.MC) text += " MC";
  return text;
}

std::string FLT_RuleText(const std::string& rule, const std::vector<std::string>& columns,
                         const std::string& file) {
  // The column counts from 0. An index below 0 or past the end of columns gives an empty name, so
  // the text then begins with the blank.
  const std::int32_t col = ToLong(INI_GetNum(rule, std::string(kFltColKey), file, INI_MissingMode::kCurrent));
  FltrCond cond;
  FLT_GetCond(rule, file, cond, INI_MissingMode::kCurrent);
  const std::string column =
      (col >= 0 && static_cast<std::size_t>(col) < columns.size()) ? columns[static_cast<std::size_t>(col)] : "";
  return column + " " + FLT_CondText(cond);
}

// The presence of the multi key alone decides, so a present but empty list still returns true. For
// a single rule, rules_OUT is the name itself, a list of one.
bool FLT_GetMulti(const std::string& name, const std::string& file, std::string& rules_OUT,
                  bool& any_OUT) {
  const std::string rules = INI_GetV(name, std::string(kFltMultiKey), file, INI_MissingMode::kMarker);
  if (IsMissing(rules)) {
    rules_OUT = name;
    any_OUT = true;
    return false;
  }
  rules_OUT = rules;
  const std::string any = INI_GetV(name, std::string(kFltAnyKey), file, INI_MissingMode::kMarker);
  // An absent flag counts as true.
  any_OUT = IsMissing(any) || IsTrueTxt(any) != kFalse;
  return true;
}

std::string FLT_MultiText(const std::string& rules, bool any, const std::vector<std::string>& columns,
                          const std::string& file) {
  std::string text;
  bool first = true;
  for (const std::string& rule : SplitList(rules)) {
    // Two rules give "<first> / <second>" with any set, and "<first> & <second>" without it.
    if (!first) text += any ? " / " : " & ";
    first = false;
    text += "<" + FLT_RuleText(rule, columns, file) + ">";
  }
  return text;
}

std::string FLT_ListTexts(const std::vector<std::string>& columns, const std::string& name_list,
                          std::vector<std::string>& names_OUT, const std::string& file, bool skip,
                          const std::string& special_names) {
  // 1. The names in list order.
  const std::vector<std::string> specials = SplitList(special_names);
  std::vector<std::string> texts;
  names_OUT.clear();
  for (const std::string& name : SplitList(name_list)) {
    // 2. - 3. The text of each kind of entry; with skip only single rules.
    std::string text;
    std::string rules;
    bool any = true;
    // Special names are checked first, so they serve as their own text and are not looked up as
    // sections.
    if (IsSpecial(name, specials)) {
      if (skip) continue;
      text = name;
    } else if (FLT_GetMulti(name, file, rules, any)) {
      if (skip) continue;
      text = FLT_MultiText(rules, any, columns, file);
    } else {
      text = FLT_RuleText(name, columns, file);
    }
    // 4. Name k belongs to text k.
    texts.push_back(std::move(text));
    names_OUT.push_back(name);
  }
  return JoinList(texts);
}

// Stops at the first multi rule in list order that names the rule directly; members are not
// searched further. text_OUT stays empty when the result is false.
bool FLT_IsUsedInMulti(const std::string& name_list, const std::string& rule,
                       const std::vector<std::string>& columns, const std::string& file,
                       const std::string& special_names, std::string& text_OUT) {
  text_OUT.clear();
  const std::vector<std::string> specials = SplitList(special_names);
  for (const std::string& name : SplitList(name_list)) {
    if (IsSpecial(name, specials)) continue;
    std::string rules;
    bool any = true;
    if (!FLT_GetMulti(name, file, rules, any)) continue;
    for (const std::string& member : SplitList(rules)) {
      if (member == rule) {
        text_OUT = FLT_MultiText(rules, any, columns, file);
        return true;
      }
    }
  }
  return false;
}

// names must run parallel to old_texts, as FLT_ListTexts returns them. A name whose text is absent
// from new_texts drops out of the saved list, and a new text with no match in old_texts is
// ignored.
void FLT_SaveOrder(const std::string& new_texts, const std::string& old_texts,
                   const std::string& section, const std::string& key,
                   const std::vector<std::string>& names, const std::string& file) {
  if (new_texts == old_texts) return;
  const std::vector<std::string> olds = SplitList(old_texts);
  std::vector<bool> taken(olds.size(), false);
  std::vector<std::string> ordered;
  for (const std::string& text : SplitList(new_texts)) {
    for (std::size_t k = 0; k < olds.size(); ++k) {
      // Each old entry is used once, so equal texts keep separate names: old texts A, B, A with
      // names n1, n2, n3 reordered to B, A, A save n2, n1, n3.
      if (taken[k] || olds[k] != text) continue;
      taken[k] = true;
      if (k < names.size()) ordered.push_back(names[k]);
      break;
    }
  }
  INI_PutV(section, key, IniValue(JoinList(ordered)), file);
}

// Everything is read before the first write. Only the condition, the column and the one optional
// flag are copied.
void FLT_CopyRule(const std::string& from, const std::string& to, const std::string& file,
                  const std::string& extra_key_spec) {
  FltrCond cond;
  FLT_GetCond(from, file, cond, INI_MissingMode::kCurrent);
  const std::int32_t col = ToLong(INI_GetNum(from, std::string(kFltColKey), file, INI_MissingMode::kCurrent));
  std::string extra_key;
  bool extra = false;
  if (!extra_key_spec.empty()) {
    // The second chunk of the spec is the key name; if it is empty, no flag is written.
    extra_key = CHUNK_Get(2, extra_key_spec);
    extra = INI_GetBool(from, extra_key, file, INI_MissingMode::kCurrent);
  }
  FLT_PutCond(to, file, cond);
  INI_PutV(to, std::string(kFltColKey), IniValue(col), file);
  if (!extra_key.empty()) INI_PutV(to, extra_key, IniValue(extra), file);
}

bool FLT_SelectedRule(const std::string& file, std::string& name_OUT, FltrCond& cond_OUT,
                      std::int16_t& column_OUT) {
  name_OUT = INI_GetV(std::string(kFltSection), std::string(kFltSelKey), file, INI_MissingMode::kEmpty);
  // The outputs are reset before the early returns, so a false result leaves a default condition
  // and column 0. name_OUT still holds the selected name when its condition is missing.
  cond_OUT = FltrCond();
  column_OUT = 0;
  if (name_OUT.empty()) return false;
  // A selected rule without its condition (removed, renamed, or a multi
  // rule) filters nothing: the grab keeps every link and the log says why.
  if (IsMissing(INI_GetV(name_OUT, kTypKey, file, INI_MissingMode::kMarker))) {
    ERR_State().ERR_Mode = ERR_ModeLogOnly;
    std::string proc = "FLT_SelectedRule";
    std::string extra = "The selected link filter rule \"" + name_OUT + "\" has no condition in " +
                        file + "; links are not filtered.";
    ErrorHandler(kErrFltSelMissing, nullptr, proc, extra);
    return false;
  }
  FLT_GetCond(name_OUT, file, cond_OUT, INI_MissingMode::kEmpty);
  const std::int32_t col = ToLong(INI_GetNum(name_OUT, std::string(kFltColKey), file, INI_MissingMode::kZero));
  // Values that do not fit become -1 instead of wrapping: 65536 would otherwise turn into 0, a
  // valid column index.
  column_OUT = static_cast<std::int16_t>(col < 0 || col > 32767 ? -1 : col);
  return true;
}

}  // namespace velto
