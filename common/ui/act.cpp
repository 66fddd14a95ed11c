#include "common/ui/act.h"

#include <unistd.h>

#include "common/ui/mse.h"
#include "common/files/pafn.h"
#include "common/system/timeout.h"
#include "platform/forms/form.h"
#include "platform/forms/screen.h"
#include "platform/process.h"
#include "platform/window.h"
#include "runtime/module_state.h"
#include "runtime/paths.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"

namespace velto {

ActState& ACT_State() { return runtime::ModuleState<ActState>(); }

namespace {

// How long one wait step lets the loop run (ms): the waits below test their
// condition between steps without spinning.
constexpr std::int64_t kPumpSliceMs = 10;

void Pump() { platform::RunNestedUntil([] { return false; }, kPumpSliceMs); }

std::string WithoutTrailingSep(std::string path) {
  while (path.size() > 3 && path.back() == '\\') path.pop_back();
  return path;
}

// The program name a path starts: the file name without ".exe".
std::string ProgramName(const std::string& path) {
  std::string name = path.substr(path.find_last_of('\\') + 1);
  if (name.size() > 4 && runtime::TextEquals(name.substr(name.size() - 4), ".exe")) {
    name.resize(name.size() - 4);
  }
  return name;
}

bool SameFolder(const std::string& a, const std::string& b) {
  std::string fa, fb;
  try {
    fa = WithoutTrailingSep(runtime::FullWindowsPath(a));
    fb = WithoutTrailingSep(runtime::FullWindowsPath(b));
  } catch (const runtime::VbError&) {
    return false;
  }
  return runtime::TextEquals(fa, fb);
}

// True when a program of that name lies in the program folder.
bool IsProgramOfFolder(const std::string& program) {
  if (program.empty() || program.find_first_of("\\/:") != std::string::npos) return false;
  try {
    const std::string native = runtime::ToNative(ACT_ProgramFolder() + "\\" + program);
    const std::string file = runtime::ResolveProgramFile(native + ".exe");
    return ::access(native.c_str(), X_OK) == 0 || ::access(file.c_str(), X_OK) == 0;
  } catch (const runtime::VbError&) {
    return false;
  }
}

bool OwnerIsOurs(platform::Hwnd hwnd, const std::string& program, std::int32_t* pid_OUT = nullptr) {
  platform::WindowEntryInfo info;
  if (!platform::GetWindowEntryInfo(hwnd, info)) return false;
  if (!platform::IsProcessAlive(info.pid)) return false;
  const bool ours = program.empty() ? IsProgramOfFolder(info.program)
                                    : runtime::TextEquals(info.program, program);
  if (ours && pid_OUT != nullptr) *pid_OUT = info.pid;
  return ours;
}

}  // namespace

std::string ACT_ProgramFolder() {
  const std::string& f = ACT_State().program_folder;
  return WithoutTrailingSep(f.empty() ? platform::App().Path : f);
}

platform::Hwnd ACT_FindOwnWindow(const std::string& caption, const std::string& program) {
  const platform::Hwnd hwnd = platform::FindWindow("", caption);
  if (hwnd == 0 || !OwnerIsOurs(hwnd, program)) return 0;
  return hwnd;
}

VbBool ACT_StartAndWait(const std::string& section, const std::string& caption, float& timeout_INOUT,
                        std::string& exe_path_OUT) {
  // 1. The program's path from the components' INI.
  exe_path_OUT = CLOC_GetExePath(section);
  const std::string program = ProgramName(exe_path_OUT);
  // 2. Already running: only the program itself counts, not any window that
  // happens to bear the caption.
  if (ACT_FindOwnWindow(caption, program) != 0) return kTrue;
  // 3. Only programs of the program folder are started.
  if (!exe_path_OUT.empty() && !SameFolder(exe_path_OUT.substr(0, exe_path_OUT.find_last_of('\\') + 1),
                                            ACT_ProgramFolder())) {
    runtime::Raise(kErrActOutsideProgramFolder);
  }
  platform::StartProcess(exe_path_OUT, {}, platform::SW_MINIMIZE);
  // 4. A time-out of 0 means one tenth of a second.
  if (timeout_INOUT == 0) timeout_INOUT = 0.1f;
  // 5. Start the time-out.
  TO_Rec rec;
  TO_Start(timeout_INOUT, rec);
  // 6. Wait for the program's window, letting other events run, until the time-out.
  for (;;) {
    if (ACT_FindOwnWindow(caption, program) != 0) return kTrue;
    {
      MseEventsOff off;
      Pump();
    }
    bool first = false;
    if (TO_IsUp(rec, first)) return kFalse;
  }
}

VbBool ACT_CloseByCaption(const std::string& caption, float timeout) {
  TO_Rec rec;
  const bool timed = timeout > 0;
  if (timed) TO_Start(timeout, rec);
  platform::Hwnd previous = 0;
  for (;;) {
    const platform::Hwnd hwnd = ACT_FindOwnWindow(caption);
    if (hwnd == 0) return kTrue;
    if (hwnd == previous) return kFalse;
    ACT_CloseAndWait(hwnd, 1);
    TO_Wait(1, kTrue);
    if (platform::IsWindow(hwnd)) {
      ACT_KillWindowProcess(hwnd);
      platform::DoEvents();
    }
    bool first = false;
    if (timed && TO_IsUp(rec, first)) return kTrue;
    previous = hwnd;
  }
}

void ACT_CloseAndWait(platform::Hwnd hwnd, float seconds) {
  // Posted, not sent: a program whose window no longer answers must not
  // hold the caller beyond the wait.
  platform::PostMessage(hwnd, platform::WM_CLOSE);
  TO_Rec rec;
  TO_Start(seconds, rec);
  for (;;) {
    bool first = false;
    if (TO_IsUp(rec, first)) return;
    if (!platform::IsWindow(hwnd)) return;
    Pump();
  }
}

void ACT_KillWindowProcess(platform::Hwnd hwnd) {
  std::int32_t pid = 0;
  if (!OwnerIsOurs(hwnd, {}, &pid)) return;
  if (pid == platform::CurrentProcessId()) return;
  platform::TerminateProcess(pid, -1);
}

std::int32_t WND_SetPos(platform::Hwnd hwnd, platform::Hwnd insert_after, std::int32_t x, std::int32_t y,
                        std::int32_t width, std::int32_t height, std::int32_t flags) {
  constexpr std::int32_t kNoSize = 0x0001, kNoMove = 0x0002, kNoZOrder = 0x0004;
  constexpr platform::Hwnd kTopMost = -1, kNoTopMost = -2;
  for (platform::Form& f : platform::Forms()) {
    if (f.hWnd() != hwnd) continue;
    // -1 keeps the form above every window that is not topmost, -2 lets it
    // go back among them; any other window to follow keeps the state.
    if ((flags & kNoZOrder) == 0 && (insert_after == kTopMost || insert_after == kNoTopMost)) {
      f.SetTopMost(insert_after == kTopMost);
    }
    const float tx = static_cast<float>(platform::Screen().TwipsPerPixelX());
    const float ty = static_cast<float>(platform::Screen().TwipsPerPixelY());
    if ((flags & kNoMove) == 0) f.Move(static_cast<float>(x) * tx, static_cast<float>(y) * ty);
    if ((flags & kNoSize) == 0) {
      f.SetWidth(static_cast<float>(width) * tx);
      f.SetHeight(static_cast<float>(height) * ty);
    }
    return 1;
  }
  return 0;
}

void WRK_AreaSize(float& width_OUT, float& height_OUT, std::int16_t unit) {
  const platform::WorkArea wa = platform::Screen().GetWorkArea();
  height_OUT = static_cast<float>(wa.bottom - wa.top);
  width_OUT = static_cast<float>(wa.right - wa.left);
  if (unit == 1) {
    height_OUT *= static_cast<float>(platform::Screen().TwipsPerPixelY());
    width_OUT *= static_cast<float>(platform::Screen().TwipsPerPixelX());
  }
}

float WRK_AreaWidth(std::int16_t unit) {
  float w = 0, h = 0;
  WRK_AreaSize(w, h, unit);
  return w;
}

float WRK_AreaTop(std::int16_t unit) {
  const float top = static_cast<float>(platform::Screen().GetWorkArea().top);
  return unit == 1 ? top * static_cast<float>(platform::Screen().TwipsPerPixelY()) : top;
}

float WRK_AreaLeft(std::int16_t unit) {
  const float left = static_cast<float>(platform::Screen().GetWorkArea().left);
  return unit == 1 ? left * static_cast<float>(platform::Screen().TwipsPerPixelX()) : left;
}

}  // namespace velto
