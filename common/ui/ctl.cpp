/*
 * Property reads go through small converters here, and steps that may fail on some controls run
 * under IgnoreErrors, so a control without the property or unable to take focus does not stop the
 * caller. The typed-key path starts in CTL_LBTypeKey, which either leaves the key to the list or
 * picks a routine that records the list's state, lets events run and puts the state back. That
 * restore runs twice, once directly and once through AfterPendingKey, so it must give the same
 * result when repeated. The find routine gets its text through the handler held in CtlState and
 * then moves the selection of a text box or list to the next match.
 */
#include "common/ui/ctl.h"

#include <map>
#include <vector>

#include "common/ui/act.h"
#include "common/core/err.h"
#include "common/ini/ini.h"
#include "common/ui/mse.h"
#include "platform/controls/list_box.h"
#include "platform/controls/text_box.h"
#include "platform/forms/control.h"
#include "platform/forms/form.h"
#include "platform/forms/input_codes.h"
#include "platform/forms/object.h"
#include "platform/loop.h"
#include "platform/window.h"
#include "runtime/format.h"
#include "runtime/module_state.h"
#include "runtime/text.h"

namespace velto {

CtlState& CTL_State() { return runtime::ModuleState<CtlState>(); }

namespace {

using runtime::Variant;

// Type name -> the property that holds the control's value.
const std::map<std::string, std::string>& ValueProperties() {
  // A type missing from this table is reported as "Unrecognised." with an empty value, so
  // supporting a new control type means adding its row here.
  static const std::map<std::string, std::string> table = {
      {"CheckBox", "Caption"},     {"ComboBox", "Text"},       {"CommandButton", "Caption"},
      {"DirListBox", "Path"},      {"DriveListBox", "Drive"},  {"FileListBox", "Filename"},
      {"Frame", "Caption"},        {"HScrollBar", "Value"},    {"Image", "Picture"},
      {"Label", "Caption"},        {"Line", "Tag"},            {"ListBox", "Text"},
      {"OptionButton", "Caption"}, {"PictureBox", "Picture"},  {"Shape", "Shape"},
      {"TextBox", "Text"},         {"Timer", "Interval"},      {"VScrollBar", "Value"},
  };
  return table;
}

// The read can raise when the control lacks the property; callers that may meet such controls wrap
// this in IgnoreErrors.
std::int32_t PropLong(const platform::Object& o, std::string_view property) {
  return runtime::VarCLng(o.GetProperty(property));
}

float FontSize(const platform::Object& o) { return runtime::VarCSng(o.GetProperty("FontSize")); }

// These types have their whole selection and scroll position kept on a typed key; for other types
// only ListIndex is kept.
bool IsListBoxType(const std::string& type) { return type == "ListBox" || type == "FileListBox"; }

// Runs `restore` once more after the control had the pending key: a display
// hands the key over inside MSE_DoEvents, the headless toolkit right after
// the key event that called us returns, so the restore must also come after
// that.
void AfterPendingKey(platform::Control& control, std::function<void()> restore) {
  // The callbacks hold the control by reference or raw pointer, and it may be destroyed before the
  // loop reaches them. The weak token detects that, and the restore is then dropped.
  std::weak_ptr<int> life = control.LifeToken();
  platform::RunOnLoop([life, restore = std::move(restore)] {
    if (!life.expired()) restore();
  });
}

}  // namespace

std::string CTL_TypeName(const platform::Object& control) {
  std::string type = control.TypeName();
  return ValueProperties().count(type) != 0 ? type : "Unrecognised.";
}

// The fallback type name is not a key of the table, so the lookup misses for unknown types and the
// value comes back empty without reading a property.
void CTL_ValueByType(const platform::Object& control, std::string& value_OUT, std::string& type_OUT) {
  type_OUT = CTL_TypeName(control);
  auto it = ValueProperties().find(type_OUT);
  value_OUT = it == ValueProperties().end() ? std::string()
                                            : runtime::VarCStr(control.GetProperty(it->second));
}

void CTL_ActiveCtlValue(const platform::Form& form, std::string& value_OUT, std::string& type_OUT) {
  const platform::Control* active = form.ActiveControl();
  if (active == nullptr) {
    value_OUT.clear();
    // This text differs from "Unrecognised.", so a caller can tell a form without an active
    // control from an active control of an unknown type.
    type_OUT = "Not defined";
    return;
  }
  CTL_ValueByType(*active, value_OUT, type_OUT);
}

// Right and Bottom are sums, not properties: Left 100 and Width 50 give Right 150, the first
// position past the control.
CtlRect CTL_Rect(const platform::Object& control) {
  CtlRect r;
  r.Left = PropLong(control, "Left");
  r.Top = PropLong(control, "Top");
  r.Right = r.Left + PropLong(control, "Width");
  r.Bottom = r.Top + PropLong(control, "Height");
  return r;
}

// The test is whether reading Tag succeeds, not what it holds, so an empty Tag still counts as
// having one. Null gives false.
bool CTL_HasTag(const platform::Object* object) {
  if (object == nullptr) return false;
  return IgnoreErrors([&] { (void)runtime::VarCStr(object->GetProperty("Tag")); });
}

// Reports whether the object could be stored in a Variant; an error while doing so becomes false
// instead of reaching the caller.
bool OBJ_TryToVar(const runtime::ObjectRef& object, Variant& value_OUT) {
  return IgnoreErrors([&] { value_OUT = Variant(object); });
}

void CTL_SetListIndex(platform::Object& list, std::int32_t index) {
  const std::int32_t count = PropLong(list, "ListCount");
  // Clamps to the valid range. With 5 items, index 9 becomes 4 and -3 becomes -1; in an empty list
  // index 0 becomes count - 1, which is -1, no selection.
  std::int32_t target = index < 0 ? -1 : (index < count ? index : count - 1);
  list.SetProperty("ListIndex", target);
}

void CTL_ToggleChecked(platform::Object& menu_item) {
  menu_item.SetProperty("Checked", !runtime::VarCBool(menu_item.GetProperty("Checked")));
}

void CTL_FontDown(platform::Object& control) {
  const float start = FontSize(control);
  // A control may keep its old size when the requested one is not available, so the step grows
  // until the size read back changes. From 8 it asks for 7, then, if still 8, for 6. The loop ends
  // at the latest when the step exceeds the current size, and a refused size is ignored.
  for (std::int32_t n = kCtlFontStep;; n += kCtlFontStep) {
    if (static_cast<float>(n) > FontSize(control)) break;
    IgnoreErrors([&] { control.SetProperty("FontSize", FontSize(control) - static_cast<float>(n)); });
    if (FontSize(control) != start) break;
  }
}

void CTL_FontUp(platform::Object& control) {
  const float start = FontSize(control);
  // Mirrors CTL_FontDown with growing steps: from 8 it asks for 9, then 10 if the size still reads
  // 8. The limit ends the loop for a control whose size never changes. Unlike the downward step,
  // an error raised by the assignment reaches the caller.
  for (std::int32_t n = kCtlFontStep; n <= kCtlFontUpLimit; n += kCtlFontStep) {
    if (FontSize(control) != start) break;
    control.SetProperty("FontSize", FontSize(control) + static_cast<float>(n));
  }
}

void CTL_FontINI(const std::string&, const platform::Object& control, const std::string& section,
                 const std::string& key_prefix, const std::string& ini_file) {
  // The prefix lets several controls share a section: "List" gives the keys ListFontname,
  // ListSize, ListBold and ListItalic.
  INI_PutV(section, key_prefix + "Fontname", runtime::VarCStr(control.GetProperty("FontName")), ini_file);
  INI_PutV(section, key_prefix + "Size", runtime::VarCStr(control.GetProperty("FontSize")), ini_file);
  INI_PutV(section, key_prefix + "Bold", runtime::VarCBool(control.GetProperty("FontBold")), ini_file);
  INI_PutV(section, key_prefix + "Italic", runtime::VarCBool(control.GetProperty("FontItalic")), ini_file);
}

// Tries the control itself, then those with a higher TabIndex in ascending order until one really
// holds the focus. It does not wrap round to lower indexes, and if none accepts, it returns
// without a report. The scratch list is cleared and serves as the sorter, so it must be a sorted
// list box for the tab order to hold.
void CTL_FocusOrNext(platform::Form& form, platform::Control& control, platform::ListBox& scratch) {
  auto has_focus = [&](platform::Control& c) {
    platform::Control* active = form.ActiveControl();
    return active != nullptr && active->hWnd() == c.hWnd();
  };
  // SetFocus returning without an error is not enough, since the focus may have ended up
  // elsewhere; the form's active control is compared as well.
  if (IgnoreErrors([&] { control.SetFocus(); }) && has_focus(control)) return;

  std::int32_t own = 0;
  IgnoreErrors([&] { own = PropLong(control, "TabIndex"); });
  scratch.Clear();
  std::vector<platform::Control*> candidates;
  for (platform::Control* c : form.Controls()) {
    std::int32_t tab = 0;
    // A control without a TabIndex keeps 0 here and so is never a candidate, because own is not
    // below 0.
    IgnoreErrors([&] { tab = PropLong(*c, "TabIndex"); });
    if (tab > own) {
      // Zero padding makes text order equal number order: "0009" sorts before "0010", whereas "10"
      // would sort before "9".
      scratch.AddItem(runtime::Format(Variant(tab), "0000"));
      // Sorting can insert the entry anywhere, so NewIndex locates it and its ItemData carries the
      // position in candidates, which stays in insertion order.
      scratch.SetItemData(scratch.NewIndex(), static_cast<std::int32_t>(candidates.size()));
      candidates.push_back(c);
    }
  }
  for (std::int32_t i = 0; i < scratch.ListCount(); ++i) {
    platform::Control* c = candidates[static_cast<std::size_t>(scratch.ItemData(i))];
    IgnoreErrors([&] { c->SetFocus(); });
    if (has_focus(*c)) return;
  }
}

// Asks for the text when there is none or when bit 1 of flags is set, then searches from just
// after the current position and wraps round. Returns false when cancelled or not found, with the
// reason in the message; true also covers the case where the only match is the current one. The
// text entered is handed back in search_INOUT, so a later call can repeat the search without
// asking.
bool CTL_FindInSection(platform::Object& control, std::string& search_INOUT, std::int16_t flags,
                       const std::string& extra_prompt, std::string& message_OUT) {
  // 1. Ask for the text.
  if (search_INOUT.empty() || (flags & 1) != 0) {
    std::string answer = search_INOUT;
    // Starts as the cancel button, so an unset handler ends in "Find Cancelled." and leaves the
    // search text unchanged.
    std::int16_t button = 2;
    const std::string options = "Esc=2|{KeyHides=0|114}|Default and Min Width=" +
                                runtime::VarCStr(Variant(WRK_AreaWidth(1) * 0.6f)) + "|";
    if (CTL_State().ask_find_text) {
      button = CTL_State().ask_find_text(
          "Find in Current Section",
          "Search for text string." + extra_prompt + "\r\r" + "Enter Text To Find [t]:", "&Ok [F3]|&Cancel",
          options, answer);
    }
    if (button == 2) answer.clear();
    if (answer.empty()) {
      message_OUT = "Find Cancelled.";
      return false;
    }
    search_INOUT = answer;
  }
  const std::string& find = search_INOUT;
  std::string text;
  std::int32_t pos = 0;  // 1-based position of the match within `text`
  const std::string type = control.TypeName();
  if (type == "TextBox") {
    text = runtime::VarCStr(control.GetProperty("Text"));
    const std::int32_t len = static_cast<std::int32_t>(text.size());
    const std::int32_t sel = PropLong(control, "SelStart");
    // SelStart counts from 0 and InStr from 1, so a current match at SelStart 4 is position 5 and
    // the search resumes at 6, one past its start. The upper clamp keeps the start within the
    // text; for an empty text it gives 0 and the search is skipped.
    std::int32_t start = std::min(std::max(sel + 2, 1), len);
    if (start >= 1) {
      pos = runtime::InStr(start, text, find, runtime::vbTextCompare);
      if (pos == 0 && start != 1) pos = runtime::InStr(1, text, find, runtime::vbTextCompare);
    }
    if (pos == 0) {
      message_OUT = "Not Found: >>" + find + "<<";
      return false;
    }
    // The search has come round to the position it started from, so there is no other match to
    // move to and the selection is left alone.
    if (pos == sel + 1) {
      message_OUT = "Only one occurrence of that string in list";
    } else {
      control.SetProperty("SelStart", pos - 1);
      control.SetProperty("SelLength", static_cast<std::int32_t>(find.size()));
      message_OUT = "At Byte No: " + std::to_string(pos);
    }
  } else {
    const std::int32_t count = PropLong(control, "ListCount");
    const std::int32_t current = PropLong(control, "ListIndex");
    std::int32_t found = -1;
    auto search = [&](std::int32_t from, std::int32_t to) {
      for (std::int32_t i = from; i <= to && found < 0; ++i) {
        std::string item = CTL_LBItemText(control, i);
        std::int32_t p = runtime::InStr(1, item, find, runtime::vbTextCompare);
        if (p > 0) {
          found = i;
          pos = p;
          text = item;
        }
      }
    };
    // With 10 items and current 3 this looks at 4 to 9, and the wrap below at 0 to 3. The current
    // item comes last, so finding it means no other item matches. With no current item (-1) this
    // pass covers the whole list and no wrap is needed.
    search(current + 1, count - 1);
    if (found < 0 && current + 1 > 0) search(0, current);
    if (found < 0) {
      message_OUT = "Not Found: >>" + find + "<< Entire List [** currect SECTION only **] searched.";
      return false;
    }
    if (found == current) {
      message_OUT = "Only one occurrence of that string in list";
    } else {
      control.SetProperty("ListIndex", found);
      message_OUT = "At No: " + std::to_string(found + 1);
    }
  }
  // 4. An excerpt of the text around the match.
  const std::int32_t from = std::max(1, pos - 8);
  // Up to 8 characters are shown on each side, cut at the ends of the text. A 3-character match at
  // position 20 gives 12 to 30, or 12 to 25 when the text has 25 characters.
  const std::int32_t to = std::min(static_cast<std::int32_t>(text.size()),
                                   pos + static_cast<std::int32_t>(find.size()) - 1 + 8);
  std::string excerpt = runtime::Mid(text, from, to - from + 1);
  // Line breaks are removed after cutting, so the excerpt can be shorter than the computed range
  // but keeps the message on one line.
  excerpt = runtime::Replace(runtime::Replace(excerpt, "\r", ""), "\n", "");
  message_OUT += ". Found >>" + find + "<< In Text Segment: " + excerpt;
  return true;
}

std::string CTL_LBItemText(const platform::Object& list, std::int32_t index) {
  return runtime::VarCStr(list.GetProperty("List", {index}));
}

// Slot 0 holds the current item's text, or the kCtlNoCurrent mark, and slots 1 to n the texts of
// the selected items. CTL_LBRestoreSel relies on this layout.
void CTL_LBSaveSel(const platform::Object& list, L_ListS& saved_OUT) {
  saved_OUT.ReDim(0, 0);
  const std::int32_t current = PropLong(list, "ListIndex");
  saved_OUT(0) = current >= 0 ? CTL_LBItemText(list, current) : std::string(kCtlNoCurrent);
  const std::int32_t count = PropLong(list, "ListCount");
  std::int32_t n = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    if (runtime::VarCBool(list.GetProperty("Selected", {i}))) {
      saved_OUT.ReDimPreserve(++n);
      saved_OUT(n) = CTL_LBItemText(list, i);
    }
  }
}

