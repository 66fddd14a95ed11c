/*
 * Runs the list box and grid dialogs that let a user pick, reorder and maintain the items of an
 * INI entry or a caller's text. Both work in passes: load the items from the store, build a fresh
 * control table, number the buttons after the table's own ones, show the dialog, then map the
 * pressed number to an action. Moves write the new order to the store before the next pass,
 * because that pass loads the items again and keeps nothing from the old array. What must survive
 * a pass lives outside the loop: the notice, the window, and the list's remembered index or the
 * grid's state text. MbSelectArgs carries the input and takes the results.
 */
#include "dialogs/mb_select.h"

#include <algorithm>

#include "common/core/llist.h"
#include "common/ini/chunk_ini.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "dialogs/ctl_table.h"
#include "dialogs/lstx.h"
#include "dialogs/mb_dialog.h"
#include "dialogs/mb_instances.h"
#include "dialogs/mb_state.h"
#include "dialogs/mb_wrappers.h"
#include "dialogs/mbo.h"
#include "dialogs/xctl.h"
#include "platform/forms/input_codes.h"
#include "platform/forms/msg_box.h"

namespace velto {

using runtime::Variant;

// The name and its value are neighbouring chunks of dOptions, so the value is read one place after
// the position found. Without the name the result is empty and position_OUT is -1, which means
// found_OUT must be checked to tell a missing entry from an empty value.
std::string MB_GetFndLastVal(const Msgbxform& dialog, bool& found_OUT, std::int32_t& position_OUT) {
  position_OUT = CHUNK_Find(dialog.dOptions, "FndLastVal", kTrue);
  found_OUT = position_OUT > 0;
  if (!found_OUT) {
    position_OUT = -1;
    return {};
  }
  return CHUNK_Get(position_OUT + 1, dialog.dOptions);
}

namespace {

using Items = VbArray<std::string>;

// Unloads a pass's window (kept on screen by NoHide); other dialogs, such as
// the one this list was opened from, stay.
void CloseWindow(std::shared_ptr<Msgbxform>& dialog) {
  // A null pointer or a window already unloaded is accepted, so the first pass can call this
  // before any dialog exists. The reference is dropped in every case.
  if (dialog && dialog->IsLoaded()) dialog->Unload();
  dialog.reset();
}

// Button numbers of a selection dialog; -1 for a button not shown.
struct SelButtons {
  std::int32_t ok = -1, edit = -1, add = -1, remove = -1, copy = -1, up = -1, down = -1, sort = -1,
               cancel = -1;
  std::string list;
};

// Turns a button caption into prose for prompts and notices: "Move &Up" becomes "Move Up".
std::string NoAmp(const std::string& caption) { return TXT_Replace(caption, "&", "", kTrue); }

// Picks the source by what is filled in. Without an INI file only the text counts, even when it is
// empty; with a file and no text only the entry counts; with both, the text's items come first and
// the entry's items follow. The result starts at index 0 in the joined case too, as the index
// arithmetic of both dialogs expects.
Items LoadItems(const MbSelectArgs& a) {
  Items items;
  Items from_text;
  if (!a.list_text.empty() || a.ini_file.empty()) {
    CHUNK_SplitX(a.list_text, a.separator, a.exclude, from_text, 0, CHUNK_EscMark);
  }
  if (a.ini_file.empty()) return from_text;
  CHUNK_IniGetArr(a.section, a.key, a.ini_file, a.separator, a.exclude, items, 0, INI_MissingMode::kCurrent);
  if (a.list_text.empty()) return items;
  std::vector<std::string> all = from_text.Items();
  all.insert(all.end(), items.Items().begin(), items.Items().end());
  Items joined;
  joined.Assign(0, std::move(all));
  return joined;
}

// Replaces the whole stored list, with the INI entry taking precedence over list_text. Separator
// and exclude must be the ones LoadItems used, or the next pass would split the list differently.
void WriteBack(MbSelectArgs& a, const Items& items) {
  if (!a.ini_file.empty()) {
    CHUNK_IniPutArr(a.section, a.key, a.ini_file, items, a.separator, a.exclude, 0, false);
  } else {
    a.list_text = CHUNK_JoinX(items, a.separator, a.exclude, 0, false, CHUNK_EscMark);
  }
}

// Changes the store only; the items array already loaded keeps the removed item, so indexes into
// it stay valid while several items are removed.
void RemoveFromStore(MbSelectArgs& a, const std::string& item) {
  if (!a.ini_file.empty()) {
    std::string positions;
    CHUNK_IniRemoveItem(a.section, a.key, a.ini_file, item, a.separator, a.exclude, kFalse, positions, INI_MissingMode::kCurrent);
  } else {
    VbBool found = kFalse;
    std::string positions;
    CHUNK_RemoveItem(a.list_text, item, a.separator, a.exclude, kFalse, found, positions);
  }
}

// Where the item lands and how duplicates are treated is left to add_first and uq_opt. The added
// flag is not passed on, so a caller cannot tell from the result code whether the list grew.
void AddToStore(MbSelectArgs& a, const std::string& item) {
  VbBool added = kFalse;
  if (!a.ini_file.empty()) {
    CHUNK_IniAddItem(a.section, a.key, a.ini_file, item, a.separator, a.exclude, a.uq_opt, kTrue,
                     ToVbBool(a.add_first), added, INI_MissingMode::kCurrent);
  } else {
    a.list_text = CHUNK_AddItem(a.list_text, item, a.separator, a.exclude, a.uq_opt, kTrue,
                                ToVbBool(a.add_first), added, CHUNK_EscMark);
  }
}

// The buttons in their order, numbered after the table's own buttons.
SelButtons Buttons(const MbSelectArgs& a, std::int32_t table_buttons) {
  SelButtons b;
  std::int32_t n = table_buttons;
  // Gives the next number and appends the caption in one step, so numbers and positions in the
  // list cannot drift apart. With two table buttons and only OK and Cancel wanted, OK becomes 3,
  // Cancel becomes 4 and the list reads "&OK|" followed by the cancel caption.
  auto add = [&](std::int32_t& slot, const std::string& caption) {
    slot = ++n;
    b.list += (b.list.empty() ? "" : "|") + caption;
  };
  if (a.ok) add(b.ok, "&OK");
  // A plain dialog drops the item buttons even when their captions are set, while Up, Down, Sort
  // and Cancel still follow their own settings.
  if (!a.plain) {
    if (!a.edit_caption.empty()) add(b.edit, a.edit_caption + a.caption_suffix);
    if (!a.new_caption.empty()) add(b.add, a.new_caption + a.caption_suffix);
    if (!a.remove_caption.empty()) add(b.remove, a.remove_caption + a.caption_suffix);
    if (!a.copy_caption.empty()) add(b.copy, a.copy_caption + a.caption_suffix);
  }
  if (!a.up_caption.empty()) add(b.up, a.up_caption);
  if (!a.down_caption.empty()) add(b.down, a.down_caption);
  if (a.sort) add(b.sort, "&Sort");
  if (a.cancel_flag) add(b.cancel, a.cancel_caption);
  return b;
}

std::string Message(const MbSelectArgs& a) {
  if (!a.message.empty()) return a.message;
  const std::string cr = "\r";
  if (a.plain) return "Select " + a.item_word + (a.ok ? " and press OK." : "") + cr;
  std::string use = "Use";
  // Each caption adds a trailing comma, and the last one is taken off after the loop. The text
  // starts as "Use", so back() has a character to read even when no caption is set.
  for (const std::string* c : {&a.edit_caption, &a.remove_caption, &a.copy_caption, &a.new_caption}) {
    if (!c->empty()) use += " " + NoAmp(*c) + ",";
  }
  if (use.back() == ',') use.pop_back();
  std::string text = use + " to change or add " + a.item_word + "." + cr;
  if (!a.up_caption.empty() || !a.down_caption.empty()) text += "Up and Down will change the sequence on this list.";
  return text + cr;
}

std::string CaptionOf(const SelButtons& b, std::int32_t r, std::int32_t table_buttons) {
  VbArray<std::string> captions;
  CHUNK_Split(b.list, captions, 1, CHUNK_EscMark);
  // Button numbers include the table's own buttons, while the captions count from 1. With two
  // table buttons, number 4 is caption 2; a number outside the list gives an empty text.
  const std::int32_t k = r - table_buttons;
  return k >= 1 && k <= captions.UBound() ? captions(k) : std::string();
}

// A pass's table: the list control (its Edit double-click), the label, the
// options controls.
struct Pass {
  VbArray<std::string> defs{0, 0};
  VbArray<std::string> vals{0, 0};
  ARR_Tbl lists{0, 0, 0, 0};
  XctlBindList binds;
};

// Must run after the list or grid has been added: the list dialog addresses its control as number
// 1 throughout. The label is added in any case, the options controls only when opt_section is set.
// Values are loaded last because they need the controls and binds built just before.
void AddOptionControls(const MbSelectArgs& a, Pass& p) {
  MB_AddCtl("Label", "", "Select " + a.item_word + (a.ok ? " and press OK." : "") + "\r", p.defs, p.vals,
            p.lists, false);
  if (a.opt_section.empty()) return;
  std::string list_section;
  bool no_inline = true;
  std::int32_t count = 0;
  XCTL_BuildCtls(a.opt_section, a.opt_key, a.opt_file, false, p.defs, p.vals, p.lists, p.binds, list_section,
                 true, 1, no_inline, count);
  std::string values_file = a.values_file;
  XCTL_LoadVals(a.opt_section, a.opt_file, p.defs, p.vals, p.lists, p.binds, values_file, a.values_arg);
}

// Needs the same Pass the dialog was shown with, since the binds made while building the controls
// are used to store their values.
void SaveOptionControls(MbSelectArgs& a, Pass& p) {
  if (a.opt_section.empty()) return;
  std::string values_file = a.values_file;
  XCTL_SaveVals(a.opt_section, a.opt_file, p.defs, p.vals, p.lists, p.binds, values_file, a.values_arg);
}

// Without a Cancel button no button carries the Cancel mark, so Esc closes
// the dialog as a key that hides it (-2), which the pass reads as Cancel.
std::string Options(const SelButtons& b, const std::string& notice) {
  std::string options = MBO_MaxBpl(4) + MBO_Esc(b.cancel) + MBO_DfltButton(b.ok > 0 ? b.ok : -1);
  if (b.cancel < 0) options += MBO_KeyHides(platform::vbKeyEscape, -1);
  return options + MBO_NoHide(notice, 0, 0);
}

// Cancel, Esc or the close box.
bool IsCancel(const SelButtons& b, std::int32_t r) {
  // The key result counts as Cancel only when no Cancel button is shown, matching the case in
  // which Options makes Esc hide the dialog.
  return r == b.cancel || r == MB_State().MB_InxCancel || (b.cancel < 0 && r == kMbKeyHidResult);
}

// The notice for a button that needs a selection, or "".
std::string Notice(const MbSelectArgs& a, const SelButtons& b, std::int32_t r, std::int32_t table_buttons) {
  std::string notice;
  if (r == b.remove || r == b.edit || r == b.copy || r == b.up || r == b.down) {
    notice = " and press " + NoAmp(CaptionOf(b, r, table_buttons)) + " again.";
  }
  // key_names is indexed by the full button number, table buttons included. A name found there
  // replaces the caption's notice and also makes a selection compulsory for buttons outside the
  // fixed set, such as OK.
  const std::string named = r >= 1 ? CHUNK_Get(r, a.key_names) : std::string();
  if (!named.empty()) notice = " and press " + named + " again.";
  return notice.empty() ? notice : "Select a " + a.item_word + notice;
}

// Only reports by message box; it returns nothing, and the dialog goes on with the same arguments
// afterwards.
void CheckCombination(const MbSelectArgs& a, bool grid) {
  if (!a.plain && a.add && a.unsupported_flag && (!a.edit_caption.empty() || !a.copy_caption.empty())) {
    platform::MsgBox("uncoded!");
  }
  if (!a.ini_file.empty() && !a.list_text.empty() && (a.sort || !a.plain)) platform::MsgBox("err 2010102.");
  if (grid && a.sort) platform::MsgBox("function not yet coded - change parms or code it !!!!");
}

}  // namespace

// Sets captions only, so fields such as ok, sort and plain remain the caller's choice. It can be
// combined with MB_ItemButtons in either order, as both give Remove the same caption.
void MB_ListButtons(MbSelectArgs& a) {
  a.remove_caption = "R&emove ";
  a.up_caption = "Move &Up";
  a.down_caption = "Move Do&wn";
  a.cancel_flag = true;
  a.cancel_caption = "&Cancel";
}

void MB_ItemButtons(MbSelectArgs& a) {
  a.edit_caption = "Edi&t ";
  a.new_caption = "&New ";
  a.remove_caption = "R&emove ";
  a.copy_caption = "Cop&y ";
}

std::int16_t MB_SelectFromList(MbSelectArgs& a) {
  CheckCombination(a, false);
  // 1. The first pass's notice; nothing remembered yet.
  std::string notice = a.first_notice;
  std::int32_t remembered = -1;
  bool first_pass = true;
  std::shared_ptr<Msgbxform> dialog;
  a.other_button = -1;
  std::int16_t result = 0;
  for (;;) {
    // 2. The items, and the texts shown for them.
    Items items = LoadItems(a);
    // Two arrays with the same indexes: the user sees the texts in shown, while the chosen row is
    // looked up in items. The changes below must therefore neither drop nor reorder elements.
    Items shown = items;
    if (a.shown_as) {
      for (std::string& s : shown.Items()) s = a.shown_as(s);
    }
    if (a.display_chunk > 0) {
      for (std::string& s : shown.Items()) s = CHUNK_Get(a.display_chunk, s);
    }
    // 3. The list control, preselecting the item (as it is shown) or the
    // remembered index.
    Pass p;
    const std::string list_spec = MB_CtlSpec("8000|3500|||||True||0");
    std::string preselect = first_pass ? a.selected : std::string();
    if (a.shown_as && !preselect.empty()) preselect = a.shown_as(preselect);
    MB_AddCtlsFromArr(shown, preselect, remembered, "ListBox", list_spec, p.defs, p.vals, p.lists, true, -1, -1);
    // Row 1, column 0 of the table holds the list's state, and -1 is the value read below as
    // "nothing selected". A first Edit or Remove without a choice then brings up the notice
    // instead of acting on an item.
    if (first_pass && a.selected.empty()) ARR_Put2D(p.lists, 1, 0, Variant(std::int32_t{-1}));
    // 4. The label, the options controls and the buttons.
    AddOptionControls(a, p);
    // Counted only after the last control is in the table, because the options controls may bring
    // buttons that shift the numbers of those added here.
    const std::int32_t table_buttons = MB_CountTableButtons(p.defs, p.vals);
    const SelButtons b = Buttons(a, table_buttons);
    // 5. A double click on an item presses Edit.
    if (b.edit > 0) CHUNK_PutX(10, p.defs(1), kMbFieldSep, CHUNK_NoExclude, std::to_string(b.edit));
    // 6. The dialog stays on screen after the press.
    std::string details;
    // The window of the previous pass gives way to the next one.
    CloseWindow(dialog);
    const std::int16_t r = MB_Dialog(Message(a), Variant(b.list), Variant(Options(b, notice)),
                                     "- Select " + a.item_word, p.defs, p.vals, p.lists, details, dialog);
    first_pass = false;
    // 7. A button that needs a selection, pressed without one, shows the notice.
    const std::string state = ARR_Get2DStr(p.lists, 1, 0);
    const std::int32_t index = static_cast<std::int32_t>(TXT_Val(CHUNK_Get(1, state)));
    // With item_word "file", pressing "Move &Up" without a selection gives "Select a file and
    // press Move Up again." The text goes into the next pass's options; an empty notice lets the
    // press take effect.
    notice = state == "-1" || state.empty() ? Notice(a, b, r, table_buttons) : std::string();
    if (!notice.empty()) {
      remembered = -1;
      continue;
    }
    // 8. The options controls are saved, except on Cancel.
    if (!IsCancel(b, r)) SaveOptionControls(a, p);
    // 9. The selected item.
    remembered = index;
    a.selected = index >= 0 && index <= items.UBound() ? items(index) : std::string();
    // 10. The button's action.
    if (IsCancel(b, r)) {
      result = 1;
    } else if (r == b.copy) {
      // Builds the pair "item|new name" from a name not yet in the list. The store is left
      // unchanged, so making the copy is up to the caller.
      L_ListS names(0, items.UBound());
      for (std::int32_t i = 0; i <= items.UBound(); ++i) names(i) = items(i);
      a.selected = a.selected + "|" + L_MkUniqueName(names, 1, a.selected, ".");
      result = 6;
    } else if (r == b.remove) {
      RemoveFromStore(a, a.selected);
      result = 3;
    } else if (r == b.add) {
      // Without the add flag the caller does the adding after result 4. With it, an empty input
      // adds nothing, yet the result is still 4.
      if (a.add) {
        std::string d;
        const std::string item = MB_InputBox("Enter item to add", "", "", d);
        if (!item.empty()) AddToStore(a, a.stored_as ? a.stored_as(item) : item);
      }
      result = 4;
    } else if (r == b.edit) {
      result = 5;
    } else if (r == b.up || r == b.down) {
      // Up at index 2 swaps items 2 and 1, writes the list back and remembers 1, so the next pass
      // selects the moved item. At either end nothing is written and the dialog shows again.
      const std::int32_t other = r == b.up ? index - 1 : index + 1;
      if (index >= 0 && other >= 0 && other <= items.UBound()) {
        std::swap(items(index), items(other));
        WriteBack(a, items);
        remembered = other;
      }
      continue;
    } else if (r == b.ok) {
      result = 2;
    } else if (r == b.sort) {
      LSTX_SortStrings(items, "");
      // Sorting has to reach the store here, since the next pass loads the items afresh.
      WriteBack(a, items);
      continue;
    } else {
      a.other_button = r;
      result = 7;
    }
    break;
  }
  CloseWindow(dialog);
  return result;
}

std::int16_t MB_SelectFromGrid(MbSelectArgs& a) {
  CheckCombination(a, true);
  const bool tab = a.column_separator == "tab";
  // The grid separates columns by tabs, the store by column_separator. With ";" the item "a;b" is
  // shown as "a", tab, "b" and turned back when it is selected; with "tab" both helpers return the
  // text as it is.
  auto to_tabs = [&](const std::string& s) { return tab ? s : TXT_Replace(s, a.column_separator, "\t", kTrue); };
  auto from_tabs = [&](const std::string& s) { return tab ? s : TXT_Replace(s, "\t", a.column_separator, kTrue); };
  // 1. The spec's empty fields from the defaults.
  VbArray<std::string> dflt, given;
  CHUNK_Split("8000|3500|||||True", dflt, 1, CHUNK_EscMark);
  CHUNK_SplitX(MB_CtlSpec(a.grid_spec), kMbFieldSep, CHUNK_NoExclude, given, 1, CHUNK_EscMark);
  // Only empty fields are filled: a given first field stays, while an empty second one becomes
  // 3500.
  for (std::int32_t k = 1; k <= dflt.UBound(); ++k) {
    if (given.UBound() < k) given.ReDimPreserve(k);
    if (given(k).empty()) given(k) = dflt(k);
  }
  if (given.UBound() < 9) given.ReDimPreserve(9);
  // Field 10 of the caller's spec is the starting row; a shorter spec gives 0.
  std::int32_t initial_row = static_cast<std::int32_t>(TXT_Val(given.UBound() >= 10 ? given(10) : ""));
  // The first notice is a hint: it stands under the prompt, not in the panel
  // that takes the first key, so the first Enter acts as OK.
  std::string message = Message(a);
  if (!a.first_notice.empty()) {
    if (!message.empty() && message.back() != '\r') message += '\r';
    message += a.first_notice + '\r';
  }
  std::string notice;
  std::shared_ptr<Msgbxform> dialog;
  a.other_button = -1;
  std::int16_t result = 0;
  for (;;) {
    // 2. The items as grid rows, tabs for the column separator; the state selects the row.
    Items items = LoadItems(a);
    if (!tab && !a.selected.empty()) {
      for (std::int32_t i = 0; i <= items.UBound(); ++i) {
        // Item 0 stands in row 1, below the headings. The first match wins when an item occurs
        // twice.
        if (items(i) == a.selected) {
          initial_row = i + 1;
          break;
        }
      }
    }
    Pass p;
    const std::string headings = to_tabs(a.headings);
    const std::string spec = CHUNK_JoinX(given, std::string(kMbFieldSep), CHUNK_NoExclude, 1, false, CHUNK_EscMark);
    const std::int32_t grid = MB_AddCtl("Grid", spec, headings, p.defs, p.vals, p.lists, true);
    for (const std::string& item : items.Items()) {
      const std::string row = a.display_chunk > 0 ? CHUNK_Get(a.display_chunk, item) : item;
      MB_PutCtlListRow(to_tabs(row), -1, p.lists);
    }
    // A state from the caller or the previous pass outranks the starting row, which is how the
    // selection survives from pass to pass.
    const std::string state = !a.grid_state.empty() ? a.grid_state : std::to_string(initial_row) + "|0";
    ARR_Put2D(p.lists, static_cast<std::int16_t>(grid), 0, Variant(state));
    AddOptionControls(a, p);
    const std::int32_t table_buttons = MB_CountTableButtons(p.defs, p.vals);
    const SelButtons b = Buttons(a, table_buttons);
    // Written even without an Edit button, because the field would otherwise still hold the
    // caller's starting row.
    CHUNK_PutX(10, p.defs(grid), kMbFieldSep, CHUNK_NoExclude, b.edit > 0 ? std::to_string(b.edit) : "-1");
    // 3. The dialog; the grid's state names the current row and the selected block.
    std::string details;
    // The window of the previous pass gives way to the next one.
    CloseWindow(dialog);
    const std::int16_t r = MB_Dialog(message, Variant(b.list), Variant(Options(b, notice)),
                                     "- Select " + a.item_word, p.defs, p.vals, p.lists, details, dialog);
    a.grid_state = ARR_Get2DStr(p.lists, grid, 0);
    // The record names rows by their column-0 numbers (0-based item positions
    // plus the headings line): row r is item r - 1.
    std::int32_t nums[8];
    std::string rest;
    std::int32_t plus_one = 0;
    VbBool add_one = kFalse;
    std::string record = a.grid_state;
    MB_ParseCtlState(record, nums, rest, plus_one, add_one);
    const std::int32_t row = nums[0];
    // The two ends of the selected block can stand in either order, so they are sorted before use.
    // Removing and moving rely on first_row not being above last_row.
    const std::int32_t first_row = std::min(nums[2], nums[4]);
    const std::int32_t last_row = std::max(nums[2], nums[4]);
    notice = row < 1 ? Notice(a, b, r, table_buttons) : std::string();
    if (!notice.empty()) continue;
    SaveOptionControls(a, p);
    // 4. The current row's item.
    const std::int32_t index = row - 1;
    a.selected = index >= 0 && index <= items.UBound() ? from_tabs(to_tabs(items(index))) : std::string();
    // 5. The button's action.
    if (IsCancel(b, r)) {
      result = 1;
    } else if (r == b.copy) {
      result = 6;
    } else if (r == b.remove) {
      // Works from the last row to the first and leaves out row 0, the headings. A block of rows 2
      // to 4 removes items 3, 2 and 1.
      for (std::int32_t k = last_row; k >= first_row && k >= 1; --k) {
        if (k - 1 <= items.UBound()) RemoveFromStore(a, items(k - 1));
      }
      result = 3;
    } else if (r == b.add) {
      if (a.add) {
        std::string d;
        const std::string item =
            MB_InputBox("Enter item to add, seperate columns with " + a.column_separator, "", "", d);
        if (!item.empty()) AddToStore(a, item);
      }
      result = 4;
    } else if (r == b.edit) {
      result = 5;
    } else if (r == b.ok) {
      result = 2;
    } else if (r == b.sort) {
      continue;
    } else if (r == b.up || r == b.down) {
      // 6. The selected block moves past its neighbour; the state follows it.
      const std::int32_t lo = first_row - 1, hi = last_row - 1;
      std::vector<std::string> v = items.Items();
      const bool up = r == b.up;
      // The block must lie wholly within the items and have a neighbour on the side it moves to.
      // This keeps the iterators below in range; a block that includes the headings gives lo = -1
      // and does not move.
      if (lo >= 0 && hi < static_cast<std::int32_t>(v.size()) && (up ? lo > 0 : hi < static_cast<std::int32_t>(v.size()) - 1)) {
        // Rotating moves the one neighbour across the block. With A B C D and rows 2 to 3
        // selected, lo is 1 and hi is 2: Up gives B C A D, Down gives A D B C.
        if (up) {
          std::rotate(v.begin() + lo - 1, v.begin() + lo, v.begin() + hi + 1);
        } else {
          std::rotate(v.begin() + lo, v.begin() + hi + 1, v.begin() + hi + 2);
        }
        Items moved;
        moved.Assign(0, std::move(v));
        WriteBack(a, moved);
        const std::int32_t d = up ? -1 : 1;
        // Chunks 1, 3 and 5 of the state are nums[0], nums[2] and nums[4]: the current row and the
        // block's two ends. All three shift together, or the next pass would select different
        // items and a repeated press would move the wrong block.
        CHUNK_Put(1, a.grid_state, std::to_string(nums[0] + d));
        CHUNK_Put(3, a.grid_state, std::to_string(nums[2] + d));
        CHUNK_Put(5, a.grid_state, std::to_string(nums[4] + d));
      }
      continue;
    } else {
      a.other_button = r;
      result = 7;
    }
    break;
  }
  CloseWindow(dialog);
  return result;
}

}  // namespace velto
