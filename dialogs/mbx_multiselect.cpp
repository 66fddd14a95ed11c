#include "dialogs/mbx_multiselect.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "dialogs/ctl_table.h"
#include "dialogs/item_keys.h"
#include "dialogs/lstx.h"
#include "dialogs/mb_dialog.h"
#include "dialogs/mb_instances.h"
#include "dialogs/mb_state.h"
#include "dialogs/mbo.h"
#include "dialogs/msgbxform.h"
#include "dialogs/pis.h"
#include "runtime/variant.h"

namespace velto {

namespace {

using runtime::Variant;

std::int16_t CaseOpt(const MbxMultiSelectArgs& a) { return a.ExactCase ? kCaseExact : kCaseIgnore; }

std::string WithNumber(const std::string& item, const MbxMultiSelectArgs& a, std::int32_t number) {
  return item + a.Sep + std::to_string(number);
}

// The items of a list, indexed by the key ExactCase gives them.
ItemKeys KeysOf(const L_ListS& list, const MbxMultiSelectArgs& a) {
  ItemKeys keys(a.ExactCase);
  if (!list.HasStorage()) return keys;
  keys.Reserve(list.Items().size());
  for (const std::string& item : list.Items()) keys.Insert(item);
  return keys;
}

// How many more items with each key are to be taken off a list. The items
// counted are those of one selection, so its index already holds every key
// but the blank one, which is counted on its own.
class KeyCounts {
 public:
  explicit KeyCounts(const ItemKeys& keys) : keys_(keys), counts_(keys.size(), 0) {}
  // One more item with the key at position `at` of the selection's index;
  // -1 for a blank item.
  void AddAt(std::int32_t at) {
    if (at < 0) {
      ++blank_;
    } else {
      ++counts_[static_cast<std::size_t>(at)];
    }
  }
  bool empty() const { return blank_ == 0 && std::all_of(counts_.begin(), counts_.end(), [](auto n) { return n == 0; }); }
  // True when one more item like `item` is wanted, counting it as taken.
  // A list walked in the selection's own order finds each item at once.
  bool Take(const std::string& item) {
    std::size_t* count = &blank_;
    if (!item.empty()) {
      const std::int32_t at = keys_.FindNext(item, cursor_);
      if (at < 0) return false;
      count = &counts_[static_cast<std::size_t>(at)];
    }
    if (*count == 0) return false;
    --*count;
    return true;
  }

 private:
  const ItemKeys& keys_;
  std::vector<std::size_t> counts_;
  std::size_t blank_ = 0;
  std::size_t cursor_ = 0;
};

// A "|" selection list of item texts, each held once (duplicates refused as
// ExactCase says). Blank items are never listed: blank rows are not shown.
class Selection {
 public:
  explicit Selection(const MbxMultiSelectArgs& a) : keys_(a.ExactCase) {}
  // True when added.
  bool Add(const std::string& item) { return !item.empty() && keys_.Insert(item).second; }
  // The position of the item's key in the index, the key added when new;
  // -1 for a blank item, which is never held.
  std::int32_t Put(const std::string& item) { return item.empty() ? -1 : keys_.Insert(item).first; }
  void Clear() { keys_.Clear(); }
  // Room for `n` more items without the index growing as they come.
  void Reserve(std::size_t n) { keys_.Reserve(n); }
  // Every item held, by key.
  const ItemKeys& Keys() const { return keys_; }
  // The rows a list shows selected: 1 for an item held with exactly its
  // text, 0 for any other. The rows come in list order, mostly the order
  // the selection took them in.
  MbMarkCount Marks() const {
    return [this, cursor = std::size_t{0}](const std::string& item) mutable {
      const std::int32_t at = keys_.FindNext(item, cursor);
      return at >= 0 && keys_.Texts()[static_cast<std::size_t>(at)] == item ? 1 : 0;
    };
  }

