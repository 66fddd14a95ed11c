// The dialog engine's shared records and module state.
//
// MBButtspec is the layout record of a dialog's button rows, MBLayoutPos the
// layout cursor the control builder advances, MBBaseFont the font every table
// control starts from. MB_State() holds what lives across calls: the cancel
// number (MB_InxCancel), the instance built last (MB_CurDialog), the picture
// slots the SetPic option names, the focus control the builder chose, the
// running button count of the table builders and the dialog key state.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/forms/control.h"
#include "platform/forms/errors.h"
#include "platform/forms/picture.h"

namespace velto {

class Msgbxform;

struct MBButtspec {
  float TextGap = 240;
  float RowLeft = 120;
  float LineGap = 120;
  float ButtGap = 120;
  std::int16_t MaxBpl = 99;
  bool AtBottom = false;
  float ExtraWidth = 180;
  float Margin = 120;
  float MinCaptWidth = 600;
  std::string BoldList, ItiList, UndrList;
  std::int32_t DfltButt = 1;
  std::int32_t CancelButt = 0;
  std::int32_t ButtCount = 0;
  bool Placed = false;
  bool Rerun = false;
  float FixedWidth = 0;
  bool WidthLocked = false;
};

struct MBLayoutPos {
  float AvailWidth = 0;
  float LeftMargin = 120;
  float Gap = 60;
  float DefHeight = 285;
  bool WillShow = true;
  float Y = 0;
  bool FocusTaken = false;
  float MaxRight = 0;
};

struct MBBaseFont {
  std::string FontName = "MS Sans Serif";
  float FontSize = 8.25f;
  bool FontBold = false;
  bool FontItalic = false;
};

// The number of picture slots the SetPic option can name (0 .. 10).
inline constexpr std::int32_t kMbPicSlots = 11;
// Cancel number meaning "no cancel button".
inline constexpr std::int16_t kMbNoCancel = -99;
// The result of a dialog closed by a key that hides it ("Any Key Hides",
// "KeyHides").
inline constexpr std::int16_t kMbKeyHidResult = -2;
// Run-time errors of the engine.
inline constexpr std::int32_t kErrNoPicSlot = 8172;
inline constexpr std::int32_t kErrDefNotStored = 9710;
inline constexpr std::int32_t kErrValNotStored = 9711;
inline constexpr std::int32_t kErrListDefNotStored = 9712;
inline constexpr std::int32_t kErrBlankSkipNeedsRowNumbers = 71717;
inline constexpr std::int32_t kErrPictureButtonRole = 52532;
inline constexpr std::int32_t kErrUnknownRule = 10203;

struct MbPicSlot {
  platform::Picture picture;
  std::int16_t in_use = 0;  // -1 in use
  bool registered = false;  // a holder was stored here at least once
};

struct MbState {
  std::int16_t MB_InxCancel = kMbNoCancel;
  std::shared_ptr<Msgbxform> MB_CurDialog;
  std::array<MbPicSlot, kMbPicSlots> MB_PicTable{};
  platform::Control* MB_FocusCtl = nullptr;
  platform::Control* MB_PanelReturnCtl = nullptr;
  // The running button count of MB_AddButt and MB_AddCmdButts.
  std::int16_t MB_ModuleButtCount = 0;
  // The list control the element pickers chose last.
  platform::Control* cur_list_ctl = nullptr;
  // Set when a typed key moved a list's selection; consumed at the release.
  bool select_only_current = false;
  // The key that moves a dialog to the next work-area corner: code "|" shift.
  std::string corner_key = "53|3";
  // Instances loaded so far; makes every instance's Tag unique.
  std::uint64_t instance_serial = 0;
  void reset() { *this = MbState(); }
};
MbState& MB_State();

}  // namespace velto
