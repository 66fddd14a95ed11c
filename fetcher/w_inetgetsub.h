// The fetcher's socket module: starting and stopping Windows Sockets, the
// hidden window that receives every socket notification of the process, the
// registry through which a notification finds its HTTP client, and the line
// splitter of the response parser.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/window.h"

namespace velto {

class w_inetget;

// The message every client's socket reports with.
inline constexpr std::uint32_t kWIG_SocketMessage = 1025;
// FD_READ, FD_WRITE, FD_CONNECT and FD_CLOSE.
inline constexpr std::int32_t kWIG_SocketEvents = 51;
inline constexpr char kWIG_WindowCaption[] = "QZT_WINSOCK_SUBCLASS_LABEL";

struct WIG_ModuleState {
  platform::Hwnd window = 0;
  platform::WindowProc previous_proc;
  std::vector<w_inetget*> registry;  // never shrinks; empty entries are nullptr
  std::int32_t registry_size = 0;
  std::int32_t live_count = 0;
  bool sockets_started = false;
  // Called with the number of a run-time error that escaped a client's
  // notification handling, before that client's fetch is cancelled with it.
  std::function<void(std::int32_t)> runtime_error_hook;
  // Test switch: the next window creation fails.
  bool fail_next_window_for_test = false;
  void reset() { *this = WIG_ModuleState(); }
};
WIG_ModuleState& WIG_State();

// Starts Windows Sockets 1.1 once per process.
bool WIG_Startup(std::string& description_OUT);
// Ends the process's use of Windows Sockets, each phase bounded by 4 seconds.
void WIG_Cleanup();

void WIG_Register(w_inetget* instance);
void WIG_Unregister(w_inetget* instance);
std::int32_t WIG_FindInstance(const w_inetget* instance);
std::int32_t WIG_FindFreeEntry();
std::int32_t WIG_FindBySocket(std::int32_t socket);

// Window procedure of the hidden socket window.
platform::LResult WIG_WindowProc(platform::Hwnd hwnd, std::uint32_t msg, platform::WParam wparam,
                                 platform::LParam lparam);

// Makes sure the hidden window exists; false when it cannot be created.
bool WIG_EnsureWindow();
// Destroys the hidden window once no client lives.
void WIG_ReleaseWindow();

// Removes and returns the first line of `text_INOUT`. A line ends at the
// first CR LF or lone LF, whichever comes first; a CR without LF is no break.
// A text without LF is returned whole and becomes empty.
std::string WIG_TakeLine(std::string& text_INOUT);

}  // namespace velto
