/*
 * Lets the user pick, order, create, edit, copy and remove filter rules kept in an INI file, where
 * a "|" list holds the rule names in order and a rule's values sit in a section of its own name.
 * FLT_RulesDlg runs a loop: it reads the list, shows it, maps the chosen line back to a rule name,
 * stores the order and carries out the button. FLT_EditRule and FLT_MultiDlg do the editing, and
 * FLT_EditRule starts the control tables that FLT_CondDlg completes and shows. Changes go to the
 * file as each button is handled, so cancelling the list later does not undo them.
 */
#include "options/opt_filter_rules.h"

#include <memory>

#include "common/core/llist.h"
#include "common/ini/chunk_ini.h"
#include "common/ini/ini.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "dialogs/ctl_table.h"
#include "dialogs/mb_dialog.h"
#include "dialogs/mb_instances.h"
#include "dialogs/mb_select.h"
#include "dialogs/mb_wrappers.h"
#include "dialogs/mbo.h"
#include "dialogs/mbx_multiselect.h"
#include "runtime/text.h"
#include "runtime/variant.h"

namespace velto {

namespace {

const std::string kSection(kFltSection);

// List editor results.
constexpr std::int16_t kSelCancel = 1;
constexpr std::int16_t kSelChoose = 2;
constexpr std::int16_t kSelRemove = 3;
constexpr std::int16_t kSelNew = 4;
constexpr std::int16_t kSelEdit = 5;
constexpr std::int16_t kSelCopy = 6;
constexpr std::int16_t kCondOK = 1;
constexpr std::int16_t kMultiOK = 2;
constexpr std::int16_t kMultiCancel = 1;

std::vector<std::string> Split(const std::string& list) {
  std::vector<std::string> out;
  if (list.empty()) return out;
  VbArray<std::string> chunks;
  CHUNK_Split(list, chunks, 0);
  for (const std::string& c : chunks.Items()) out.push_back(c);
  return out;
}

std::string Join(const std::vector<std::string>& items) {
  std::string list;
  for (const std::string& item : items) CHUNK_Append(list, item);
  return list;
}

bool IsSpecial(const std::string& name, const std::string& special_names) {
  for (const std::string& s : Split(special_names)) {
    if (s == name) return true;
  }
  return false;
}

// The stored name list (a missing list is empty).
std::string NameList(const FltRulesArgs& a) {
  return INI_GetV(kSection, a.list_key, a.file, INI_MissingMode::kEmpty);
}

// "<old>|<old>.<n>" of a copy: the old item is the one of `items` it starts with.
std::string CopiedItem(const std::string& selected, const std::vector<std::string>& items) {
  for (const std::string& item : items) {
    // The test needs the whole prefix: with items "News" and "News2", the line "News2|News2.1"
    // does not start with "News|News." and so gives "News2".
    if (selected.rfind(item + "|" + item + ".", 0) == 0) return item;
  }
  // With no match the text before the first "|" is taken; without a "|" find gives npos and substr
  // returns the whole line.
  return selected.substr(0, selected.find('|'));
}

// The caption of a condition option: the access key before the kind's letter.
std::string KindCaption(std::int32_t kind) {
  FltrCond c;
  c.Typ = kind;
  std::string letter;
  const std::string text = FLT_KindText(c, letter);
  // Both sides are lowered for the search while the caption keeps its own case: "Equals" with
  // letter "Q" becomes "E&quals". A letter that does not occur is put in front of the text.
  const std::size_t at = runtime::LowerAscii(text).find(runtime::LowerAscii(letter));
  // This test must precede the use of at, because an empty search text is found at 0 and would
  // mark the first letter.
  if (letter.empty()) return text;
  return at == std::string::npos ? "&" + letter + text : text.substr(0, at) + "&" + text.substr(at);
}

// Stores the condition, the column and, if the caller has one, the extra Boolean in the section
// called name; the rule list itself is left to the callers.
void SaveRule(const std::string& name, const FltrCond& cond, std::int16_t column, const std::string& extra_key,
              bool extra, const std::string& file) {
  FLT_PutCond(name, file, cond);
  INI_PutV(name, std::string(kFltColKey), column, file);
  if (!extra_key.empty()) INI_PutV(name, extra_key, extra, file);
}

}  // namespace

std::int16_t FLT_CondDlg(FltrCond& cond_INOUT, const FltCondArgs& args, VbArray<std::string>& CtlDefs,
                         VbArray<std::string>& CtlVals, ARR_Tbl& CtlLists) {
  // 1.-2. The condition controls; the condition's own kind is on (kind 1
  //       when its kind is not offered).
  const bool offered[7] = {false, true, true, args.offer_equals, args.offer_greater_less, args.offer_greater_less,
                           args.offer_number};
  // The range test comes first so that a Typ outside 1 to 6 does not index the array. A rule of
  // kind 4 opened with offer_greater_less off shows kind 1 as chosen.
  const std::int32_t on = cond_INOUT.Typ >= 1 && cond_INOUT.Typ <= 6 && offered[cond_INOUT.Typ] ? cond_INOUT.Typ : 1;
  // Holds each kind's control number, with -1 for a kind that gets no button; the read-back below
  // relies on this to skip kinds that were not offered.
  std::int32_t option_of[7] = {-1, -1, -1, -1, -1, -1, -1};
  auto add_option = [&](std::int32_t kind) {
    option_of[kind] = MB_AddCtl("OptionButton", KindCaption(kind), on == kind ? "True" : "False", CtlDefs, CtlVals,
                                CtlLists, false);
  };
  add_option(1);
  const std::int32_t val_box = MB_AddCtl("_TextBox", MB_CtlSpec("1800|||||||-1"), cond_INOUT.Val, CtlDefs, CtlVals,
                                         CtlLists, false);
  add_option(2);
  const std::int32_t mc_box =
      MB_AddCtl("_CheckBox", "&Match Case", cond_INOUT.MC ? "1" : "0", CtlDefs, CtlVals, CtlLists, false);
  for (std::int32_t kind = 3; kind <= 6; ++kind) {
    if (offered[kind]) add_option(kind);
  }
  MB_AddCtl("Shape", std::string("2") + "|~~|" + "200", "", CtlDefs, CtlVals, CtlLists, false);
  // 3. The dialog.
  std::string details;
  std::shared_ptr<Msgbxform> dialog;
  // OK is the default button and Esc answers as button 2, so callers can treat everything but
  // kCondOK as a cancel.
  const std::string options = MBO_DfltButton(1) + MBO_Esc(2) + MBO_NoHide(args.message, 0, 0);
  const std::int16_t r = MB_Dialog("", runtime::Variant(std::string("&OK|&Cancel")), runtime::Variant(options),
                                   "- Enter Rule", CtlDefs, CtlVals, CtlLists, details, dialog);
  MB_UnloadDialogs("");
  // 4. The condition read back.
  cond_INOUT.Typ = 1;
  // Typ was just set to 1, so kind 1 needs no test: if no other offered option is on, 1 stands.
  for (std::int32_t kind = 2; kind <= 6; ++kind) {
    if (option_of[kind] > 0 && IsTrueTxt(CtlVals(option_of[kind])) != kFalse) {
      cond_INOUT.Typ = kind;
      break;
    }
  }
  // The condition is overwritten after Cancel too, so the caller must test the returned button
  // before using it; FLT_EditRule passes in a copy.
  cond_INOUT.Val = CtlVals(val_box);
  cond_INOUT.MC = TXT_Val(CtlVals(mc_box)) == 1;
  return r;
}

// Shows the editor until the input is accepted or cancelled. The entries live outside the loop, so
// a refused input comes back with the user's text and the reason in message. Returns false with
// nothing written on Cancel; a true return leaves the rule's final name in name_INOUT.
bool FLT_EditRule(std::string& name_INOUT, const FltRulesArgs& a) {
  // 1. The rule as stored; a new one starts empty.
  const std::int32_t last = static_cast<std::int32_t>(a.columns.size()) - 1;
  // Limits the columns on offer: with five columns, -1 or 9 gives 4 (all of them) and 2 gives the
  // first three. An empty column list gives -1, and neither list box nor label is added.
  const std::int32_t highest = a.highest_column < 0 || a.highest_column > last ? last : a.highest_column;
  const std::string extra_caption = CHUNK_Get(1, a.extra_check);
  const std::string extra_key = a.extra_check.empty() ? std::string() : CHUNK_Get(2, a.extra_check);
  FltrCond cond;
  std::int16_t column = 0;
  bool extra = false;
  if (!name_INOUT.empty()) {
    FLT_GetCond(name_INOUT, a.file, cond, INI_MissingMode::kEmpty);
    column = static_cast<std::int16_t>(TXT_Val(INI_GetV(name_INOUT, std::string(kFltColKey), a.file, INI_MissingMode::kEmpty)));
    if (!extra_key.empty()) extra = INI_GetBool(name_INOUT, extra_key, a.file, INI_MissingMode::kEmpty);
  }
  std::string entered = name_INOUT;
  std::string message;
  for (;;) {
    // 2. The controls.
    VbArray<std::string> defs(0, 0), vals(0, 0);
    // The tables are built anew in each pass because FLT_CondDlg appends its controls to what is
    // already there.
    ARR_Tbl lists(0, 0, 0, 0);
    std::int32_t name_box = -1, extra_box = -1, list_box = -1;
    bool reset = true;
    if (!a.no_names) {
      MB_AddCtl("Label", "3000", "Name on List [n]:", defs, vals, lists, true);
      name_box = MB_AddCtl("TextBox", "6000|~~||~~||~~||~~||~~||~~|True|~~|True", entered, defs, vals, lists, false);
      reset = false;
    }
    std::string where = a.where_label.empty() ? "Where [w]" : a.where_label;
    // A caller's label gets the access key hint unless it has a bracket already or an extra check
    // is used: "Select links where" becomes "Select links where [w]:".
    if (!a.where_label.empty() && a.extra_check.empty() && a.where_label.find('[') == std::string::npos) where += " [w]:";
    MB_AddCtl("Label", "3000", where, defs, vals, lists, reset);
    if (!extra_key.empty()) extra_box = MB_AddCtl("_CheckBox", extra_caption, extra ? "1" : "0", defs, vals, lists, false);
    if (highest > 1) {
      VbArray<std::string> shown(0, highest);
      for (std::int32_t k = 0; k <= highest; ++k) shown(k) = a.columns[static_cast<std::size_t>(k)];
      const std::string height = last >= 10 ? "2500" : "1500";
      list_box = MB_AddCtlsFromArr(shown, "", -1, "ListBox", MB_CtlSpec("4500|" + height + "|||||True"), defs, vals,
                                   lists, false, -1, -1);
      ARR_Put2D(lists, static_cast<std::int16_t>(list_box), 0,
                runtime::Variant(std::int32_t{column >= 0 && column <= highest ? column : 0}));
    } else if (highest >= 0) {
      MB_AddCtl("Label", "", "where value of " + a.columns[static_cast<std::size_t>(highest)], defs, vals, lists, false);
    }
    MB_AddCtl("JustAddHeight", MB_CtlSpec("|120"), "", defs, vals, lists, false);
    FltrCond edited = cond;
    // The braces fill FltCondArgs by position, so their order must follow the struct; swapped
    // Booleans would still compile.
    if (FLT_CondDlg(edited, {a.offer_equals, a.offer_greater_less, a.offer_number, message}, defs, vals, lists) !=
        kCondOK) {
      // 7. Cancel changes nothing.
      return false;
    }
    // 3. What the user entered.
    cond = edited;
    // Controls that were not added keep the number -1 and are skipped, leaving the earlier value
    // in place.
    if (name_box > 0) entered = runtime::Trim(vals(name_box));
    if (extra_box > 0) extra = TXT_Val(vals(extra_box)) == 1;
    if (list_box > 0) {
      const auto picked = static_cast<std::int32_t>(TXT_Val(CHUNK_Get(1, ARR_Get2DStr(lists, list_box, 0))));
      if (picked >= 0) column = static_cast<std::int16_t>(picked);
    }
    // An empty value cannot test anything ("Starts with" an empty text takes
    // every link): it is refused before anything is saved.
    if (runtime::Trim(cond.Val).empty()) {
      message = "Value is required. Enter the text (or number) the rule compares with.";
      continue;
    }
    // 4. Without names: a new rule gets a dated name.
    if (a.no_names) {
      if (name_INOUT.empty()) {
        std::string file = a.file, msg;
        name_INOUT = INI_NewDatedEntryName(kSection, a.list_key, file, 0, msg, kFalse);
      }
      SaveRule(name_INOUT, cond, column, extra_key, extra, a.file);
      return true;
    }
    if (entered.empty()) {
      message = "Name is required. Enter a description to be shown when rules are listed.";
      continue;
    }
    // 5. The same name (case and outer blanks aside) saves in place.
    if (!name_INOUT.empty() && runtime::TextEquals(entered, runtime::Trim(name_INOUT))) {
      // The stored spelling wins: entering "news" for the rule "News" writes to "News" and leaves
      // name_INOUT unchanged.
      SaveRule(name_INOUT, cond, column, extra_key, extra, a.file);
      return true;
    }
    // A new name must be unique; it joins the list when accepted.
    std::string file = a.file, msg;
    if (!INI_CheckNewEntryName(kSection, a.list_key, file, entered, false, msg, kFalse)) {
      message = msg;
      continue;
    }
    SaveRule(entered, cond, column, extra_key, extra, a.file);
    // The old name leaves the list after the rule has been stored under the new one; a new rule
    // has no old name to take out.
    if (!name_INOUT.empty()) {
      std::string positions;
      CHUNK_IniRemoveItem(kSection, a.list_key, a.file, name_INOUT, "|", CHUNK_NoExclude, kFalse, positions,
                          INI_MissingMode::kEmpty);
      // The selection follows the rule to its new name.
      const std::string sel = INI_GetV(kSection, a.sel_key, a.file, INI_MissingMode::kEmpty);
      if (!sel.empty() && runtime::TextEquals(sel, name_INOUT)) INI_PutV(kSection, a.sel_key, entered, a.file);
    }
    name_INOUT = entered;
    return true;
  }
}

// Works on display lines and translates them back through names, which runs parallel to offered:
// line k stands for names[k]. In text mode FLT_ListTexts fills names along with the texts.
bool FLT_MultiDlg(std::string& rules_INOUT, bool& any_INOUT, const FltRulesArgs& a) {
  // 1. The items offered and chosen, as names or as texts.
  std::vector<std::string> names;
  std::vector<std::string> offered;
  if (a.name_mode) {
    offered = Split(NameList(a));
    names = offered;
  } else {
    offered = Split(FLT_ListTexts(a.columns, NameList(a), names, a.file, true, a.special_names));
  }
  std::vector<std::string> chosen_items;
  for (const std::string& rule : Split(rules_INOUT)) {
    // The chosen rules must be spelled like the offered lines, or they could not be matched again
    // after the dialog.
    chosen_items.push_back(a.name_mode ? rule : FLT_RuleText(rule, a.columns, a.file));
  }
  // Items start at index 1 and slot 0 stays empty: three rules fill 1 to 3. The read-back skips
  // empty items for this reason.
  L_ListS all(0, static_cast<std::int32_t>(offered.size()));
  for (std::size_t i = 0; i < offered.size(); ++i) all(static_cast<std::int32_t>(i) + 1) = offered[i];
  L_ListS chosen(0, static_cast<std::int32_t>(chosen_items.size()));
  for (std::size_t i = 0; i < chosen_items.size(); ++i) chosen(static_cast<std::int32_t>(i) + 1) = chosen_items[i];
  // 2. The all/any choice above the lists.
  VbArray<std::string> defs(0, 0), vals(0, 0);
  ARR_Tbl lists(0, 0, 0, 0);
  if (a.show_all_any) {
    MB_AddCtl("Label", "", "To satisfy condition, satisfy: ", defs, vals, lists, true);
    MB_AddCtl("_OptionButton", "A&ll rules selected", any_INOUT ? "False" : "True", defs, vals, lists, false);
    MB_AddCtl("_OptionButton", "An&y rule selected", any_INOUT ? "True" : "False", defs, vals, lists, false);
    MB_AddCtl("Shape", std::string("2") + "|~~|" + "200", "", defs, vals, lists, false);
  }
  // 3. The two-list dialog until OK or Cancel.
  MbxMultiSelectArgs args;
  args.ItemWord = "Rule";
  args.Sep = " - ";
  args.MinWidth = 12000;
  args.SeqHintTail = "in which selected rules are checked.";
  args.Hint1 = " Press Cancel to ignore changes and keep original selection.";
  args.Hint2 = "Press OK to save changes.";
  for (;;) {
    const std::int16_t r = MBX_MultiSelect(chosen, all, L_ListL(), L_ListS(), defs, vals, lists, args);
    // rules_INOUT is assigned after OK, so a cancel leaves the caller's list as it was.
    if (r == kMultiCancel) return false;
    if (r != kMultiOK) continue;
    break;
  }
  // 4. The chosen items back to names.
  std::vector<std::string> rules;
  // An item that matches no offered line is dropped from the result, while the order of chosen is
  // kept.
  for (std::int32_t i = chosen.Lbound(); i <= chosen.Ubound(); ++i) {
    const std::string item = chosen(i);
    if (item.empty()) continue;
    for (std::size_t k = 0; k < offered.size(); ++k) {
      if (runtime::TextEquals(offered[k], item)) {
        rules.push_back(names[k]);
        break;
      }
    }
  }
  rules_INOUT = Join(rules);
  return true;
}

// Loops until a rule is chosen or the dialog cancelled, reading the list again in each pass so
// that edits show at once. sel is read a single time, so the remove and rename branches must keep
// it in step with the file.
std::int16_t FLT_RulesDlg(const FltRulesArgs& a) {
  // 1. The chosen name.
  std::string sel = INI_GetV(kSection, a.sel_key, a.file, INI_MissingMode::kEmpty);
  for (;;) {
    // 2a. The list: texts (text mode) or the stored names.
    const std::string name_list = NameList(a);
    std::vector<std::string> names;
    std::vector<std::string> old_texts;
    MbSelectArgs s;
    s.item_word = a.item_word;
    s.caption_suffix = a.item_word;
    s.ok = true;
    MB_ListButtons(s);
    MB_ItemButtons(s);
    s.opt_section = a.opt_section;
    s.opt_key = a.opt_key;
    s.opt_file = a.opt_file;
    s.values_file = a.main_file;
    s.values_arg = a.text;
    std::string old_list_text;
    if (a.name_mode) {
      s.ini_file = a.file;
      s.section = kSection;
      s.key = a.list_key;
      s.selected = sel;
      names = Split(name_list);
    } else {
      old_list_text = FLT_ListTexts(a.columns, name_list, names, a.file, false, a.special_names);
      old_texts = Split(old_list_text);
      s.list_text = old_list_text;
      for (std::size_t k = 0; k < names.size(); ++k) {
        if (runtime::TextEquals(names[k], sel)) {
          s.selected = old_texts[k];
          break;
        }
      }
    }
    const std::int16_t r = MB_SelectFromList(s);
    // 2b. The line the button applies to, as a rule name.
    const std::vector<std::string>& lines = a.name_mode ? names : old_texts;
    const std::string line = r == kSelCopy ? CopiedItem(s.selected, lines) : s.selected;
    std::string name;
    // lines is the list from before the dialog, so a line the user has just removed is still
    // found. Without a match name stays empty, and Remove, Edit and Copy are not carried out.
    for (std::size_t k = 0; k < lines.size(); ++k) {
      if (lines[k] == line) {
        name = names[k];
        break;
      }
    }
    bool refused = false;
    // 2c. Remove: a special entry and a rule a multi rule uses stay, at the end.
    if (r == kSelRemove && !name.empty()) {
      std::string multi_text;
      if (IsSpecial(name, a.special_names)) {
        MB_MsgOK("Cannot delete that line. It has been re-added at the end.");
        refused = true;
      } else if (FLT_IsUsedInMulti(name_list, name, a.columns, a.file, a.special_names, multi_text)) {
        MB_MsgOK("Cannot delete that rule. It is used in a multi rule condition." + gCRCR() +
                 "First (Multi rule where it is used:" + gCR() + multi_text + gCRCR() +
                 "The Rule has been re-added at the end.");
        refused = true;
      }
      // The line must be back in the list before the order is saved below, or the rule would be
      // lost from it. Name mode puts it into the stored list directly.
      if (refused) {
        if (a.name_mode) {
          VbBool added = kFalse;
          CHUNK_IniAddItem(kSection, a.list_key, a.file, name, "|", CHUNK_NoExclude, 0, kFalse, kFalse, added,
                           INI_MissingMode::kEmpty);
        } else {
          CHUNK_Append(s.list_text, line);
        }
      }
    }
    // 2d. The edited order.
    if (!a.name_mode && r != kSelCancel) {
      // names belongs to old_list_text, not to the edited text, so these two must be passed
      // unchanged.
      FLT_SaveOrder(s.list_text, old_list_text, kSection, a.list_key, names, a.file);
    }
    // 2e. The button's action.
    if (r == kSelCancel) {
      MB_UnloadDialogs("");
      return kFltCancel;
    }
    if (r == kSelChoose) {
      INI_PutV(kSection, a.sel_key, name, a.file);
      MB_UnloadDialogs("");
      return 1;
    }
    if (r == kSelRemove && !refused && !name.empty()) {
      std::int16_t mode = kIniWriteDefault;
      INI_EraseSection(name, a.file, mode);
      // A removed selected rule leaves no selection behind.
      if (!sel.empty() && runtime::TextEquals(sel, name)) {
        INI_PutV(kSection, a.sel_key, "", a.file);
        sel.clear();
      }
    } else if (r == kSelNew) {
      // A single or (when allowed and asked for) a multiple condition.
      bool multi = false;
      if (a.allow_multi) {
        const std::string example = a.columns.size() > 1 ? a.columns[1] : std::string();
        std::string ds, dk, df, details, vf, vs;
        multi = MB_Msg("Use a single condition" + gCR() + "E.g. " + example + " equals xxx" + gCRCR() +
                           "or a multi-condition criteria" + gCR() + "E.g. " + example + " equals xxx OR starts with yyy",
                       runtime::Variant(std::string("&Single condition|&Multiple Conditions")),
                       runtime::Variant(std::string()), "", ds, dk, df, details, vf, vs) == 2;
      }
      std::string rules;
      bool any = true;
      if (!multi) {
        std::string created;
        FLT_EditRule(created, a);
      } else if (FLT_MultiDlg(rules, any, a)) {
        std::string file = a.file, msg;
        // The name is created after OK in the editor, so a cancelled multi rule leaves no entry
        // behind.
        const std::string created = INI_NewDatedEntryName(kSection, a.list_key, file, 0, msg, kFalse);
        INI_PutV(created, std::string(kFltMultiKey), rules, a.file);
        INI_PutV(created, std::string(kFltAnyKey), any, a.file);
      }
    } else if (r == kSelEdit && !name.empty() && !IsSpecial(name, a.special_names)) {
      std::string rules;
      bool any = true;
      if (FLT_GetMulti(name, a.file, rules, any)) {
        if (FLT_MultiDlg(rules, any, a)) {
          INI_PutV(name, std::string(kFltMultiKey), rules, a.file);
          INI_PutV(name, std::string(kFltAnyKey), any, a.file);
        }
      } else {
        // FLT_EditRule may change name. It moves the stored selection itself on a rename, but the
        // copy in sel has to be moved here.
        const std::string old_name = name;
        FLT_EditRule(name, a);
        if (!runtime::TextEquals(name, old_name) && runtime::TextEquals(sel, old_name)) sel = name;
      }
    } else if (r == kSelCopy && !name.empty() && !IsSpecial(name, a.special_names)) {
      std::string rules;
      bool any = true;
      if (FLT_GetMulti(name, a.file, rules, any)) {
        if (FLT_MultiDlg(rules, any, a)) {
          std::string file = a.file, msg;
          const std::string created = INI_NewDatedEntryName(kSection, a.list_key, file, 0, msg, kFalse);
          INI_PutV(created, std::string(kFltMultiKey), rules, a.file);
          INI_PutV(created, std::string(kFltAnyKey), any, a.file);
        }
      } else {
        L_ListS taken(0, static_cast<std::int32_t>(names.size()));
        for (std::size_t k = 0; k < names.size(); ++k) taken(static_cast<std::int32_t>(k) + 1) = names[k];
        std::string copy = L_MkUniqueName(taken, 1, name, ".");
        std::string file = a.file, msg;
        if (INI_CheckNewEntryName(kSection, a.list_key, file, copy, true, msg, kFalse)) {
          // The copy is stored before its editor opens, so Cancel there keeps it with the
          // original's values.
          FLT_CopyRule(name, copy, a.file, a.extra_check);
          FLT_EditRule(copy, a);
        }
      }
    }
    // 2g. Again.
  }
}

}  // namespace velto
