// Windows: a handle, a class name, a caption, a Tag, a replaceable window
// procedure and named properties. Top-level windows with a caption are
// published in the run folder of the prefix (<prefix>/run/windows/) so that
// other processes can find them by caption, ask for their process id and
// post messages (WM_CLOSE) to them. Each published entry is held under an
// flock for the life of the window: an entry whose lock can be taken belongs
// to a dead process and is ignored and removed.
//
// A window of another process, once found, gets a handle of this process that
// stands for it; IsWindow, GetWindowText, GetWindowThreadProcessId and
// PostMessage work on it (SendMessage does not cross processes).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/loop.h"

namespace velto::platform {

using WindowProc = std::function<LResult(Hwnd, std::uint32_t msg, WParam, LParam)>;

// Creates a window of this process. A window without a parent and with a
// non-empty caption is published to other processes. `proc` empty means
// DefWindowProc. Returns the new handle (never 0).
Hwnd CreateWindow(std::string_view class_name, std::string_view caption,
                  WindowProc proc = {}, Hwnd parent = 0);

// Creates a top-level window with a caption that no other live window (of any
// process) has; returns 0 and creates nothing when one has. Atomic across
// processes: of several racing processes exactly one succeeds. This is the
// single-instance test.
Hwnd CreateUniqueCaptionWindow(std::string_view class_name, std::string_view caption,
                               WindowProc proc = {});
// Gives an existing window of this process a caption under the same rule;
// false (caption unchanged) when another live window has it.
bool ClaimUniqueCaption(Hwnd hwnd, std::string_view caption);

// Destroys a window of this process: sends WM_DESTROY to its procedure, drops
// its queued messages, properties and published entry. False for a window
// that is not (or no longer) one of ours.
bool DestroyWindow(Hwnd hwnd);

// True for a live window of this process, and for a handle standing for a
// window of another process while that window exists.
bool IsWindow(Hwnd hwnd);
// True when the window belongs to this process.
bool IsOwnWindow(Hwnd hwnd);

std::string GetWindowText(Hwnd hwnd);
// Changes the caption (and the published entry). False when not our window.
bool SetWindowText(Hwnd hwnd, std::string_view caption);
std::string GetClassName(Hwnd hwnd);
Hwnd GetParent(Hwnd hwnd);

// A free text the owner keeps with the window.
std::string GetWindowTag(Hwnd hwnd);
void SetWindowTag(Hwnd hwnd, std::string_view tag);

// Subclassing: installs a new procedure and returns the one it replaces; the
// new procedure passes what it does not handle to the old one through
// CallWindowProc. An empty procedure stands for DefWindowProc.
WindowProc SetWindowProc(Hwnd hwnd, WindowProc proc);
WindowProc GetWindowProc(Hwnd hwnd);
LResult CallWindowProc(const WindowProc& proc, Hwnd hwnd, std::uint32_t msg, WParam wparam,
                       LParam lparam);
// Default handling: WM_CLOSE destroys the window; everything else returns 0.
LResult DefWindowProc(Hwnd hwnd, std::uint32_t msg, WParam wparam, LParam lparam);

// Named properties (SetProp/GetProp/RemoveProp): names compare ignoring case.
bool SetProp(Hwnd hwnd, std::string_view name, std::intptr_t value);
// 0 when the window has no such property.
std::intptr_t GetProp(Hwnd hwnd, std::string_view name);
// Removes the property and returns its value (0 when it had none).
std::intptr_t RemoveProp(Hwnd hwnd, std::string_view name);

// The top-level window whose caption is exactly `caption` (and whose class is
// `class_name` when that is not empty); windows of this process first, then
// published windows of other live processes. 0 when none.
Hwnd FindWindow(std::string_view class_name, std::string_view caption);

// The owning thread (one window thread per process: equal to the process id);
// `process_id` receives the process id. 0 for no window.
std::int32_t GetWindowThreadProcessId(Hwnd hwnd, std::int32_t* process_id = nullptr);

// Queues a message to a window: our own windows get it through our loop,
// windows of other processes through that process's inbox. False when the
// window does not exist (or its process is gone).
bool PostMessage(Hwnd hwnd, std::uint32_t msg, WParam wparam = 0, LParam lparam = 0);
// Runs the window procedure at once and returns its result; 0 for a window
// that is not ours.
LResult SendMessage(Hwnd hwnd, std::uint32_t msg, WParam wparam = 0, LParam lparam = 0);

// Facts a published entry records, for "is it our program" checks.
struct WindowEntryInfo {
  std::int32_t pid = 0;
  std::uint64_t instance = 0;  // per-process random id (pid reuse)
  std::string program;         // App().EXEName of the owner
  std::string class_name;
  std::string caption;
};
// False for a handle that is no window (own windows answer too).
bool GetWindowEntryInfo(Hwnd hwnd, WindowEntryInfo& info);

// This process's instance id, as recorded in its published entries.
std::uint64_t ProcessInstanceId();

// Forgets every window of this process (without calling its procedure) and
// every handle of a foreign window (tests).
void DestroyAllWindowsForTest();

}  // namespace velto::platform
