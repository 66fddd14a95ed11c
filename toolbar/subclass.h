// Window subclassing for the toolbar: any object implementing ISubclass can be
// attached to one message of one window of this process. The first attachment
// replaces the window's procedure with the dispatcher SubclassWindowProc,
// which hands each attached message to the attached objects in attachment
// order and passes everything else, and whatever the last object leaves
// unhandled, to the previous procedure. The last detachment puts the previous
// procedure back.
//
// All bookkeeping lives in named properties of the subclassed window itself
// (hwnd and msg written in decimal):
//   "<hwnd>"           the previous procedure (held by this module until the
//                      window's last detachment or its WM_DESTROY)
//   "C<hwnd>"          attachments on the window, over all messages
//   "<hwnd>#<msg>C"    objects attached to that message
//   "<hwnd>#<msg>#<k>" the k-th object of that message (k from 1)
// so any number of windows can be subclassed at once. Objects are held by
// pointer only: an attached object must stay alive until it is detached.
//
// Attach, detach and dispatch run on the window's thread (the own-process
// rule keeps foreign windows out); no lock is needed.
#pragma once

#include <cstdint>
#include <string>

#include "platform/loop.h"

namespace velto {

// The handler of subclassed messages. The caller sets `handled` to false
// before the call; the handler sets it to true when the previous procedure
// must not see the message.
class ISubclass {
 public:
  virtual ~ISubclass() = default;
  virtual platform::LResult WindowProc(platform::Hwnd hwnd, std::uint32_t msg, platform::WParam wparam,
                                       platform::LParam lparam, bool& handled) = 0;
};

// Error codes raised by SubclassAttach (as 0x80040000 plus the code).
inline constexpr std::int32_t kSubclassErrCantSubclass = 13081;
inline constexpr std::int32_t kSubclassErrAlreadyHandled = 13082;
inline constexpr std::int32_t kSubclassErrInvalidWindow = 13083;
inline constexpr std::int32_t kSubclassErrExternalWindow = 13084;
inline constexpr std::int32_t kSubclassErrBase = static_cast<std::int32_t>(0x80040000u);

// Attaches `handler` to message `msg` of window `hwnd`. Raises 13083 (no
// window), 13084 (another process's window), 13082 (already attached to that
// message) or 13081 (the procedure could not be replaced); a failure leaves the
// window and its properties as they were.
void SubclassAttach(ISubclass* handler, platform::Hwnd hwnd, std::uint32_t msg);
// Detaches it again; detaching what is not attached changes nothing.
void SubclassDetach(ISubclass* handler, platform::Hwnd hwnd, std::uint32_t msg);
// The dispatcher installed by SubclassAttach.
platform::LResult SubclassWindowProc(platform::Hwnd hwnd, std::uint32_t msg, platform::WParam wparam,
                                     platform::LParam lparam);
// Raises the error of a code: codes above 1000 as 0x80040000 plus the code,
// with the source "<program>.WindowProc" and the table's text (empty for
// unknown codes); codes up to 1000 unchanged, without source or text.
[[noreturn]] void RaiseSubclassError(std::int32_t code);
// The text of a subclassing error code ("" for other codes).
std::string SubclassErrorText(std::int32_t code);
// True when the window's thread belongs to this process.
bool IsOwnProcessWindow(platform::Hwnd hwnd);

}  // namespace velto
