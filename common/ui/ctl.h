// Control helpers: a control's type and value, its rectangle, list index and
// font steps, focus with fall-back along the tab order, find in a list or
// text box, typed keys in lists that keep the list's position, and undoing a
// program key that a text box has already taken. Controls are reached by
// their property names, so every operation works on any control that has
// the named properties.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/core/llist.h"
#include "common/core/vbtypes.h"
#include "runtime/variant.h"

namespace velto {

namespace platform {
class Control;
class Form;
class ListBox;
class Menu;
class Object;
class TextBox;
}  // namespace platform

struct CtlState {
  // The find dialog ("Find in Current Section"): (title, message, buttons,
  // options, the text in-out) returns the button pressed. Unset: the find is
  // cancelled (the dialog engine sets it).
  std::function<std::int16_t(const std::string& title, const std::string& message,
                             const std::string& buttons, const std::string& options,
                             std::string& text_INOUT)>
      ask_find_text;
  void reset() { *this = CtlState(); }
};
CtlState& CTL_State();

// Font steps: one point, at most 100 points tried upward.
inline constexpr std::int32_t kCtlFontStep = 1;
inline constexpr std::int32_t kCtlFontUpLimit = 100;
// The "no current item" mark of a saved list selection.
inline constexpr std::string_view kCtlNoCurrent = " -1 ";

struct CtlRect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;
};

// The type name as CTL_ValueByType reports it ("Unrecognised." for other types).
std::string CTL_TypeName(const platform::Object& control);
void CTL_ValueByType(const platform::Object& control, std::string& value_OUT, std::string& type_OUT);
void CTL_ActiveCtlValue(const platform::Form& form, std::string& value_OUT, std::string& type_OUT);
CtlRect CTL_Rect(const platform::Object& control);
bool CTL_HasTag(const platform::Object* object);
bool OBJ_TryToVar(const runtime::ObjectRef& object, runtime::Variant& value_OUT);
void CTL_SetListIndex(platform::Object& list, std::int32_t index);
void CTL_ToggleChecked(platform::Object& menu_item);
void CTL_FontDown(platform::Object& control);
void CTL_FontUp(platform::Object& control);
void CTL_FontINI(const std::string& mode, const platform::Object& control, const std::string& section,
                 const std::string& key_prefix, const std::string& ini_file);
void CTL_FocusOrNext(platform::Form& form, platform::Control& control, platform::ListBox& scratch);
bool CTL_FindInSection(platform::Object& control, std::string& search_INOUT, std::int16_t flags,
                       const std::string& extra_prompt, std::string& message_OUT);
bool CTL_LBTypeKey(platform::Control& list, std::int16_t key_code, std::int16_t shift,
                   const std::string& ini_file, bool& left_to_control_OUT, std::int16_t saved_pointer,
                   VbBool digits);
void CTL_LBSelOnlyCur(platform::ListBox& list, VbBool& request_INOUT);
void CTL_TBUndoKey(platform::TextBox& text_box, std::int16_t key_code, std::int16_t shift);
void CTL_TBEmptyUndo(platform::TextBox& text_box);

// The steps of CTL_LBTypeKey.
std::string CTL_LBItemText(const platform::Object& list, std::int32_t index);
void CTL_LBSaveSel(const platform::Object& list, L_ListS& saved_OUT);
void CTL_LBDeselectAll(platform::Object& list);
void CTL_LBRestoreSel(platform::Object& list, const L_ListS& saved);
void CTL_LBKeepPos(platform::Control& list);
void CTL_KeepListIndex(platform::Control& list, std::int16_t saved_pointer);

}  // namespace velto