 private:
  ItemKeys keys_;
};

// Takes off `list`, for each key, the first `wanted` items with that key, in
// one pass: the same result as finding and removing them one at a time (a
// list left empty becomes one blank element, as L_RemoveS leaves it). The
// items kept move down in place.
void RemoveFirstEqual(L_ListS& list, KeyCounts& wanted) {
  if (wanted.empty() || !list.HasStorage()) return;
  const std::int32_t lower = list.Lbound(), upper = list.Ubound();
  std::int32_t kept = lower;
  for (std::int32_t i = lower; i <= upper; ++i) {
    if (wanted.Take(list(i))) continue;
    if (kept != i) list(kept) = std::move(list(i));
    ++kept;
  }
  if (kept > upper) return;
  if (kept == lower) {
    list.ReDim(0, 0);
    return;
  }
  list.ReDimPreserve(kept - 1);
}

// Appends `items` to `list` in one growth: the same elements, in the same
// order, as putting them one at a time at the end.
void AppendAll(L_ListS& list, std::vector<std::string>& items) {
  if (items.empty()) return;
  L_EnsureDimS(list);
  const std::int32_t from = list.Ubound() + 1;
  list.ReDimPreserve(list.Ubound() + static_cast<std::int32_t>(items.size()));
  for (std::size_t i = 0; i < items.size(); ++i) list(from + static_cast<std::int32_t>(i)) = std::move(items[i]);
  items.clear();
}

// The texts of the selected rows of list control k. The dialog names them by
// row number ("1|3", "-1" for none).
std::vector<std::string> SelectedTexts(const ARR_Tbl& lists, std::int32_t k) {
  std::vector<std::string> out;
  const std::string record = ARR_Get2DStr(lists, static_cast<std::int16_t>(k), 0);
  if (record.empty() || record == "-1") return out;
  std::vector<std::int32_t> numbers;
  if (!MB_PlainRowNumbers(record, numbers)) {
    VbArray<std::string> rows;
    CHUNK_Split(record, rows, 1, CHUNK_EscMark);
    for (const std::string& row : rows.Items()) numbers.push_back(static_cast<std::int32_t>(TXT_Val(row)));
  }
  out.reserve(numbers.size());
  std::string held;
  for (const std::int32_t j : numbers) {
    // Row numbers are 16-bit in the table.
    if (j >= 1) out.push_back(MB_ListCellText(lists, k, static_cast<std::int16_t>(j), held));
  }
  return out;
}

// Runs `work` under a progress report without a Stop button. The report is
// closed also when the work fails.
template <class Work>
void UnderReport(const std::string& info, std::size_t total, float interval, Work&& work) {
  std::int32_t report = 0;
  progress::PIS_Start(info, "item", static_cast<double>(total), "", report, interval, kPisNoStop);
  double done = 0;
  auto tick = [&] { progress::PIS_Update(done, "", report, kTrue, kFalse); };
  try {
    work(tick);
  } catch (...) {
    try {
      progress::PIS_Done(report, kFalse);
    } catch (...) {
      // The work's own failure is the one the caller hears of.
    }
    throw;
  }
  progress::PIS_Done(report, kFalse);
}

std::vector<std::string> AsVector(const L_ListS& list) {
  if (!list.HasStorage()) return {};
  return list.Items();
}

VbArray<std::string> AsArray(const L_ListS& list) {
  VbArray<std::string> out;
  out.Assign(0, AsVector(list));
  return out;
}

// The buttons of one pass and the table entries the pass reads back.
struct PassLayout {
  std::int32_t left = 0, right = 0, word_box = 0;
  std::int32_t add = 0, remove = 0, up = -1, down = -1, word = -1, ok = 0, cancel = 0;
  std::string buttons;
};

std::string ButtonSpec(const std::string& tool_tip) {
  std::string spec = MB_CtlSpec("100|||||||True");
  CHUNK_PutX(10, spec, kMbFieldSep, CHUNK_NoExclude, tool_tip);
  return spec;
}

std::string ListSpec(bool takes_focus, bool dbl_click_moves, std::int32_t button) {
  std::string spec = MB_CtlSpec("|4000||||||||2|||||True|True");
  if (takes_focus) CHUNK_PutX(7, spec, kMbFieldSep, CHUNK_NoExclude, "True");
  if (dbl_click_moves) CHUNK_PutX(9, spec, kMbFieldSep, CHUNK_NoExclude, std::to_string(button));
  return spec;
}

PassLayout BuildPass(const L_ListS& available, const L_ListS& chosen, const Selection& left_sel,
                     const Selection& right_sel, const MbxMultiSelectArgs& a, VbArray<std::string>& defs,
                     VbArray<std::string>& vals, ARR_Tbl& lists) {
  PassLayout p;
  const std::string& w = a.ItemWord;
  // 1. The caller's controls come first; their buttons are numbered first.
  const std::int32_t table_buttons = MB_CountTableButtons(defs, vals);
  MB_State().MB_ModuleButtCount = 0;
  p.add = table_buttons + 1;
  p.remove = table_buttons + 2;
  // 2. The two headings side by side.
  MB_AddCtl("Label", "", "Select from " + w + "s: [L]", defs, vals, lists, false);
  MB_AddCtl("_Label", "", w + "(s) Selected: [L]", defs, vals, lists, false);
  // 3. The available items, taking the focus.
  p.left = MB_AddMarkedListCtl(AsArray(available), left_sel.Marks(), "ListBox",
                               ListSpec(true, a.DblClickMoves, p.add), defs, vals, lists);
  // 4. The chosen items beside them.
  p.right = MB_AddMarkedListCtl(AsArray(chosen), right_sel.Marks(), "_ListBox",
                                ListSpec(false, a.DblClickMoves, p.remove), defs, vals, lists);
  // 5. The buttons that move items across and set the sequence.
  MB_AddCtl("CommandButton",
            ButtonSpec("  Select " + w + "(s) on the left and press \"Add\" to Copy " + w +
                       " to the list on the right."),
            "&Add -->", defs, vals, lists, false);
  MB_AddCtl("JustAddHeight", MB_CtlSpec("|120"), "", defs, vals, lists, false);
  std::string remove_tip = "Select " + w + "(s) on the right and press \"Remove\" if they are no longer required.";
  std::string remove_captions = "<-- R&emove";
  std::int32_t n = p.remove;
  if (a.UpDown) {
    remove_tip += " Use Up and Down to determine sequence " + a.SeqHintTail;
    remove_captions += "|Move &Up|Move Do&wn";
    p.up = ++n;
    p.down = ++n;
  }
  MB_AddCtl("CommandButton", ButtonSpec(remove_tip), remove_captions, defs, vals, lists, false);
  MB_AddCtl("Shape", std::string("2") + std::string(kMbFieldSep) + "200", "", defs, vals, lists, false);
  // 6. The word box and its button.
  if (a.WordFilter) {
    MB_AddCtl("Label", "", "Enter word and click button to select items containing word [s]:", defs, vals, lists,
              false);
    p.word_box = MB_AddCtl("_TextBox", MB_CtlSpec(a.WordBoxFocus ? "3000||||||True" : "3000"), "", defs, vals,
                           lists, false);
    MB_AddCtl("CommandButton", ButtonSpec(""), "Select all " + w + "s with Wo&rd", defs, vals, lists, false);
    p.word = ++n;
    MB_AddCtl("JustAddHeight", "", "", defs, vals, lists, false);
  }
  // 7. The hint.
  MB_AddCtl("Label", "", a.Hint2.empty() ? a.Hint1 : a.Hint1 + "\r" + a.Hint2, defs, vals, lists, false);
  // 8. The dialog's own buttons continue the count.
  MB_State().MB_ModuleButtCount = static_cast<std::int16_t>(n);
  VbBool reset = kFalse;
  p.ok = MB_AddButt("&OK", p.buttons, reset);
  if (!a.ExtraButtons.empty()) {
    VbArray<std::string> extra;
    CHUNK_Split(a.ExtraButtons, extra, 1, CHUNK_EscMark);
    for (const std::string& caption : extra.Items()) MB_AddButt(caption, p.buttons, reset);
  }
  p.cancel = MB_AddButt("&Cancel", p.buttons, reset);
  return p;
}

// Makes `sel` the selection of `texts` (each held once) under the report
// "Processing selected items"; gives each text's key position in `sel`
// (-1 for a blank one), so that the moves count them without finding them
// again.
std::vector<std::int32_t> ReadSelection(const std::vector<std::string>& texts, Selection& sel) {
  // The rows shown selected, read back as they were (the texts the
  // selection holds, in its order, none blank): the selection stays, each
  // text at its own position.
  const std::vector<std::string>& held = sel.Keys().Texts();
  const bool unchanged = !texts.empty() && texts == held;
  if (!unchanged) sel.Clear();
  std::vector<std::int32_t> at;
  if (texts.empty()) return at;
  if (!unchanged) sel.Reserve(texts.size());
  at.reserve(texts.size());
  UnderReport("Processing selected items", texts.size(), 0.5f, [&](auto& tick) {
    for (const std::string& item : texts) {
      at.push_back(unchanged ? static_cast<std::int32_t>(at.size()) : sel.Put(item));
      tick();
    }
  });
  return at;
}

// One side of a move: the list the selected items leave, their texts in
// list order with their key positions in that side's selection.
struct MoveFrom {
  L_ListS& list;
  const std::vector<std::string>& texts;
  const std::vector<std::int32_t>& at;
  const Selection& sel;
};

// Takes the selected items off their list, each the first equal one still
// there (counting the items last first, as the moves take them).
template <class Tick>
void TakeSelected(const MoveFrom& from, Tick&& tick) {
  KeyCounts wanted(from.sel.Keys());
  for (auto it = from.at.rbegin(); it != from.at.rend(); ++it) {
    wanted.AddAt(*it);
    tick();
  }
  RemoveFirstEqual(from.list, wanted);
}

// "&Add -->": the selected available items go to the end of Chosen in their
// left-list order, without their numbers, duplicates refused; the added ones
// join the right selection.
void AddItems(const MoveFrom& from, L_ListS& chosen, Selection& right_sel, const MbxMultiSelectArgs& a) {
  const std::size_t n = from.texts.size();
  UnderReport("Adding items.", 2 * n, 1.0f, [&](auto& tick) {
    // 13.1 Off the available list.
    TakeSelected(from, tick);
    // 13.2 Onto Chosen. The right selection holds only chosen items, so an
    // item not in Chosen is new to the selection exactly when it was not
    // added before: the selection tells the duplicates apart without an
    // index of every chosen item.
    const ItemKeys held = KeysOf(chosen, a);
    right_sel.Reserve(n);
    std::vector<std::string> appended;
    appended.reserve(n);
    bool blank_added = false;
    for (const std::string& item : from.texts) {
      std::string text = a.ShowNumbers ? TXT_BeforeFirst(item, a.Sep, kTrue) : item;
      if (!held.Contains(text) && (text.empty() ? !std::exchange(blank_added, true) : right_sel.Add(text))) {
        appended.push_back(std::move(text));
      }
      tick();
    }
    AppendAll(chosen, appended);
  });
}

// "<-- R&emove": the selected chosen items go back to the end of the
// available list, last first (with ShowNumbers as the item, Sep and " ?"),
// duplicates refused; each joins the left selection; then they leave Chosen.
void RemoveItems(const MoveFrom& from, L_ListS& available, Selection& left_sel, const MbxMultiSelectArgs& a) {
  const std::size_t n = from.texts.size();
  UnderReport("Removing items.", n, 1.0f, [&](auto& tick) {
    // 13.1 Back onto the available list, 13.2 shown selected. The left
    // selection holds only available items, so, as for adding, an item not
    // on the list is new to the selection exactly when it was not put back
    // before.
    const ItemKeys held = KeysOf(available, a);
    left_sel.Reserve(n);
    std::vector<std::string> appended;
    appended.reserve(n);
    bool blank_back = false;
    for (auto it = from.texts.rbegin(); it != from.texts.rend(); ++it) {
      std::string back = a.ShowNumbers ? *it + a.Sep + " ?" : *it;
      const bool new_to_selection = left_sel.Add(back);
      const bool first = back.empty() ? !std::exchange(blank_back, true) : new_to_selection;
      if (first && !held.Contains(back)) appended.push_back(std::move(back));
      tick();
    }
    AppendAll(available, appended);
    // 13.3 Out of Chosen.
    TakeSelected(from, [] {});
  });
}

// Moves the selected chosen items one place up (or down) in Chosen; an item
// already against the moving edge, or against one that stayed there, stays.
void MoveSelected(L_ListS& chosen, const std::vector<std::string>& selected, bool up,
                  const MbxMultiSelectArgs& a) {
  std::int32_t boundary = up ? chosen.Lbound() : chosen.Ubound();
  const std::int32_t count = static_cast<std::int32_t>(selected.size());
  for (std::int32_t s = 0; s < count; ++s) {
    const std::string& item = selected[static_cast<std::size_t>(up ? s : count - 1 - s)];
    const std::int32_t at = L_FindS(chosen, item, 0, CaseOpt(a));
    if (at < 0) continue;
    if (at == boundary) {
      boundary += up ? 1 : -1;
    } else {
      std::swap(chosen(at), chosen(at + (up ? -1 : 1)));
    }
  }
}

}  // namespace

L_ListS MBX_AvailableItems(const L_ListS& Chosen, const L_ListS& All, const L_ListL& Numbers,
                           const L_ListS& Exclude, const MbxMultiSelectArgs& a) {
  // 1. Mark the first item of All equal to each one already chosen or
  // excluded: All walked once against an index of the keys taken, each key
  // marking the first item that has it. The index holds only what was taken
  // (mostly a few items), and with nothing taken there is no walk.
  static const std::vector<std::string> kNone;
  const std::vector<std::string>& all = All.HasStorage() ? All.Items() : kNone;
  std::vector<bool> marked(all.size(), false);
  const std::int32_t lower = All.HasStorage() ? All.Lbound() : 0;
  ItemKeys taken_keys(a.ExactCase);
  for (const L_ListS* taken : {&Chosen, &Exclude}) {
    if (!taken->HasStorage()) continue;
    for (const std::string& item : taken->Items()) taken_keys.Insert(item);
  }
  if (!taken_keys.empty()) {
    std::vector<bool> key_used(taken_keys.size(), false);
    for (std::size_t i = 0; i < all.size(); ++i) {
      const std::int32_t at = taken_keys.Find(all[i]);
      if (at < 0 || key_used[static_cast<std::size_t>(at)]) continue;
      key_used[static_cast<std::size_t>(at)] = true;
      marked[i] = true;
    }
  }
  // 2. The rest in index order.
  std::vector<std::string> items;
  std::vector<std::int32_t> numbers;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (marked[i]) continue;
    items.push_back(all[i]);
    numbers.push_back(L_GetL(Numbers, lower + static_cast<std::int32_t>(i), 0));
  }
  L_ListS available(0, 0);
  // 3. None left: one blank element.
  if (items.empty()) return available;
  VbArray<std::string> shown;
  if (a.SortByNumber) {
    // 4. Highest number first.
    VbArray<std::int32_t> values;
    values.Assign(0, std::vector<std::int32_t>(numbers));
    VbArray<std::int32_t> sorted, order;
    LSTX_SortIdx(values, sorted, order, true, -1, "");
    std::vector<std::string> ordered;
    for (const std::int32_t k : order.Items()) {
      const auto i = static_cast<std::size_t>(k);
      ordered.push_back(a.ShowNumbers ? WithNumber(items[i], a, numbers[i]) : items[i]);
    }
    shown.Assign(0, std::move(ordered));
  } else {
    // 5. As texts.
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (a.ShowNumbers) items[i] = WithNumber(items[i], a, numbers[i]);
    }
    shown.Assign(0, std::move(items));
    LSTX_SortStr(shown, "");
  }
  available.ReDim(0, shown.UBound());
  for (std::int32_t i = 0; i <= shown.UBound(); ++i) available(i) = shown(i);
  return available;
}

