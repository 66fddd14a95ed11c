// The browser windows and their single members: listing the windows, the
// one in the foreground, opening a page in an existing or new window,
// waiting until a window is no longer busy, and reading or setting one
// member. Every single-member accessor traps its own failure and returns
// its default: a closed window, a dead or hung browser and a document that
// cannot be read all look alike to the caller. The browser is reached
// through IE_Access() (ie_access.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "web/browser_host.h"


namespace velto::web {

// Fills `list_OUT` with the browser windows (indexes from 0) and returns the
// count of windows walked plus one. With no window the list holds one empty
// slot. A window that closes during the walk makes the walk run once more; a
// second such failure ends it with what was found. The window class of every
// page target is kBrowserWindowClass, so every page target is listed.
std::int32_t IE_ListWindows(std::vector<BrowserRef>& list_OUT);

// found_OUT true and browser_OUT set to the listed window that has the
// foreground (the page in front, IE_FrontWindow); found_OUT false and
// browser_OUT untouched otherwise.
void IE_GetForeground(bool& found_OUT, BrowserRef& browser_OUT);

// The page in front among `list` (a list of IE_ListWindows): the active tab
// of the focused browser window, followed as the user switches tabs and
// windows. Each page is asked whether it is shown (the active tab of its
// window: "Document.visibilityState" is "visible") and, when shown, whether
// it has the focus ("Document.hasFocus").
//   1. The shown pages with the focus are the candidates; when none has it
//      (the focus in an address bar, or in another program), every shown
//      page is.
//   2. Of the candidates, a page not shown at the last look wins (the user
//      just switched to it); then the page chosen at the last look; then the
//      window Velto brought forward last (IeAccess::ForegroundHwnd); then the
//      first candidate.
//   3. With no page shown (every window minimised, or no answer), the window
//      Velto brought forward last when it is listed; else none.
// found_OUT false and index_OUT 0 when no page is in front.
void IE_FrontWindow(const std::vector<BrowserRef>& list, bool& found_OUT, std::int32_t& index_OUT);

// What the last look saw (tests reset it with the fake browser).
struct IeFrontState {
  bool looked = false;
  std::int32_t front = 0;              // the handle chosen
  std::vector<std::int32_t> shown;     // the handles shown
  void reset() { *this = IeFrontState(); }
};
IeFrontState& IE_FrontState();

// Shows `address` in `browser`, or in a window it creates (own/created keep
// the window Velto created last). True with result_OUT (and browser) set to
// the window used once the navigation started. A negative height, width,
// top or left leaves the window's own value.
bool IE_OpenWindow(const std::string& address, bool& created_INOUT, BrowserRef& own_INOUT, bool new_window,
                   bool show_address_bar, BrowserRef& result_OUT, BrowserRef& browser_INOUT,
                   const std::string& full_screen, float height, float width, float top, float left);

// Opens a window on about:blank and closes it again, ignoring failures.
void IE_StartQuitBlank();

// The browser the user works in, at hand: with no browser window open, one
// is opened on an empty page and brought to the front (starting the browser
// when it does not run). True when a window is open afterwards; nothing is
// opened beside a window already there.
bool IE_OpenWindowIfNone();

// True as soon as the window is seen not busy (first looked at after one
// poll interval); false when `limit_seconds` pass first or the read fails.
bool IE_WaitNotBusy(const BrowserRef& browser, float poll_seconds, float limit_seconds);

// Brings the window to the front with the keyboard focus; never fails. Not
// done while the user has turned to one of Velto's windows since a dialog of
// the running action ended (platform/dialog_focus.h).
void IE_Focus(const BrowserRef& browser);

bool IE_IsResponding(const BrowserRef& browser);
bool IE_IsBusy(const BrowserRef& browser, bool default_value);
// Puts `text` into the window's status text and shows it in Velto's notice
// at the bottom-left corner of the browser's window (platform/notice.h); an
// empty text hides the notice.
void IE_SetStatus(const BrowserRef& browser, const std::string& text);
std::string IE_CurURL(const BrowserRef& browser);
std::string IE_DocHref(const BrowserRef& browser);
std::string IE_SelType(const BrowserRef& browser);
// The href of the location of the document or frame at `frame_path` (indexes
// into window.frames from the top; empty: the document); "" when it cannot
// be read (a frame of another origin included).
std::string IE_ObjHref(const BrowserRef& browser, const std::vector<std::int32_t>& frame_path);
std::string IE_FullName(const BrowserRef& browser, const std::string& default_text);
// A "file://" address whose eighth character is not "/" gets the third slash.
void IE_NormFileURL(std::string& address_INOUT);

}  // namespace velto::web
