// The key module's state and the host calls it makes. The key module works
// on one browser window at a time, the current one (CurrentIE); the waiting
// text goes to the set window and the last function used is recorded for the
// help menu, both through hooks the host fills (left empty they do nothing),
// so the module stands apart from the main program's windows.
#pragma once

#include <functional>
#include <string>

#include "web/browser_host.h"


namespace velto {

struct ChkKyState {
  // The browser window the key module follows (the one last in front).
  web::BrowserRef CurrentIE;
  // The key request file (chkky.ini in the data folder) and the key options
  // file; the host sets both at start.
  std::string KeyReqIni = "C:\\Velto Data\\chkky.ini";
  std::string OptIni = "C:\\Velto Data\\param\\ChkKyopt.ini";
  void reset() { *this = ChkKyState(); }
};
ChkKyState& CHKKY_State();

struct ChkKyHooks {
  // Shows a text in the set window's status area (the waiting text).
  std::function<void(const std::string& text)> SET_ShowStatusInfo;
  // Records the code of the last function used, for "help for the last
  // function".
  std::function<void(const std::string& code)> SetLastFnCode;
  // Shows the help of the last function used (F1 inside a dialog).
  std::function<void()> ShowFnHelp;
  void reset() { *this = ChkKyHooks(); }
};
ChkKyHooks& CHKKY_Hooks();

}  // namespace velto
