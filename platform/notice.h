// A short notice beside another program's window: one line of text shown in
// a small window of its own for a few seconds, the way a browser shows a line
// in its status bubble. It never takes the focus or the keyboard and the
// window manager never decorates it, so the program the user works in stays
// in front; a new notice replaces the one shown and starts its time again.
//
// With an X display (DISPLAY names one that opens, looked at for each notice)
// the notice is an X window of its own connection: override-redirect, raised
// above the others, its text drawn into its background (the X server then
// repaints it without the program's help) and also given as the window's name
// ("WM_NAME" and "_NET_WM_NAME"), so the text can be read off the display.
// Without a display only the record below changes.
#pragma once

#include <cstdint>
#include <string>

namespace velto::platform {

// How long a notice stays.
inline constexpr std::int32_t kNoticeShowMs = 8000;
// The longest text shown; a longer one is cut.
inline constexpr std::size_t kNoticeTextMax = 300;

// What shows now.
struct NoticeShown {
  bool visible = false;
  std::string text;               // as given (Windows-1252)
  std::int32_t left = 0, bottom = 0;  // screen pixels of its bottom-left corner
  std::uint64_t x_window = 0;     // the X window, 0 without a display
};

// Shows `text` with the notice's bottom-left corner at (left, bottom) in
// screen pixels, moved inside the screen when it would leave it; a negative
// place puts it at the screen's bottom-left. An empty text hides the notice.
void ShowNotice(const std::string& text, std::int32_t left, std::int32_t bottom);
void HideNotice();
NoticeShown CurrentNotice();
// Hides the notice and gives up the display connection while its server still
// runs (tests that stop their X server).
void ResetNoticeForTest();

}  // namespace velto::platform
