/*
 * Forwards the HTTP client's events for one slot to the routines held in WGS_Routines, translating
 * each into an event kind, a value and a failure code. Every handler body runs through Handle, so
 * run-time errors end in ErrorHandler rather than in the client. dRedirecting links the handlers:
 * while WObjectMoved runs, completion and failure events are swallowed.
 */
#include "fetcher/w_inetgetfrm.h"

#include <new>

#include "common/core/err.h"
#include "common/core/host_hooks.h"
#include "runtime/vb_error.h"

namespace velto {

namespace {

// The slot window's handlers log their failures without showing anything.
void SetLogOnlyMode() { ERR_State().ERR_Mode = ERR_ModeLogOnly; }

// Runs one handler body; a run-time error inside it goes to ErrorHandler
// with the handler's name, and the handler ends.
template <typename Fn>
void Handle(const char* name, Fn&& body) {
  // Set again for every event, since the mode lies in shared error state that other code can
  // change.
  SetLogOnlyMode();
  std::int32_t error = 0;
  try {
    body();
    return;
  } catch (const runtime::VbError& e) {
    error = e.Number();
  } catch (const std::bad_alloc&) {
    error = runtime::kErrOutOfMemory;
  }
  std::string proc = name;
  std::string extra;
  ErrorHandler(error, nullptr, proc, extra);
}

void SlotEvent(std::int16_t slot, std::int32_t kind, std::int64_t value, std::int32_t why) {
  // An event without a routine set for it is dropped; calling an empty std::function would throw.
  if (WGS_Routines().WGS_SlotEvent) WGS_Routines().WGS_SlotEvent(slot, kind, value, why);
}

}  // namespace

WGS_SlotRoutines& WGS_Routines() {
  static WGS_SlotRoutines routines;
  return routines;
}

w_inetgetFrm::w_inetgetFrm(std::int16_t slot_no, platform::Hwnd result_form)
    : dSlotNo(slot_no), dResultForm(result_form) {
  Handle("Form_Load", [&] { fInetGet_Slot.SetListener(this); });
}

void w_inetgetFrm::WBytesRecd(std::int64_t lByteCount, std::int32_t) {
  Handle("fInetGet_Slot_WBytesRecd", [&] { SlotEvent(dSlotNo, -3, lByteCount, -1); });
}

void w_inetgetFrm::WComplete(std::int32_t) {
  Handle("fInetGet_Slot_WComplete", [&] {
    if (!dRedirecting) SlotEvent(dSlotNo, -4, 0, -1);
  });
}

void w_inetgetFrm::WErr(std::int32_t Err_IN) {
  Handle("fInetGet_Slot_WErr", [&] {
    // The error is reported before the disconnect, and the disconnect happens even if no routine
    // is set.
    if (WGS_Routines().WGS_RunTimeErr) WGS_Routines().WGS_RunTimeErr(Err_IN);
    fInetGet_Slot.W_Disconnect_OK(Err_IN);
  });
}

void w_inetgetFrm::WFailed(std::int32_t Why, std::int32_t) {
  Handle("fInetGet_Slot_WFailed", [&] {
    if (!dRedirecting) SlotEvent(dSlotNo, 1, 0, Why);
  });
}

void w_inetgetFrm::WObjectMoved(std::string& NewURL_INOUT, std::int32_t, std::string_view, std::int64_t) {
  Handle("fInetGet_Slot_WObjectMoved", [&] {
    dRedirecting = true;
    // Clears the flag on every way out, including a run-time error in the redirect routine; a flag
    // left set would hide all later end events of the slot.
    struct Clear {
      bool& flag;
      ~Clear() { flag = false; }
    } clear{dRedirecting};
    // Working on a copy keeps the client's URL unchanged if the redirect routine raises an error
    // halfway.
    std::string url = NewURL_INOUT;
    if (WGS_Routines().WGS_Redirect) WGS_Routines().WGS_Redirect(dSlotNo, url);
    NewURL_INOUT = url;
  });
}

void w_inetgetFrm::WReqSent(std::int32_t) {
  Handle("fInetGet_Slot_WReqSent", [&] { SlotEvent(dSlotNo, -2, 0, -1); });
}

}  // namespace velto
