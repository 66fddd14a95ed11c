// The status window (InfoMsgWin): a non-modal message beside the current set
// window that tells what long work is doing while the user may go on using
// other programs.
//
// Contract:
// - SET_ShowStatusInfo unloads every open dialog (an earlier status window
//   included), builds a fresh dialog with the text, the single button
//   "Hide This Info" and the title "- Starting", keeps it as InfoMsgWin,
//   places it beside the current set window and shows it without modality
//   and on top of other windows.
// - Once shown, its button or any key hides it; the scheduler hides it too
//   once the current set window is idle, and MSE_HideInfoMsg unloads it.
// - Later progress texts go into the same window through MSE_InfoMsg.
// - Placement: right of the set window, or left of it when the window would
//   reach the right edge of the work area; below the set window's picture,
//   or above that line when it would reach the bottom. Never at a negative
//   position.
// - No error is trapped: a failure to build the dialog reaches the caller.
#pragma once

#include <string>
#include <string_view>

namespace velto {

class BlocksSetfrm;

// The marker of progress texts: a progress line replaces what follows the
// last marker of the status window's text.
inline constexpr std::string_view kStatusMarker = "\xA0 \xA0";

void SET_ShowStatusInfo(const std::string& text);
// Replaces what follows the last marker of the status window's text by
// `tail`; nothing when the window is not loaded.
void SET_StatusAfterMarker(const std::string& tail);

// True while the current set window runs a key action (menu code) or has
// one queued: the scheduler then puts off hiding the status window.
bool SET_StatusMustWait();

// Where the status window goes (twips), from the set window's left, width,
// top and picture height, the status window's own width and height and the
// work area's width and height.
struct SetStatusPlace {
  float left = 0;
  float top = 0;
};
SetStatusPlace SET_StatusPlace(float set_left, float set_width, float set_top, float pic_height, float own_width,
                               float own_height, float area_width, float area_height);

}  // namespace velto
