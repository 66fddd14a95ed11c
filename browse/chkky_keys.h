// Key actions on a browser window: the short program a key request carries
// in its "Action" entry ("|" list of codes, parameter of action k in
// "AcParm" & k), run against one window of a browser list. Also the two page
// operations the rest of Velto uses: filling a page's form from saved form
// data and submitting it, and the current page's address.
//
// Codes (compared as text; any other code does nothing):
//   -21 waiting text in the set window (not while a modal dialog is open)
//   -10 post an item into the list kept in an INI entry ("|" chunks: section,
//       key, file, item); the files of an earlier -20 become its page section
//   -11 focus the next browser window      -12 fill the work area
//   -13/-14 widen/heighten by a factor     -15 to the top left corner
//   -17/-18/-19 tool bar, status bar, both  -20 save pages (chkky_pages.h)
//   -22 "1": show the address bar
// A window action leaves a window alone that does not answer. A failing
// browser call ends the program with a run-time error for the caller (the
// scheduler action that ran it); actions already done stay done. Reads of
// the cycle, the address bar and the work-area fit ignore failures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "web/browser_host.h"


namespace velto {

inline constexpr const char* kChkKyWaitText = "Processing Key. Please Wait.";
inline constexpr const char* kChkKyBrowserBarId = "{EFA24E61-B078-11D0-89E4-00C04FC9E26E}";

void CHKKY_RunKeyActions(const std::string& section, bool found, std::int32_t index,
                         const std::vector<web::BrowserRef>& list);
// Brings the browser window after the current one to the front; with no
// browser window at all it opens one on an empty page.
void CHKKY_CycleIE(bool found, std::int32_t index, const std::vector<web::BrowserRef>& list);
void CHKKY_ShowAddressBar(double number, const web::BrowserRef& browser);
// Fills the page's fields from the record kept in `key` of `section` in
// `ini_file` (entry names as a bracket-mode "|" list, values in entries of
// those names) and, with `submit`, submits the first form with an action;
// with `ask` and more than one such form, asks first.
void CHKKY_SubmitForm(const std::string& section, const std::string& key, const std::string& ini_file,
                      const web::BrowserRef& browser, bool submit, bool ask);
// The address of the current browser window's document; "" when unreadable.
std::string CHKKY_CurIEHref();

}  // namespace velto
