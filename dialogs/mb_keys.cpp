#include "dialogs/mb_keys.h"

#include <cctype>

#include "common/core/host_hooks.h"
#include "common/files/pafn.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "common/ui/ctl.h"
#include "common/ui/frm.h"
#include "common/ui/mse.h"
#include "dialogs/grid.h"
#include "dialogs/mb_dblclick.h"
#include "dialogs/mb_instances.h"
#include "dialogs/mb_state.h"
#include "platform/forms/input_codes.h"
#include "runtime/text.h"

namespace velto {

using platform::Control;

void KEYS_KeypadToMain(std::int16_t& key, std::int16_t& shift) {
  if (key >= 96 && key <= 105) {
    key = static_cast<std::int16_t>(key - 48);
  } else if (key == 106 || key == 107) {
    key = key == 106 ? 56 : 187;
    shift = static_cast<std::int16_t>(shift | platform::vbShiftMask);
  } else if (key == 109 || key == 110 || key == 111) {
    key = key == 109 ? 189 : key == 110 ? 190 : 220;
    shift = static_cast<std::int16_t>(shift & ~platform::vbShiftMask);
  }
}

bool MB_KeyHidesMatch(const std::string& record, std::int16_t key_code, std::int16_t shift) {
  VbArray<std::string> fields;
  CHUNK_Split(record, fields, 0, CHUNK_EscMark);
  const auto& f = fields.Items();
  for (std::size_t j = 0; j + 2 < f.size(); ++j) {
    if (f[j] == "KeyHides" && f[j + 1] == std::to_string(shift) && f[j + 2] == std::to_string(key_code)) {
      return true;
    }
  }
  return false;
}

namespace {

bool HasAnyKeyHides(const std::string& record) { return record.find("Any Key Hides") != std::string::npos; }

bool IsListLike(const Control& c) {
  const std::string type = c.TypeName();
  if (type == "ListBox" || type == "FileListBox") return true;
  if (auto* combo = dynamic_cast<const platform::ComboBox*>(&c)) return combo->Style() != 0;
  return false;
}

bool IsTextLike(const Control& c) {
  if (c.TypeName() == "TextBox") return true;
  if (auto* combo = dynamic_cast<const platform::ComboBox*>(&c)) return combo->Style() != 2;
  return false;
}

void HideWith(Msgbxform& dialog, std::int16_t result) {
  dialog.fLastData_OUT.SetCaption(std::to_string(result));
  MB_HideDialog(dialog, MB_HasNoHide(dialog));
}

// The position of the access key `letter` in a caption ("&&" is no mark).
bool HasAccessKey(const std::string& caption, char letter) {
  for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] == '&') {
      ++i;
      continue;
    }
    if (std::tolower(static_cast<unsigned char>(caption[i + 1])) == letter) return true;
  }
  return false;
}

}  // namespace

void MB_DlgKeyDown(Msgbxform& dialog, std::int16_t& key, std::int16_t& shift,
                   std::int16_t& key_handled, std::int16_t& key_down_seen,
                   std::int16_t& saved_pointer) {
  // 1. The key as pressed, before the keypad is read as the main keys.
  dialog.dLastKeyCode_B4IntrprtKeyPadKeys = key;
  dialog.dLastShift_B4IntrprtKeyPadKeys = shift;
  // 2. Keypad keys count as their main-keyboard keys.
  KEYS_KeypadToMain(key, shift);
  // 3. The host's dialog keys.
  HOOK_DlgKeys(&dialog, key, shift);
  // 4. The dialog's last data: key, shift, the active control's type and value.
  std::string value, type;
  CTL_ActiveCtlValue(dialog, value, type);
  VbBool added = kFalse;
  const std::string record = std::to_string(key) + "|" + std::to_string(shift) + "|" + type;
  dialog.fLastData_OUT.SetTag(CHUNK_AddItem(record, value, "|", CHUNK_NoExclude, 0, kFalse, kFalse, added));
  // 5. Not handled yet; a key went down in this dialog.
  key_handled = 0;
  key_down_seen = -1;
  // 6. The release will close the dialog.
  const std::string& options = dialog.fOptions_IN.Tag();
  if (MB_KeyHidesMatch(options, key, shift) || HasAnyKeyHides(options)) return;
  // 7. A list's Tag chunk 8: its typing option.
  Control* active = dialog.ActiveControl();
  std::int32_t list_option = 0;
  if (active != nullptr && (active->TypeName() == "ListBox" || active->TypeName() == "ComboBox" ||
                            active->TypeName() == "FileListBox")) {
    list_option = static_cast<std::int32_t>(TXT_Val(CHUNK_Get(8, active->Tag())));
  }
  // 8. The corner key moves the dialog to the next work-area corner.
  const std::string& corner = MB_State().corner_key;
  if (std::to_string(key) == CHUNK_Get(1, corner) && std::to_string(shift) == CHUNK_Get(2, corner)) {
    POS_NextCorner(dialog);
    return;
  }
  // 9. Keys of the active list or text box.
  std::string type_name = type;
  if (MB_KeyForControl(dialog, key, shift, list_option, key_handled, saved_pointer, type_name)) {
    key_handled = -1;
    return;
  }
  // 10. The double-click key on a list or grid.
  const std::int16_t dbl_key = KEYS_FindKeyForAc("DblClick", 0);
  const std::int16_t sort_key = KEYS_FindKeyForAc("88", 0);
  const bool list_or_grid = active != nullptr && (active->TypeName() == "ListBox" ||
                                                  active->TypeName() == "ComboBox" ||
                                                  dynamic_cast<platform::FlexGrid*>(active) != nullptr);
  if (dbl_key != 0 && key == dbl_key) {
    if (list_or_grid) {
      key_handled = -1;
      MB_ListDblClick(dialog, *active, shift, false);
    } else {
      key_handled = 0;
    }
    return;
  }
  // 11. The sort key on a grid that allows sorting.
  if (sort_key != 0 && key == sort_key) {
    if (auto* grid = dynamic_cast<platform::FlexGrid*>(active)) {
      key_handled = -1;
      if (IsTrueTxt(CHUNK_Get(7, grid->Tag())) != kFalse) GRID_SortBySel(&dialog, *grid, true);
    } else {
      key_handled = 0;
    }
    return;
  }
  // 12. Any other key is left to the toolkit.
  key_handled = 0;
}

