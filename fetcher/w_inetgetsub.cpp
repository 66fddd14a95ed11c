/*
 * Keeps the state shared by all HTTP clients: the socket start-up flag, the registry of clients
 * and one hidden window that receives their socket messages. WIG_WindowProc finds the client by
 * socket number in the registry and hands it the event, so a client must be registered to get any.
 * The window is released only once no client is live. WIG_TakeLine stands apart and cuts lines off
 * a text buffer.
 */
#include "fetcher/w_inetgetsub.h"

#include "fetcher/http_client.h"
#include "platform/loop.h"
#include "platform/net.h"
#include "runtime/clock.h"
#include "runtime/module_state.h"
#include "runtime/vb_error.h"

namespace velto {

namespace net = platform::net;

namespace {

constexpr double kCleanupPhaseSeconds = 4.0;
constexpr std::uint16_t kWinsockVersion = 0x0101;

}  // namespace

WIG_ModuleState& WIG_State() { return runtime::ModuleState<WIG_ModuleState>(); }

bool WIG_Startup(std::string& description_OUT) {
  WIG_ModuleState& s = WIG_State();
  // Later calls succeed without another start-up and leave description_OUT untouched.
  if (s.sockets_started) return true;
  net::WSAData data;
  if (net::WSAStartup(kWinsockVersion, data) == 0) {
    s.sockets_started = true;
    description_OUT = data.szDescription.substr(0, 257);
    return true;
  }
  s.sockets_started = false;
  return false;
}

void WIG_Cleanup() {
  // 1. End any blocking call and let its loop unwind.
  double end = runtime::MonoSeconds() + kCleanupPhaseSeconds;
  // The body runs at least once, so pending events are handled even when nothing blocks. The time
  // limit keeps a call that will not unwind from holding up the shutdown.
  do {
    if (net::WSAIsBlocking()) net::WSACancelBlockingCall();
    platform::DoEvents();
  } while (net::WSAIsBlocking() && runtime::MonoSeconds() < end);
  // 2. Undo every start-up of the process, nested ones too.
  end = runtime::MonoSeconds() + kCleanupPhaseSeconds;
  // WSACleanup undoes one start-up per call and fails when none is left, which ends the loop.
  while (net::WSACleanup() == 0 && runtime::MonoSeconds() < end) {
  }
  // 3. Sockets count as stopped.
  WIG_State().sockets_started = false;
}

// ---- Registry -------------------------------------------------------------------

std::int32_t WIG_FindInstance(const w_inetget* instance) {
  const auto& r = WIG_State().registry;
  for (std::size_t i = 0; i < r.size(); ++i) {
    if (r[i] == instance) return static_cast<std::int32_t>(i);
  }
  return -1;
}

// Freed entries hold null, so searching for a null instance finds the first reusable one, or -1.
std::int32_t WIG_FindFreeEntry() { return WIG_FindInstance(nullptr); }

std::int32_t WIG_FindBySocket(std::int32_t socket) {
  const auto& r = WIG_State().registry;
  for (std::size_t i = 0; i < r.size(); ++i) {
    if (r[i] && r[i]->SocketHandle() == socket) return static_cast<std::int32_t>(i);
  }
  return -1;
}

void WIG_Register(w_inetget* instance) {
  // Registering twice is harmless: a second entry would make live_count too high and keep the
  // window from being released.
  if (!instance || WIG_FindInstance(instance) >= 0) return;
  WIG_ModuleState& s = WIG_State();
  const std::int32_t free = WIG_FindFreeEntry();
  if (free >= 0) {
    s.registry[static_cast<std::size_t>(free)] = instance;
  } else {
    s.registry.push_back(instance);
    ++s.registry_size;
  }
  ++s.live_count;
}

void WIG_Unregister(w_inetget* instance) {
  const std::int32_t at = WIG_FindInstance(instance);
  if (at < 0 || !instance) return;
  // The entry is blanked, not erased, so the indexes of the other clients stay valid and
  // registry_size does not shrink.
  WIG_State().registry[static_cast<std::size_t>(at)] = nullptr;
  --WIG_State().live_count;
}

// ---- Hidden window ------------------------------------------------------------------

platform::LResult WIG_WindowProc(platform::Hwnd hwnd, std::uint32_t msg, platform::WParam wparam,
                                 platform::LParam lparam) {
  WIG_ModuleState& s = WIG_State();
  if (msg != kWIG_SocketMessage) {
    return platform::CallWindowProc(s.previous_proc, hwnd, msg, wparam, lparam);
  }
  const std::int32_t at = WIG_FindBySocket(static_cast<std::int32_t>(wparam));
  // Messages can still be queued for a socket whose client has gone; they are dropped.
  if (at < 0) return 0;
  w_inetget* client = s.registry[static_cast<std::size_t>(at)];
  const auto word = static_cast<std::uint32_t>(lparam);
  try {
    // The low 16 bits carry the event and the high 16 bits the error: 0x27450001 gives event 1 and
    // error 10053.
    client->W_ProcessMessage(static_cast<std::int32_t>(word & 0xFFFF), static_cast<std::int32_t>(word >> 16));
  } catch (const runtime::VbError& e) {
    if (s.runtime_error_hook) s.runtime_error_hook(e.Number());
    // The client may have been unregistered while it handled the message, so its pointer is looked
    // up again before it is used.
    if (WIG_FindInstance(client) >= 0) client->W_Disconnect_OK(e.Number());
  }
  return 0;
}

bool WIG_EnsureWindow() {
  WIG_ModuleState& s = WIG_State();
  if (s.window != 0) return true;
  if (s.fail_next_window_for_test) {
    s.fail_next_window_for_test = false;
    return false;
  }
  const platform::Hwnd hwnd = platform::CreateWindow("STATIC", kWIG_WindowCaption);
  if (hwnd == 0) return false;
  s.window = hwnd;
  // The former procedure is kept because WIG_WindowProc passes it every message other than the
  // socket message.
  s.previous_proc = platform::SetWindowProc(hwnd, WIG_WindowProc);
  return true;
}

void WIG_ReleaseWindow() {
  WIG_ModuleState& s = WIG_State();
  if (s.window == 0 || s.live_count > 0) return;
  // The former procedure goes back first, so messages sent during destruction no longer pass
  // through WIG_WindowProc.
  platform::SetWindowProc(s.window, s.previous_proc);
  platform::DestroyWindow(s.window);
  s.window = 0;
  s.previous_proc = nullptr;
}

// ---- Line splitter ------------------------------------------------------------------

std::string WIG_TakeLine(std::string& text_INOUT) {
  const std::size_t lf = text_INOUT.find('\n');
  // Without a line feed the whole text counts as the line and the buffer is left empty, so the
  // caller cannot tell an unfinished line from a complete one.
  if (lf == std::string::npos) {
    std::string whole = std::move(text_INOUT);
    text_INOUT.clear();
    return whole;
  }
  // A carriage return is dropped only right before the line feed: "a\r\nb" returns "a" and leaves
  // "b". The lf > 0 test guards a text that starts with a line feed, which gives an empty line.
  const std::size_t end = lf > 0 && text_INOUT[lf - 1] == '\r' ? lf - 1 : lf;
  std::string line = text_INOUT.substr(0, end);
  text_INOUT.erase(0, lf + 1);
  return line;
}

}  // namespace velto
