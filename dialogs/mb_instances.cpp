#include "dialogs/mb_instances.h"

#include "common/text/chunk.h"
#include "common/ui/frm.h"
#include "common/ui/mse.h"
#include "common/text/txt.h"
#include "dialogs/mb_state.h"
#include "runtime/module_state.h"
#include "runtime/vb_error.h"

namespace velto {

MbState& MB_State() { return runtime::ModuleState<MbState>(); }

void MB_UnloadDialogs(std::string_view keep_tag) {
  // 1. From the last loaded form to the first; unloading shrinks the
  // collection, so the index is clamped to it at every turn.
  std::int32_t i = platform::Forms().Count() - 1;
  // 2. Every dialog form but the one kept.
  while (i >= 0) {
    const std::int32_t count = platform::Forms().Count();
    if (count == 0) break;
    if (i > count - 1) i = count - 1;
    platform::Form& form = platform::Forms().Item(i);
    if (CHUNK_Get(1, form.Tag()) == "MsgBxForm" && form.Tag() != keep_tag) form.Unload();
    --i;
  }
}

bool MB_HasNoHide(const Msgbxform& dialog) {
  return dialog.fOptions_IN.Tag().find("NoHide") != std::string::npos;
}

void MB_ButtonPressed(Msgbxform& dialog, std::int16_t n) {
  dialog.fLastData_OUT.SetCaption(std::to_string(n));
  MB_HideDialog(dialog, MB_HasNoHide(dialog));
}

bool MB_CancelOpenDialog(const std::shared_ptr<Msgbxform>& dialog) {
  if (MSE_State().MSE_ModalOpen == kFalse || !dialog || !FRM_IsLoaded(dialog.get())) return false;
  // The dialog's own cancel number: a dialog built after it (the status
  // window, one nested inside it) has changed the program-wide one since.
  dialog->fLastData_OUT.SetCaption(std::to_string(dialog->dInxCancel));
  dialog->Hide();
  return true;
}

void MB_HideDialog(Msgbxform& dialog, bool keep_visible) {
  // 1.-3. Hiding ends the modal display; with keep_visible the window comes
  // back at once without modality (the update lock of a display makes the
  // two steps one picture; the model has nothing to lock).
  dialog.Hide();
  if (keep_visible && !dialog.dNestedModal && dialog.IsLoaded()) dialog.Show(platform::vbModeless);
}

std::string MB_CtlSpec(std::string_view spec) {
  // 1. Without brace groups every "|" becomes the field separator.
  if (spec.find('{') == std::string_view::npos) {
    std::string out;
    for (char c : spec) {
      if (c == '|') {
        out += "|~~|";
      } else {
        out += c;
      }
    }
    return out;
  }
  // 2. Brace groups stay whole and lose their braces.
  VbArray<std::string> parts;
  CHUNK_SplitX(spec, "|", "{}", parts, 0, CHUNK_EscMark);
  return CHUNK_JoinX(parts, "|~~|", CHUNK_NoExclude, parts.LBound(), false, CHUNK_EscMark);
}

std::string MB_Field(const VbArray<std::string>& spec, std::int32_t n) {
  if (!spec.IsDimensioned() || n < spec.LBound() || n > spec.UBound()) return {};
  return spec(n);
}

std::int32_t MB_FieldCount(const VbArray<std::string>& spec) {
  return spec.IsDimensioned() ? spec.UBound() : -1;
}

bool MB_SpecFlag10(const VbArray<std::string>& spec) {
  return MB_FieldCount(spec) >= 10 && IsTrueTxt(spec(10)) != kFalse;
}

void MB_PutCtlState(std::int32_t row, ARR_Tbl& data, std::int32_t number, std::string_view t1,
                    std::string_view t2, std::string_view t3, std::string_view t4,
                    std::string_view t5, std::string_view t6, std::string_view t7) {
  // 1. The number first.
  std::string record = std::to_string(number);
  // 2. Empty texts after the last given one leave no chunk.
  const std::string_view texts[7] = {t1, t2, t3, t4, t5, t6, t7};
  for (int k = 0; k < 7; ++k) {
    if (!texts[k].empty()) CHUNK_Put(k + 2, record, texts[k]);
  }
  // 3. The record into the list's state cell.
  ARR_Put2D(data, static_cast<std::int16_t>(row), 0, runtime::Variant(record));
}

std::int32_t MB_PutPicture(const platform::Picture& picture) {
  auto& table = MB_State().MB_PicTable;
  // 1. The first free slot is claimed.
  for (std::int32_t slot = 0; slot < kMbPicSlots; ++slot) {
    if (table[slot].in_use != -1) {
      table[slot].in_use = -1;
      // 3. It holds the picture.
      table[slot].picture = picture;
      table[slot].registered = true;
      return slot;
    }
  }
  // 2. No slot free.
  runtime::Raise(kErrNoPicSlot, "No free picture slot for the dialog.");
}

platform::Picture MB_TakePicture(std::int32_t slot) {
  auto& table = MB_State().MB_PicTable;
  if (slot < 0 || slot >= kMbPicSlots || !table[slot].registered) {
    runtime::Raise(runtime::kErrSubscript);
  }
  table[slot].in_use = 0;
  return table[slot].picture;
}

platform::ControlArrayBase& MB_KindArray(Msgbxform& d, std::int16_t kind) {
  switch (kind) {
    case kKindTextBox: return d.fTextBox;
    case kKindTextBoxM: return d.fTextBoxM;
    case kKindOption: return d.fOption;
    case kKindCheck: return d.fCheck;
    case kKindLabel: return d.fLabel;
    case kKindShape: return d.fShape;
    case kKindGrid: return d.fGrid;
    case kKindComboStyle0: return d.fComboBoxstyle0;
    case kKindCombo: return d.fComboBox;
    case kKindLBMulti2: return d.fLBMulti2;
    case kKindLBMulti1: return d.fLBMulti1;
    case kKindListBox: return d.fListBox;
    case kKindButton: return d.fButton;
    case kKindImage: return d.fImage;
    case kKindLine: return d.fLine;
    default: runtime::Raise(runtime::kErrSubscript);
  }
}

platform::Control& MB_PickElement(Msgbxform& dialog, bool load, std::int32_t index,
                                  std::int16_t kind, MbFirstOfKind& first_of_kind,
                                  MbRegister& refs) {
  platform::ControlArrayBase& array = MB_KindArray(dialog, kind);
  std::int32_t element = 0;
  if (load) {
    if (first_of_kind(kind) != 0) {
      element = index;
    } else {
      first_of_kind(kind) = static_cast<std::int16_t>(index);
      element = 0;
    }
    if (refs.IsDimensioned() && index >= refs.LBound() && index <= refs.UBound()) {
      refs(index) = std::to_string(kind) + "|" + std::to_string(element);
    }
    if (element != 0) return array.Load(element);
    return array.Element(0);
  }
  element = first_of_kind(kind) == index ? 0 : index;
  return array.Element(element);
}

platform::Control& MB_PickComboBox(Msgbxform& dialog, bool load, std::int32_t index,
                                   const VbArray<std::string>& spec, MbFirstOfKind& first_of_kind,
                                   MbRegister& refs, std::int16_t& kind_OUT) {
  // 1.-2. Field 10 picks the combo box style (2 when empty).
  const std::string field10 = MB_Field(spec, 10);
  const double style = field10.empty() ? 2 : TXT_Val(field10);
  kind_OUT = style == 0 ? kKindComboStyle0 : kKindCombo;
  // 3.-5. The element; it becomes the current list control.
  platform::Control& c = MB_PickElement(dialog, load, index, kind_OUT, first_of_kind, refs);
  MB_State().cur_list_ctl = &c;
  return c;
}

platform::Control& MB_PickListBox(Msgbxform& dialog, bool load, std::int32_t index,
                                  const VbArray<std::string>& spec, MbFirstOfKind& first_of_kind,
                                  MbRegister& refs, std::int16_t& kind_OUT) {
  // 1. Field 10 picks the single, simple or extended multi-select list.
  const double selection = TXT_Val(MB_Field(spec, 10));
  kind_OUT = selection == 1 ? kKindLBMulti1 : selection == 2 ? kKindLBMulti2 : kKindListBox;
  // 2. The element; it becomes the current list control.
  platform::Control& c = MB_PickElement(dialog, load, index, kind_OUT, first_of_kind, refs);
  MB_State().cur_list_ctl = &c;
  return c;
}

}  // namespace velto