void CTL_LBDeselectAll(platform::Object& list) {
  const std::int32_t count = PropLong(list, "ListCount");
  for (std::int32_t i = 0; i < count; ++i) {
    if (runtime::VarCBool(list.GetProperty("Selected", {i}))) list.SetProperty("Selected", {i}, false);
  }
}

// Items are matched by text, not by index, so the selection survives a change of order, and
// duplicates of a saved text are all selected. Existing selections are not cleared here;
// CTL_LBKeepPos calls CTL_LBDeselectAll first.
void CTL_LBRestoreSel(platform::Object& list, const L_ListS& saved) {
  list.SetProperty("ListIndex", -1);
  const std::int32_t count = PropLong(list, "ListCount");
  const auto& items = saved.Items();
  for (std::int32_t i = 0; i < count; ++i) {
    const std::string text = CTL_LBItemText(list, i);
    if (!items.empty() && text == items[0]) IgnoreErrors([&] { list.SetProperty("ListIndex", i); });
    for (std::size_t j = 1; j < items.size(); ++j) {
      if (text == items[j]) {
        list.SetProperty("Selected", {i}, true);
        // Gives the list a current item while the saved one has not been met, for instance because
        // it is no longer in the list.
        if (PropLong(list, "ListIndex") == -1) list.SetProperty("ListIndex", i);
      }
    }
  }
  // The loop may have made a selected item current, so a saved state without a current item is put
  // back last.
  if (!items.empty() && items[0] == kCtlNoCurrent) list.SetProperty("ListIndex", -1);
}

