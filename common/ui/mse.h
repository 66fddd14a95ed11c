// The main program's discipline for a single window thread where waits
// process pending events: the busy pointer every event handler shows while it
// works, guarded event processing (MSE_DoEvents sets MSE_EventsOff, and event
// handlers return at once while it is set), the one way of showing a form
// modally (MSE_ModalOpen), pop-up menus with the normal pointer, and the
// single non-modal status message window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/core/err.h"
#include "common/core/vbtypes.h"

namespace velto {

namespace platform {
class Form;
class Menu;
}  // namespace platform

struct MseState {
  // The pointer last asked for through MSE_SetPtr.
  std::int16_t MSE_CurPtr = 0;
  // True only while MSE_DoEvents processes events.
  VbBool MSE_EventsOff = kFalse;
  // True only while MSE_ShowModal restores the pointer after the modal form.
  VbBool MSE_AfterModal = kFalse;
  // True while a form shown by MSE_ShowModal is open.
  VbBool MSE_ModalOpen = kFalse;
  // True when the latest MSE_ShowModal began while another modal form was open.
  VbBool MSE_ModalNested = kFalse;
  // True while MSE_PopupMenu shows a menu.
  VbBool MSE_PopupActive = kFalse;
  // A stored pop-up position in twips; MSE_PopupX = 0 means none.
  float MSE_PopupX = 0;
  float MSE_PopupY = 0;
  // The status message window and whether it is shown.
  std::shared_ptr<platform::Form> InfoMsgWin;
  VbBool MSE_InfoShown = kFalse;
  // Background programs: MSE_Normal and MSE_HideInfoMsg do nothing and
  // MSE_DoEvents processes events plainly, without the events-off flag.
  bool plain = false;

  void reset() { *this = MseState(); }
};
MseState& MSE_State();

// Pointer values of the forms toolkit.
inline constexpr std::int16_t kMsePtrDefault = 0;
inline constexpr std::int16_t kMsePtrHourglass = 11;

// True while the left or the right mouse button is held.
VbBool MSE_IsBtnDown();
// MSE_CurPtr = value; the screen's pointer is written only when it differs,
// and not while a mouse button is held (unless restoring after a modal form).
void MSE_SetPtr(std::int16_t value);
void MSE_Normal();
void MSE_Busy();
// Processes all pending window events with MSE_EventsOff set.
void MSE_DoEvents();
// Shows `value`, processes pending events without the events-off flag,
// hands back the pointer then asked for and shows the hourglass.
void MSE_PtrDoEvents(std::int16_t& value_INOUT);
// Shows the form's pop-up menu at the stored position (once) or the cursor.
void MSE_PopupMenu(platform::Form& form, platform::Menu& menu);
// Shows the form modally; a failure of the show is raised again with its
// number after MSE_ModalOpen was restored.
void MSE_ShowModal(platform::Form& form);
void MSE_HideInfoMsg();
// Shows `text` in the status window's fMsg label when the window is loaded.
void MSE_InfoMsg(const std::string& text, VbBool do_events);

// The frame of the main program's event handlers: returns at once while
// events are off (when `honour_events_off`), shows the hourglass while the
// work runs and puts the caller's pointer back afterwards. A run-time error
// goes to the error handler under the handler's name ("fButt_Click"); the
// pointer is then put back only when the handler's resume-next switch is on.
template <class F>
void MSE_Handler(platform::Form* frm, const char* handler_name, bool honour_events_off, F&& work) {
  if (honour_events_off && MSE_State().MSE_EventsOff) return;
  const std::int16_t saved = MSE_State().MSE_CurPtr;
  MSE_Busy();
  ErrTrap t(handler_name, frm);
  t(std::forward<F>(work));
  t([saved] { MSE_SetPtr(saved); });
}

// Holds MSE_EventsOff set for a scope (waits that pump the loop themselves).
class MseEventsOff {
 public:
  MseEventsOff();
  ~MseEventsOff();
  MseEventsOff(const MseEventsOff&) = delete;
  MseEventsOff& operator=(const MseEventsOff&) = delete;

 private:
  VbBool saved_;
  bool plain_;
};

}  // namespace velto
