// Form placement (keep a form on screen, centre it in the work area, move it
// to the next corner), the foreground window and window lookup by caption,
// the cursor position, and the helpers every kind of form shares: finding
// forms by the kind named in their Tag, testing whether a held form is still
// loaded, recolouring and greying out a form.
//
// Every form's Tag is a "|" chunk string whose chunk 1 names its kind
// ("BLOCKSSETFRM" for set windows, "MsgBxForm" for dialogs), compared exactly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/core/llist.h"
#include "common/core/vbtypes.h"
#include "platform/loop.h"
#include "runtime/variant.h"

namespace velto {

namespace platform {
class Form;
}  // namespace platform

// The caption of the marker window a running Velto keeps: taking it is
// Velto's single-instance test, and other programs and the uninstall find a
// running Velto by it.
inline constexpr std::string_view kMarkerCaption = "Velto MainTmrFrm";
// The hidden windows of the fetcher and the localiser: each claims its
// caption as its single-instance test, and Velto finds, starts and stops
// them by it.
inline constexpr std::string_view kFetcherCaption = "Velto.wwwget";
inline constexpr std::string_view kLocaliserCaption = "Velto.locl";

// A left or top that is not given (any value below -2147483647 counts).
inline constexpr float kPosNotGivenF = -2147483648.0f;

// Colours.
inline constexpr std::int32_t kColorDarkGrey = 0x808080;
inline constexpr std::int32_t kColorLightGrey = 0xC0C0C0;

struct FrmState {
  // The grey-out colour lists, made at the first grey-out (element 0 is the
  // new colour, the others are replaced).
  L_ListL grey_back;
  L_ListL grey_fore;
  // Input attachments made between window threads (the foreground stand-in
  // has no real input queues; the count shows that an attachment happened).
  std::int32_t attach_calls = 0;
  void reset() { *this = FrmState(); }
};
FrmState& FRM_State();

// ---- placement -------------------------------------------------------------------

// Moves the form so that at most (100 - pct) per cent of its width and height
// lie outside an area of W x H twips. `unused1`/`unused2` do not enter the
// placement. Left and top: kPosNotGivenF keeps the form's current value.
void POS_KeepInArea(platform::Form& form, float area_width, float area_height, float unused1,
                    float unused2, std::int32_t pct, float left, float top);
void POS_KeepOnScreen(platform::Form& form, std::int32_t pct, float left, float top);
void POS_CenterInWorkArea(platform::Form& form);
// Top-left -> top-right -> bottom-right -> bottom-left -> top-left; a form
// anywhere else first goes to the bottom-left.
void POS_NextCorner(platform::Form& form);

// ---- cursor, windows, foreground -------------------------------------------------

struct WinPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
};
// The cursor position; unit 1 = twips, anything else = pixels. Non-zero on success.
std::int32_t WIN_CursorPos(WinPoint& point_OUT, std::int16_t unit);
// True when a top-level window has exactly this caption; its handle (0: none).
bool HvWinWithCap(const std::string& caption, platform::Hwnd& hwnd_OUT);
// Brings the window to the foreground.
void WIN_ToForeground(platform::Hwnd hwnd);
// Attaches the input of the window's thread to that of the window with the caption.
void WIN_AttachByCaption(platform::Hwnd hwnd, const std::string& caption);

// ---- form helpers ------------------------------------------------------------------

// Redimensions the list to one empty element 0 and appends every loaded form
// whose Tag chunk 1 equals `kind` (exact case), in the forms collection's order.
void FRM_FindByTag(const std::string& kind, L_ListO& forms_OUT);
// The form's Tag; "" when it cannot be read.
std::string FRM_GetTag(const platform::Form* form);
std::string FRM_GetTag(const runtime::ObjectRef& form);
// True while the form's Tag can be read (a released reference or an unloaded
// form gives False).
bool FRM_IsLoaded(const platform::Form* form);
bool FRM_IsLoaded(const runtime::ObjectRef& form);
// The object's hWnd property read by name; `default_handle` when it has none.
std::int32_t OBJ_HWnd(const runtime::ObjectRef& object, std::int32_t default_handle);
// The form's fMsg control as a value holding it; the default when the form is
// not loaded or the copy fails (a loaded form without fMsg raises).
runtime::Variant FRM_GetMsgCtl(const runtime::ObjectRef& form, const runtime::Variant& default_value);
// The cursor in twips; True when it lies outside the form (the border counts as inside).
bool FRM_IsMouseOutside(const platform::Form& form, std::int32_t& x_OUT, std::int32_t& y_OUT);
// The text's width in the form's font (twips); the work area's width when measuring fails.
double FRM_TextWidth(const platform::Form& form, const std::string& text);
void FRM_SetBackColorAll(platform::Form& form, std::int32_t colour);
void FRM_SetForeColorAll(platform::Form& form, std::int32_t colour);
// Recolours the controls whose fore and back colours both appear among the
// lists' elements 1.. (an unreadable colour counts as a match) to elements 0.
// A non-empty exclusion ("TextBox|CommandButton") comes back wrapped in "|".
void FRM_Recolour(platform::Form& form, const L_ListL& back_colours, const L_ListL& fore_colours,
                  std::string& exclusion_INOUT, VbBool include_form);
// Greys the form out (recolour and/or disable the input controls).
void FRM_GreyOut(platform::Form& form, VbBool recolour, VbBool disable);

}  // namespace velto