void CTL_LBKeepPos(platform::Control& list) {
  const std::int32_t top = PropLong(list, "TopIndex");
  L_ListS saved;
  CTL_LBSaveSel(list, saved);
  // The saved texts and top index are copied into the callback because it runs again after this
  // function has returned. TopIndex is set last, since changing the current item can scroll the
  // list.
  auto restore = [&list, saved, top] {
    CTL_LBDeselectAll(list);
    CTL_LBRestoreSel(list, saved);
    IgnoreErrors([&] { list.SetProperty("TopIndex", top); });
  };
  MSE_DoEvents();
  restore();
  AfterPendingKey(list, restore);
}

void CTL_KeepListIndex(platform::Control& list, std::int16_t saved_pointer) {
  // Read before events run, because the pending key may move the index while they do.
  const std::int32_t index = PropLong(list, "ListIndex");
  auto restore = [&list, index] { IgnoreErrors([&] { list.SetProperty("ListIndex", index); }); };
  std::int16_t pointer = saved_pointer;
  MSE_PtrDoEvents(pointer);
  restore();
  AfterPendingKey(list, restore);
}

// Returns true, with left_to_control_OUT set, when the key is to reach the list. With a configured
// mask of 2, Ctrl plus a letter goes to the list, while a plain letter has its effect on the list
// undone. Keys other than letters and digits return false with nothing done.
bool CTL_LBTypeKey(platform::Control& list, std::int16_t key_code, std::int16_t shift,
                   const std::string& ini_file, bool& left_to_control_OUT, std::int16_t saved_pointer,
                   VbBool digits) {
  left_to_control_OUT = false;
  const std::int16_t mask = INI_GetInt("Main", "SHIFT MASK REPOSition LB", ini_file, INI_MissingMode::kZero);
  const bool digit = key_code >= 48 && key_code <= 57;
  const bool letter = (key_code >= 65 && key_code <= 90) || (key_code >= 97 && key_code <= 122);
  if (!digit && !letter) return false;
  // Treating the shift state as equal to the mask lets digits through to the list whatever
  // modifier is held.
  if (digits && digit) shift = mask;
  if (shift == mask) {
    left_to_control_OUT = true;
    return true;
  }
  // Drawing is not locked: the headless toolkit paints nothing in between.
  const std::string type = list.TypeName();
  if (!IsListBoxType(type)) {
    // In a list box, other modifier states than none or Ctrl match neither branch, so nothing is
    // restored for them.
    CTL_KeepListIndex(list, saved_pointer);
  } else if (shift == 0 || shift == platform::vbCtrlMask) {
    CTL_LBKeepPos(list);
  }
  return false;
}