void MB_DlgKeyUp(Msgbxform& dialog, std::int16_t& key, std::int16_t& shift,
                 std::int16_t& key_handled, std::int16_t& key_down_seen) {
  // 1. Keypad keys count as their main-keyboard keys.
  KEYS_KeypadToMain(key, shift);
  // 2. The close-at-release marker closes with the cancel number.
  const std::string options = dialog.fOptions_IN.Tag();
  if (options.find(kMbCloseAtRelease) != std::string::npos) {
    HideWith(dialog, dialog.dInxCancel);
    return;
  }
  // 3. A typed key that moved a list's selection keeps only the current item selected.
  auto& st = MB_State();
  if (st.select_only_current) {
    if (auto* list = dynamic_cast<platform::ListBox*>(dialog.ActiveControl())) {
      VbBool flag = kTrue;
      CTL_LBSelOnlyCur(*list, flag);
      st.select_only_current = false;
    }
  }
  // 4. A key nothing handled may be an accelerator.
  if (key_handled == 0) {
    key_handled = -1;
    std::int16_t do_it = -1;
    bool found = false;
    MB_AccelKey(dialog, key, shift, do_it, found);
    if (!dialog.IsLoaded()) return;
  }
  // 5. "Any Key Hides" closes on any key that went down here.
  if (HasAnyKeyHides(options) && key_down_seen != 0) {
    HideWith(dialog, kMbKeyHidResult);
    return;
  }
  // 6. A "KeyHides" key closes the same way.
  if (MB_KeyHidesMatch(options, key, shift) && key_down_seen != 0) HideWith(dialog, kMbKeyHidResult);
}

void MB_AccelKey(Msgbxform& dialog, std::int16_t& key, std::int16_t& shift, std::int16_t& do_it,
                 bool& found_OUT) {
  found_OUT = false;
  // 1. Only letters, digits and punctuation are accelerators.
  if (key < 32 || key > 96) return;
  const char letter = static_cast<char>(std::tolower(key));
  // 2. The first visible, enabled control the letter names: "[x" in a label, "&x" in a button, check box or option.
  Control* ended_at = nullptr;
  for (Control* c : dialog.Controls()) {
    if (!c->IsLoaded() || !c->EffectiveVisible() || !c->EffectiveEnabled()) continue;
    const std::string type = c->TypeName();
    if (type == "Label") {
      const std::string caption = runtime::LowerAscii(static_cast<platform::Label*>(c)->Caption());
      if (caption.find(std::string("[") + letter) != std::string::npos) {
        found_OUT = true;
        if (do_it != 0) CTL_FocusOrNext(dialog, *c, MB_Ifrm().fSortList);
      }
      continue;
    }
    if ((shift & platform::vbAltMask) != 0) continue;
    if (type == "CommandButton") {
      auto* button = static_cast<platform::CommandButton*>(c);
      if (!button->IsArrayElement() || !HasAccessKey(button->Caption(), letter)) continue;
      found_OUT = true;
      if (do_it != 0) MB_ButtonPressed(dialog, button->Index());
      return;
    }
    if (type == "CheckBox") {
      auto* check = static_cast<platform::CheckBox*>(c);
      if (!HasAccessKey(check->Caption(), letter)) continue;
      found_OUT = true;
      if (do_it != 0) check->SetValue(check->Value() == 1 ? 0 : 1);
      ended_at = c;
      break;
    }
    if (type == "OptionButton") {
      auto* option = static_cast<platform::OptionButton*>(c);
      if (!HasAccessKey(option->Caption(), letter)) continue;
      found_OUT = true;
      if (do_it != 0) option->SetValue(true);
      ended_at = c;
      break;
    }
  }
  // 3. A check box or option that took the key takes the focus.
  if (ended_at != nullptr && do_it != 0 && ended_at->CanTakeFocus()) ended_at->SetFocus();
}

bool MB_KeyForControl(Msgbxform& dialog, std::int16_t key, std::int16_t shift,
                      std::int32_t list_option, std::int16_t& key_handled,
                      std::int16_t& saved_pointer, std::string& /*type_name*/) {
  Control* active = dialog.ActiveControl();
  if (active == nullptr) return false;
  // 1. Lists take typed keys to find their items.
  if (IsListLike(*active)) {
    bool flag = MB_State().select_only_current;
    const bool taken = CTL_LBTypeKey(*active, key, shift, PAFN_State().gPAFN_MainIni, flag,
                                     saved_pointer, ToVbBool(list_option != 0));
    MB_State().select_only_current = MB_State().select_only_current || flag;
    if (taken) return true;
    MSE_SetPtr(saved_pointer);
  }
  // 2. Text boxes keep every key but Alt+key.
  if (IsTextLike(*active)) {
    if (shift != platform::vbAltMask) {
      key_handled = -1;
      return true;
    }
    return false;
  }
  // 3. Other controls leave the key to the dialog.
  return false;
}

void MB_OnActivate(Msgbxform& /*dialog*/, std::int16_t& key_handled) { key_handled = -1; }

}  // namespace velto