std::int16_t MBX_MultiSelect(L_ListS& Chosen, const L_ListS& All, const L_ListL& Numbers, const L_ListS& Exclude,
                             const VbArray<std::string>& CtlDefs, const VbArray<std::string>& CtlVals,
                             const ARR_Tbl& CtlLists, MbxMultiSelectArgs& a) {
  L_EnsureDimS(Chosen);
  L_ListS available = MBX_AvailableItems(Chosen, All, Numbers, Exclude, a);
  Selection left_sel(a), right_sel(a);
  std::string notice;
  std::shared_ptr<Msgbxform> dialog;
  // A failure (a pending abort from a report) leaves no pass's window behind.
  struct UnloadLast {
    std::shared_ptr<Msgbxform>& dialog;
    ~UnloadLast() {
      try {
        if (dialog && dialog->IsLoaded()) dialog->Unload();
      } catch (...) {
        // Unloading a finished dialog has nothing left to report; the
        // failure on its way out, if any, is the one the caller hears of.
      }
    }
  } unload_last{dialog};
  a.ExtraNo = 0;
  std::int16_t result = 0;
  for (;;) {
    // 1. The caller's table, afresh.
    VbArray<std::string> defs = CtlDefs, vals = CtlVals;
    ARR_Tbl lists = CtlLists;
    if (!defs.IsDimensioned()) MB_ResetTable(defs, vals, lists);
    // 2.-8. The headings, the two lists, the buttons, the word box and the hint.
    const PassLayout p = BuildPass(available, Chosen, left_sel, right_sel, a, defs, vals, lists);
    // 9. Width, Esc as Cancel, the notice of this pass.
    const std::string options = MBO_MinWidth(static_cast<float>(a.MinWidth)) + MBO_Esc(p.cancel) +
                                MBO_NoHide(notice, 0, 0);
    // 10. The previous pass's window gives way to this one.
    if (dialog && dialog->IsLoaded()) dialog->Unload();
    std::string details;
    const std::int16_t r = MB_Dialog(a.Msg, Variant(p.buttons), Variant(options), "- Select " + a.ItemWord + "s",
                                     defs, vals, lists, details, dialog);
    MB_State().MB_InxCancel = static_cast<std::int16_t>(p.cancel);
    // 11. The selections, as texts.
    const std::vector<std::string> left = SelectedTexts(lists, p.left);
    const std::vector<std::string> right = SelectedTexts(lists, p.right);
    const std::vector<std::int32_t> left_at = ReadSelection(left, left_sel);
    const std::vector<std::int32_t> right_at = ReadSelection(right, right_sel);
    // 12. A move without a selection on its side asks for one.
    notice.clear();
    if (r == p.add && left.empty()) {
      notice = "First select " + a.ItemWord + "s from the *LEFT* column and press \"Add\" again.";
    } else if ((r == p.remove || r == p.up || r == p.down) && right.empty()) {
      notice = "First select " + a.ItemWord + "s from the *RIGHT* column and press \"Remove\" again.";
    }
    if (!notice.empty()) continue;
    // 13. The button's action.
    if (r == p.ok) {
      result = 2;
      break;
    }
    if (r == p.cancel) {
      result = 1;
      break;
    }
    if (r == p.word) {
      // Every item on either side containing the word, ignoring case.
      const std::string word = p.word_box > 0 ? vals(p.word_box) : std::string();
      left_sel.Clear();
      right_sel.Clear();
      for (const std::string& item : AsVector(available)) {
        if (TXT_Contains(item, word, kFalse) != kFalse) left_sel.Add(item);
      }
      for (const std::string& item : AsVector(Chosen)) {
        if (TXT_Contains(item, word, kFalse) != kFalse) right_sel.Add(item);
      }
    } else if (r == p.add) {
      AddItems({available, left, left_at, left_sel}, Chosen, right_sel, a);
    } else if (r == p.remove) {
      RemoveItems({Chosen, right, right_at, right_sel}, available, left_sel, a);
    } else if (r == p.up || r == p.down) {
      MoveSelected(Chosen, right, r == p.up, a);
    } else {
      // An extra button.
      a.ExtraNo = r - p.ok;
      result = 7;
      break;
    }
  }
  // 14. NoHide kept the last window on screen: it goes with unload_last.
  return result;
}

}  // namespace velto