void CTL_LBSelOnlyCur(platform::ListBox& list, VbBool& request_INOUT) {
  if (!request_INOUT) return;
  // The request is used up before the selection changes, so a nested call triggered by those
  // changes returns at once. Without a current item the loop deselects everything.
  request_INOUT = kFalse;
  const std::int32_t current = list.ListIndex();
  for (std::int32_t i = 0; i < list.ListCount(); ++i) list.SetSelected(i, i == current);
}

void CTL_TBEmptyUndo(platform::TextBox& text_box) {
  platform::SendMessage(text_box.hWnd(), platform::EM_EMPTYUNDOBUFFER);
}

void CTL_TBUndoKey(platform::TextBox& text_box, std::int16_t key_code, std::int16_t shift) {
  // Key code 72 is H, and Ctrl+H acts as Backspace in a text box. The selection is tested before
  // events run, as handling the key can change it.
  const bool ctrl_h = key_code == 72 && shift == platform::vbCtrlMask && text_box.SelLength() == 0;
  MSE_DoEvents();
  // The undo must follow the text box's own handling of the key (see
  // AfterPendingKey), and it runs once: undoing twice would redo.
  platform::TextBox* box = &text_box;
  AfterPendingKey(text_box, [box, ctrl_h] {
    platform::SendMessage(box->hWnd(), platform::EM_UNDO);
    // Emptying the buffer after the undo keeps a later undo from bringing the program key's effect
    // back.
    CTL_TBEmptyUndo(*box);
    // Undoing the deletion can leave the restored character selected; there was no selection
    // before the key, so it is cleared.
    if (ctrl_h) box->SetSelLength(0);
    MSE_DoEvents();
  });
}

}  // namespace velto
