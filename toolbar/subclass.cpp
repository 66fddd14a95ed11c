#include "toolbar/subclass.h"

#include <map>
#include <memory>

#include "platform/process.h"
#include "platform/window.h"
#include "runtime/vb_error.h"

namespace velto {

using platform::Hwnd;
using platform::LParam;
using platform::LResult;
using platform::WParam;

namespace {

std::string PrevName(Hwnd hwnd) { return std::to_string(hwnd); }
std::string WindowCountName(Hwnd hwnd) { return "C" + std::to_string(hwnd); }
std::string MsgCountName(Hwnd hwnd, std::uint32_t msg) {
  return std::to_string(hwnd) + "#" + std::to_string(msg) + "C";
}
std::string SlotName(Hwnd hwnd, std::uint32_t msg, std::intptr_t k) {
  return std::to_string(hwnd) + "#" + std::to_string(msg) + "#" + std::to_string(k);
}

std::intptr_t PointerOf(ISubclass* handler) { return reinterpret_cast<std::intptr_t>(handler); }

// The previous procedures of the subclassed windows, owned here; a window's
// property holds the address of its entry. A window whose previous procedure
// was the default one still gets an entry (holding an empty procedure), so
// "no property" always means "not ours". An entry goes with the window's last
// detachment or with the window itself; one of a window forgotten without
// being destroyed is replaced when its handle is subclassed again. (The map
// itself lives as long as the program: a window destroyed late in its exit
// must still find it.)
std::map<Hwnd, std::unique_ptr<platform::WindowProc>>& KeptProcs() {
  static auto* kept = new std::map<Hwnd, std::unique_ptr<platform::WindowProc>>();
  return *kept;
}

platform::WindowProc* PrevProc(Hwnd hwnd) {
  return reinterpret_cast<platform::WindowProc*>(platform::GetProp(hwnd, PrevName(hwnd)));
}

// Takes the previous procedure out of the window's bookkeeping; an empty
// procedure when the window has none.
platform::WindowProc TakePrevProc(Hwnd hwnd) {
  platform::RemoveProp(hwnd, PrevName(hwnd));
  auto& kept = KeptProcs();
  const auto it = kept.find(hwnd);
  if (it == kept.end()) return {};
  platform::WindowProc prev = it->second ? std::move(*it->second) : platform::WindowProc();
  kept.erase(it);
  return prev;
}

LResult CallPrev(Hwnd hwnd, std::uint32_t msg, WParam wparam, LParam lparam) {
  const platform::WindowProc* prev = PrevProc(hwnd);
  return platform::CallWindowProc(prev ? *prev : platform::WindowProc(), hwnd, msg, wparam, lparam);
}

// Hands a message to the objects attached to it, then to the previous
// procedure.
LResult Dispatch(Hwnd hwnd, std::uint32_t msg, WParam wparam, LParam lparam) {
  // 1.-2. A message without attached objects goes straight to the previous
  //       procedure.
  const std::intptr_t n = platform::GetProp(hwnd, MsgCountName(hwnd, msg));
  if (n <= 0) return CallPrev(hwnd, msg, wparam, lparam);
  // 3. Every object sees the message in attachment order; only the last one's
  //    Handled decides whether the previous procedure sees it too.
  LResult result = 0;
  for (std::intptr_t k = 1; k <= n; ++k) {
    auto* object = reinterpret_cast<ISubclass*>(platform::GetProp(hwnd, SlotName(hwnd, msg, k)));
    if (object == nullptr) {
      result = CallPrev(hwnd, msg, wparam, lparam);
      continue;
    }
    bool handled = false;
    result = object->WindowProc(hwnd, msg, wparam, lparam, handled);
    if (k == n && !handled) result = CallPrev(hwnd, msg, wparam, lparam);
  }
  // 4. The last object's result, or the previous procedure's.
  return result;
}

}  // namespace

std::string SubclassErrorText(std::int32_t code) {
  switch (code) {
    case kSubclassErrCantSubclass: return "Can't subclass window";
    case kSubclassErrAlreadyHandled: return "Message already handled by another class";
    case kSubclassErrInvalidWindow: return "Invalid window";
    case kSubclassErrExternalWindow: return "Can't modify external window";
    default: return {};
  }
}

void RaiseSubclassError(std::int32_t code) {
  if (code <= 1000) throw runtime::VbError(code, {}, {});
  // The error object of the runtime would put the standard description in
  // place of an empty text; the Part's empty text is kept as it is.
  throw runtime::VbError(kSubclassErrBase + code, SubclassErrorText(code),
                         platform::App().EXEName + ".WindowProc");
}

bool IsOwnProcessWindow(Hwnd hwnd) {
  std::int32_t pid = 0;
  if (platform::GetWindowThreadProcessId(hwnd, &pid) == 0) return false;
  return pid == platform::CurrentProcessId();
}

void SubclassAttach(ISubclass* handler, Hwnd hwnd, std::uint32_t msg) {
  // 1. The handle must be a window.
  if (!platform::IsWindow(hwnd)) RaiseSubclassError(kSubclassErrInvalidWindow);
  // 2. ... of this process.
  if (!IsOwnProcessWindow(hwnd)) RaiseSubclassError(kSubclassErrExternalWindow);
  // 3. The same object twice on one message is refused before anything changes.
  const std::intptr_t n = platform::GetProp(hwnd, MsgCountName(hwnd, msg));
  for (std::intptr_t k = 1; k <= n; ++k) {
    if (platform::GetProp(hwnd, SlotName(hwnd, msg, k)) == PointerOf(handler)) {
      RaiseSubclassError(kSubclassErrAlreadyHandled);
    }
  }
  // 4. The first attachment installs the dispatcher and keeps the previous
  //    procedure; later ones only count.
  const std::intptr_t c = platform::GetProp(hwnd, WindowCountName(hwnd));
  if (c == 0) {
    // A foreign handle standing for another process's window cannot take a
    // procedure; that is the refusal the Part reports as 13081.
    if (!platform::IsOwnWindow(hwnd)) RaiseSubclassError(kSubclassErrCantSubclass);
    auto& kept = KeptProcs()[hwnd];
    kept = std::make_unique<platform::WindowProc>(platform::SetWindowProc(hwnd, SubclassWindowProc));
    platform::SetProp(hwnd, PrevName(hwnd), reinterpret_cast<std::intptr_t>(kept.get()));
    platform::SetProp(hwnd, WindowCountName(hwnd), 1);
  } else {
    platform::SetProp(hwnd, WindowCountName(hwnd), c + 1);
  }
  // 5. The object takes the next slot of the message.
  platform::SetProp(hwnd, MsgCountName(hwnd, msg), n + 1);
  platform::SetProp(hwnd, SlotName(hwnd, msg, n + 1), PointerOf(handler));
}

void SubclassDetach(ISubclass* handler, Hwnd hwnd, std::uint32_t msg) {
  // 1. Find the object, lowest slot first; not attached changes nothing.
  const std::intptr_t n = platform::GetProp(hwnd, MsgCountName(hwnd, msg));
  std::intptr_t found = 0;
  for (std::intptr_t k = 1; k <= n && found == 0; ++k) {
    if (platform::GetProp(hwnd, SlotName(hwnd, msg, k)) == PointerOf(handler)) found = k;
  }
  if (found == 0) return;
  // 2. Later objects move one place down; the last slot goes.
  for (std::intptr_t j = found + 1; j <= n; ++j) {
    platform::SetProp(hwnd, SlotName(hwnd, msg, j - 1), platform::GetProp(hwnd, SlotName(hwnd, msg, j)));
  }
  platform::RemoveProp(hwnd, SlotName(hwnd, msg, n));
  if (n - 1 > 0) {
    platform::SetProp(hwnd, MsgCountName(hwnd, msg), n - 1);
  } else {
    platform::RemoveProp(hwnd, MsgCountName(hwnd, msg));
  }
  // 3. The last attachment of the window puts the previous procedure back.
  const std::intptr_t c = platform::GetProp(hwnd, WindowCountName(hwnd));
  if (c == 1) {
    platform::SetWindowProc(hwnd, TakePrevProc(hwnd));
    platform::RemoveProp(hwnd, WindowCountName(hwnd));
  } else {
    platform::SetProp(hwnd, WindowCountName(hwnd), c - 1);
  }
}

LResult SubclassWindowProc(Hwnd hwnd, std::uint32_t msg, WParam wparam, LParam lparam) {
  // A destroyed window keeps no previous procedure: its properties go
  // with it.
  if (msg == platform::WM_DESTROY) {
    const LResult r = Dispatch(hwnd, msg, wparam, lparam);
    TakePrevProc(hwnd);
    return r;
  }
  return Dispatch(hwnd, msg, wparam, lparam);
}

}  // namespace velto
