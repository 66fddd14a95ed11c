#include "platform/window.h"

#include <unistd.h>

#include <map>

namespace velto::platform {
namespace {
struct Window {
  std::string class_name, caption, tag;
  WindowProc proc;
  Hwnd parent = 0;
};
std::map<Hwnd, Window>& Windows() {
  static std::map<Hwnd, Window> windows;
  return windows;
}
Hwnd g_next = 1;
Window* Find(Hwnd h) {
  auto it = Windows().find(h);
  return it == Windows().end() ? nullptr : &it->second;
}
}  // namespace

Hwnd CreateWindow(std::string_view class_name, std::string_view caption, WindowProc proc, Hwnd parent) {
  Hwnd h = g_next++;
  Windows()[h] = Window{std::string(class_name), std::string(caption), {}, std::move(proc), parent};
  return h;
}
Hwnd CreateUniqueCaptionWindow(std::string_view class_name, std::string_view caption, WindowProc proc) {
  if (FindWindow({}, caption) != 0) return 0;
  return CreateWindow(class_name, caption, std::move(proc));
}
bool ClaimUniqueCaption(Hwnd hwnd, std::string_view caption) {
  if (FindWindow({}, caption) != 0) return false;
  return SetWindowText(hwnd, caption);
}
bool DestroyWindow(Hwnd hwnd) { return Windows().erase(hwnd) > 0; }
bool IsWindow(Hwnd hwnd) { return Find(hwnd) != nullptr; }
bool IsOwnWindow(Hwnd hwnd) { return Find(hwnd) != nullptr; }
std::string GetWindowText(Hwnd hwnd) { auto* w = Find(hwnd); return w ? w->caption : std::string(); }
bool SetWindowText(Hwnd hwnd, std::string_view caption) {
  auto* w = Find(hwnd);
  if (!w) return false;
  w->caption = caption;
  return true;
}
std::string GetClassName(Hwnd hwnd) { auto* w = Find(hwnd); return w ? w->class_name : std::string(); }
Hwnd GetParent(Hwnd hwnd) { auto* w = Find(hwnd); return w ? w->parent : 0; }
std::string GetWindowTag(Hwnd hwnd) { auto* w = Find(hwnd); return w ? w->tag : std::string(); }
void SetWindowTag(Hwnd hwnd, std::string_view tag) { if (auto* w = Find(hwnd)) w->tag = tag; }
WindowProc SetWindowProc(Hwnd hwnd, WindowProc proc) {
  auto* w = Find(hwnd);
  if (!w) return {};
  std::swap(w->proc, proc);
  return proc;
}
WindowProc GetWindowProc(Hwnd hwnd) { auto* w = Find(hwnd); return w ? w->proc : WindowProc(); }
LResult CallWindowProc(const WindowProc& proc, Hwnd hwnd, std::uint32_t msg, WParam wparam, LParam lparam) {
  return proc ? proc(hwnd, msg, wparam, lparam) : DefWindowProc(hwnd, msg, wparam, lparam);
}
LResult DefWindowProc(Hwnd hwnd, std::uint32_t msg, WParam, LParam) {
  if (msg == WM_CLOSE) DestroyWindow(hwnd);
  return 0;
}
bool SetProp(Hwnd, std::string_view, std::intptr_t) { return false; }
std::intptr_t GetProp(Hwnd, std::string_view) { return 0; }
std::intptr_t RemoveProp(Hwnd, std::string_view) { return 0; }
Hwnd FindWindow(std::string_view class_name, std::string_view caption) {
  for (auto& [h, w] : Windows())
    if (w.parent == 0 && w.caption == caption && (class_name.empty() || class_name == w.class_name)) return h;
  return 0;
}
std::int32_t GetWindowThreadProcessId(Hwnd hwnd, std::int32_t* process_id) {
  std::int32_t pid = IsWindow(hwnd) ? static_cast<std::int32_t>(::getpid()) : 0;
  if (process_id) *process_id = pid;
  return pid;
}
bool PostMessage(Hwnd hwnd, std::uint32_t msg, WParam wparam, LParam lparam) {
  if (!IsWindow(hwnd)) return false;
  QueueMessage(Message{hwnd, msg, wparam, lparam});
  return true;
}
LResult SendMessage(Hwnd hwnd, std::uint32_t msg, WParam wparam, LParam lparam) {
  auto* w = Find(hwnd);
  if (!w) return 0;
  WindowProc proc = w->proc;
  return CallWindowProc(proc, hwnd, msg, wparam, lparam);
}
bool GetWindowEntryInfo(Hwnd hwnd, WindowEntryInfo& info) {
  auto* w = Find(hwnd);
  if (!w) return false;
  info = WindowEntryInfo{static_cast<std::int32_t>(::getpid()), 0, {}, w->class_name, w->caption};
  return true;
}
std::uint64_t ProcessInstanceId() { return 0; }
void DestroyAllWindowsForTest() { Windows().clear(); }

}  // namespace velto::platform
