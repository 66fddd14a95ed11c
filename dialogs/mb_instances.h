// Dialog instances and control records: recognising and unloading dialog
// instances, ending a dialog on a button press (or leaving it on screen with
// NoHide), the internal "|~~|" form of a control spec, control-state records
// in the control table, the picture slots of the SetPic option, and the
// choice of the list or combo element that shows a table entry.
//
// Contract:
// - MB_UnloadDialogs unloads, last first, every loaded form whose Tag has
//   chunk 1 "MsgBxForm" and differs from keep_tag ("" unloads them all).
// - MB_ButtonPressed leaves the number in fLastData_OUT.Caption and hides the
//   dialog, showing it again at once (modeless) when its option record holds
//   "NoHide" and it was not opened inside another modal form.
// - MB_CancelOpenDialog ends `dialog` (the dialog built last) as if it was
//   cancelled, when a modal dialog is open and it is loaded: its own cancel
//   number (dInxCancel) in fLastData_OUT, then hidden, so its modal
//   display returns that answer. A code that arrives from a key, the
//   toolbar or the browser's context menu does this before it runs.
// - MB_PutPicture claims the first free slot (raises 8172 when all eleven are
//   in use); MB_TakePicture frees a slot and returns its picture (error 9 for
//   a slot outside 0..10 or one that never held a picture).
// - The element pickers: with load set, the first entry of a kind takes
//   element 0 and later ones load the element of their own table number, and
//   the choice is recorded as "<kind>|<element>" in the register; without
//   load they only find the element again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/core/arr.h"
#include "common/core/vbtypes.h"
#include "dialogs/msgbxform.h"

namespace velto {

// Kind codes of the table controls' arrays.
enum MbKind : std::int16_t {
  kKindTextBox = 0,
  kKindTextBoxM = 1,
  kKindOption = 2,
  kKindCheck = 3,
  kKindLabel = 4,
  kKindShape = 5,
  kKindGrid = 6,
  kKindComboStyle0 = 7,
  kKindCombo = 8,
  kKindLBMulti2 = 9,
  kKindLBMulti1 = 10,
  kKindListBox = 11,
  kKindButton = 12,
  kKindImage = 13,
  kKindLine = 14,
};
inline constexpr std::int32_t kMbKinds = 15;

// TypeFirstTable (0..14) and ControlRegister (by table number).
using MbFirstOfKind = VbArray<std::int16_t>;
using MbRegister = VbArray<std::string>;

void MB_UnloadDialogs(std::string_view keep_tag);
void MB_ButtonPressed(Msgbxform& dialog, std::int16_t n);
void MB_HideDialog(Msgbxform& dialog, bool keep_visible);
// True when a dialog was closed.
bool MB_CancelOpenDialog(const std::shared_ptr<Msgbxform>& dialog);
// True when the option record of the dialog holds "NoHide".
bool MB_HasNoHide(const Msgbxform& dialog);

std::string MB_CtlSpec(std::string_view spec);
// Field 10 of a split spec is true (the multi-line flag of text boxes).
bool MB_SpecFlag10(const VbArray<std::string>& spec);
inline bool MB_SpecMultiLine(const VbArray<std::string>& spec) { return MB_SpecFlag10(spec); }

void MB_PutCtlState(std::int32_t row, ARR_Tbl& data, std::int32_t number, std::string_view t1 = {},
                    std::string_view t2 = {}, std::string_view t3 = {}, std::string_view t4 = {},
                    std::string_view t5 = {}, std::string_view t6 = {}, std::string_view t7 = {});

std::int32_t MB_PutPicture(const platform::Picture& picture);
inline std::int32_t MB_RegisterPic(const platform::Picture& picture) { return MB_PutPicture(picture); }
platform::Picture MB_TakePicture(std::int32_t slot);

// The element of a kind's array for a table entry; `load` allocates.
platform::Control& MB_PickElement(Msgbxform& dialog, bool load, std::int32_t index,
                                  std::int16_t kind, MbFirstOfKind& first_of_kind,
                                  MbRegister& refs);
platform::Control& MB_PickComboBox(Msgbxform& dialog, bool load, std::int32_t index,
                                   const VbArray<std::string>& spec, MbFirstOfKind& first_of_kind,
                                   MbRegister& refs, std::int16_t& kind_OUT);
platform::Control& MB_PickListBox(Msgbxform& dialog, bool load, std::int32_t index,
                                  const VbArray<std::string>& spec, MbFirstOfKind& first_of_kind,
                                  MbRegister& refs, std::int16_t& kind_OUT);
// The control array of a kind.
platform::ControlArrayBase& MB_KindArray(Msgbxform& dialog, std::int16_t kind);

// Field n of a split spec ("" beyond its end).
std::string MB_Field(const VbArray<std::string>& spec, std::int32_t n);
// The number of spec fields (the upper bound of the split list).
std::int32_t MB_FieldCount(const VbArray<std::string>& spec);

}  // namespace velto
