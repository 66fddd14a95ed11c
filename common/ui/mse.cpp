#include "common/ui/mse.h"

#include <memory>
#include <optional>

#include "common/core/events_off.h"
#include "common/ui/frm.h"
#include "common/core/host_hooks.h"
#include "platform/controls/menu.h"
#include "platform/forms/form.h"
#include "platform/forms/input_codes.h"
#include "platform/forms/screen.h"
#include "platform/loop.h"
#include "runtime/module_state.h"
#include "runtime/vb_error.h"

namespace velto {

MseState& MSE_State() { return runtime::ModuleState<MseState>(); }

namespace {

// Lower layers hold the handlers off through EventsOffScope; this object file
// is part of every program that has handlers, so the registration runs there.
[[maybe_unused]] const bool kEventsOffRegistered = [] {
  SetEventsOffProvider([] { return std::static_pointer_cast<void>(std::make_shared<MseEventsOff>()); });
  return true;
}();

}  // namespace

VbBool MSE_IsBtnDown() {
  const std::int16_t held = platform::Screen().MouseButtons();
  if ((held & platform::vbLeftButton) != 0) return kTrue;
  return ToVbBool((held & platform::vbRightButton) != 0);
}

void MSE_SetPtr(std::int16_t value) {
  MseState& s = MSE_State();
  s.MSE_CurPtr = value;
  // A pointer changed while a button is held would flicker during a drag;
  // after a modal form the pointer is restored even so.
  if (!s.MSE_AfterModal && MSE_IsBtnDown()) return;
  if (platform::Screen().MousePointer() != value) platform::Screen().SetMousePointer(value);
}

void MSE_Normal() {
  if (MSE_State().plain) return;
  MSE_SetPtr(kMsePtrDefault);
}

void MSE_Busy() { MSE_SetPtr(kMsePtrHourglass); }

MseEventsOff::MseEventsOff() : saved_(MSE_State().MSE_EventsOff), plain_(MSE_State().plain) {
  if (!plain_) MSE_State().MSE_EventsOff = kTrue;
}

MseEventsOff::~MseEventsOff() {
  if (!plain_) MSE_State().MSE_EventsOff = saved_;
}

void MSE_DoEvents() {
  MseEventsOff off;
  platform::DoEvents();
}

void MSE_PtrDoEvents(std::int16_t& value_INOUT) {
  MSE_SetPtr(value_INOUT);
  platform::DoEvents();
  value_INOUT = MSE_State().MSE_CurPtr;
  MSE_Busy();
}

void MSE_PopupMenu(platform::Form& form, platform::Menu& menu) {
  MseState& s = MSE_State();
  const std::int16_t remembered = platform::Screen().MousePointer();
  MSE_Normal();
  s.MSE_PopupActive = kTrue;
  struct Done {
    ~Done() { MSE_State().MSE_PopupActive = kFalse; }
  } done;
  if (s.MSE_PopupX != 0) {
    const float x = s.MSE_PopupX, y = s.MSE_PopupY;
    s.MSE_PopupX = 0;
    s.MSE_PopupY = 0;
    form.PopupMenu(menu, 0, x, y);
  } else {
    form.PopupMenu(menu);
  }
  s.MSE_PopupActive = kFalse;
  if (remembered == kMsePtrHourglass) MSE_Busy();
}

void MSE_ShowModal(platform::Form& form) {
  MseState& s = MSE_State();
  const std::int16_t remembered = platform::Screen().MousePointer();
  if (s.MSE_InfoShown && s.InfoMsgWin && FRM_IsLoaded(s.InfoMsgWin.get())) MSE_HideInfoMsg();
  MSE_Normal();
  const VbBool old = s.MSE_ModalOpen;
  s.MSE_ModalNested = ToVbBool(old != kFalse);
  s.MSE_ModalOpen = kTrue;
  SET_ShowErrIndicator(&form, kTrue);
  try {
    form.Show(platform::vbModal);
  } catch (...) {
    // A failed show (and a program end unwinding through it) leaves the
    // outer modal state as it was; the error goes on with its number.
    s.MSE_ModalOpen = old;
    throw;
  }
  s.MSE_ModalOpen = old;
  s.MSE_AfterModal = kTrue;
  MSE_SetPtr(remembered);
  s.MSE_AfterModal = kFalse;
  SET_ShowErrIndicator(&form, kFalse);
}

void MSE_HideInfoMsg() {
  MseState& s = MSE_State();
  if (s.plain || !s.MSE_InfoShown) return;
  if (auto win = s.InfoMsgWin) {
    try {
      win->Hide();
    } catch (const runtime::VbError&) {
    }
    try {
      win->Unload();
    } catch (const runtime::VbError&) {
    }
  }
  s.InfoMsgWin.reset();
  s.MSE_InfoShown = kFalse;
}

void MSE_InfoMsg(const std::string& text, VbBool do_events) {
  MseState& s = MSE_State();
  if (s.InfoMsgWin && FRM_IsLoaded(s.InfoMsgWin.get())) {
    s.InfoMsgWin->ControlByName("fMsg").SetProperty("Caption", text);
  }
  if (do_events) MSE_DoEvents();
}

}  // namespace velto
