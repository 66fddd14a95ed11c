// Starting Velto's background programs and waiting until their window is up,
// closing every window of a caption by force, a thin SetWindowPos wrapper,
// and the size and position of the screen's work area.
//
// A window counts as one of the background programs only when the caption
// registry shows its owner alive and that owner is a program of the program
// folder (for a start: the very program that was started), so a stale or
// foreign window with the same caption is neither trusted nor killed.
#pragma once

#include <cstdint>
#include <string>

#include "common/core/vbtypes.h"
#include "platform/loop.h"
#include "runtime/vb_error.h"

namespace velto {

// The program folder the background programs must come from (empty: the
// folder of the running program).
struct ActState {
  std::string program_folder;
  void reset() { *this = ActState(); }
};
ActState& ACT_State();

// Error raised when a program outside the program folder is asked for.
inline constexpr std::int32_t kErrActOutsideProgramFolder = runtime::kErrPermissionDenied;

// The program folder in use (Windows form, no trailing "\").
std::string ACT_ProgramFolder();

// True when a window with the caption exists (or comes up before the
// time-out) and belongs to the program at ExePath (key "RDXexe" of the
// section of the component-locations INI). A time-out of 0 becomes 0.1.
VbBool ACT_StartAndWait(const std::string& section, const std::string& caption, float& timeout_INOUT,
                        std::string& exe_path_OUT);
// Closes every window of the caption: close request, 1 s wait, a fixed 1 s,
// then the owner is ended. False when the same window is found after a pass.
VbBool ACT_CloseByCaption(const std::string& caption, float timeout);
void ACT_CloseAndWait(platform::Hwnd hwnd, float seconds);
// Ends the process that owns the window, when it is one of ours.
void ACT_KillWindowProcess(platform::Hwnd hwnd);
// The window of `caption` whose owner is alive and a program of the program
// folder (`program`: that program only); 0 when none.
platform::Hwnd ACT_FindOwnWindow(const std::string& caption, const std::string& program = {});

// SetWindowPos: the headless screen keeps position and size of our forms;
// insert_after -1 makes the form topmost and -2 not topmost (unless the
// flags hold 0x0004, which leaves the order alone).
std::int32_t WND_SetPos(platform::Hwnd hwnd, platform::Hwnd insert_after, std::int32_t x,
                        std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t flags);

// The work area; unit 1 = twips, any other value = pixels.
void WRK_AreaSize(float& width_OUT, float& height_OUT, std::int16_t unit);
float WRK_AreaWidth(std::int16_t unit);
float WRK_AreaTop(std::int16_t unit);
float WRK_AreaLeft(std::int16_t unit);

}  // namespace velto
