#include "sets/window/set_status.h"

#include <algorithm>
#include <memory>

#include "common/core/arr.h"
#include "common/core/err.h"
#include "common/text/txt.h"
#include "common/ui/act.h"
#include "common/ui/doac.h"
#include "common/ui/frm.h"
#include "common/ui/mse.h"
#include "dialogs/mb_dialog.h"
#include "dialogs/mb_instances.h"
#include "dialogs/mbo.h"
#include "runtime/variant.h"
#include "sets/window/blockssetfrm.h"
#include "sets/state/set_state.h"

namespace velto {

namespace {

constexpr float kStatusWidth = 4000;
// The set window's action that runs a menu code.
constexpr std::int32_t kAcRunMenuCode = -1;
// SetWindowPos flags: keep the size and the position.
constexpr std::int32_t kSwpNoSize = 0x0001;
constexpr std::int32_t kSwpNoMove = 0x0002;
constexpr platform::Hwnd kHwndTopmost = static_cast<platform::Hwnd>(-1);

}  // namespace

SetStatusPlace SET_StatusPlace(float set_left, float set_width, float set_top, float pic_height, float own_width,
                               float own_height, float area_width, float area_height) {
  SetStatusPlace p;
  p.left = set_left + set_width;
  if (p.left + own_width >= area_width) p.left = set_left - own_width;
  p.top = set_top + pic_height;
  if (p.top + own_height >= area_height) p.top -= own_height;
  // A set window partly off the work area never puts the status window at
  // a negative position.
  p.left = std::max(0.0F, p.left);
  p.top = std::max(0.0F, p.top);
  return p;
}

void SET_ShowStatusInfo(const std::string& text) {
  // 1. Every open dialog goes, an earlier status window among them.
  MB_UnloadDialogs("");
  MSE_State().InfoMsgWin.reset();
  MSE_State().MSE_InfoShown = kFalse;
  // 2. The dialog, built but not shown; NoHide keeps it loaded after the build.
  const std::string options = MBO_FixedWidth(kStatusWidth) + MBO_AnyKeyHides() + "No show|" +
                              MBO_NoHide("", 0, 0) + MBO_Esc(1);
  VbArray<std::string> defs, vals;
  ARR_Tbl lists;
  std::string details;
  std::shared_ptr<Msgbxform> dialog;
  MB_Dialog(text, runtime::Variant(std::string("Hide This Info")), runtime::Variant(options), "- Starting", defs,
            vals, lists, details, dialog);
  if (!dialog || !dialog->IsLoaded()) return;
  // 3. It becomes the status window, without a caption. (The forms toolkit
  // has no clip-controls switch to turn off.)
  dialog->SetCaption("");
  MSE_State().InfoMsgWin = dialog;
  MSE_State().MSE_InfoShown = kTrue;
  MSE_DoEvents();
  if (!dialog->IsLoaded()) return;
  // 4. Beside the current set window.
  if (BlocksSetfrm* set = SET_CurrentWin(); set != nullptr && set->IsLoaded()) {
    float area_w = 0, area_h = 0;
    WRK_AreaSize(area_w, area_h, 1);
    const SetStatusPlace p = SET_StatusPlace(set->Left(), set->Width(), set->Top(), set->fPicAll.Height(),
                                             dialog->Width(), dialog->Height(), area_w, area_h);
    dialog->Move(p.left, p.top);
  }
  // 5. Shown without modality and on top; from now on any key or the button
  // hides it.
  dialog->Show(platform::vbModeless);
  WND_SetPos(dialog->hWnd(), kHwndTopmost, 0, 0, 0, 0, kSwpNoMove | kSwpNoSize);
  MSE_DoEvents();
  if (dialog->IsLoaded()) dialog->fOptions_IN.SetTag(TXT_Replace(dialog->fOptions_IN.Tag(), "NoHide", "", kFalse));
}

bool SET_StatusMustWait() {
  BlocksSetfrm* set = SET_CurrentWin();
  if (set == nullptr || !set->IsLoaded()) return false;
  return set->dProcessingAc == kAcRunMenuCode || DOAC_IsQueued(*set, std::to_string(kAcRunMenuCode));
}

void SET_StatusAfterMarker(const std::string& tail) {
  auto& win = MSE_State().InfoMsgWin;
  if (!win || !FRM_IsLoaded(win.get())) return;
  IgnoreErrors([&] {
    const std::string text = runtime::CStr(win->ControlByName("fMsg").GetProperty("Caption"));
    MSE_InfoMsg(TXT_ReplaceAfterLast(text, kStatusMarker, std::string(kStatusMarker) + tail), kFalse);
  });
}

}  // namespace velto
