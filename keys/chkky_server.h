// The server side of the key request channel, run as the host form's
// scheduler action -30: it takes the request sections of chkky.ini in
// number order, one per call, and acts on each by its StartAc:
//   "1" show Parm as the status text of the current browser window
//   "2" follow the browser window in front at every poll
//   "3" register the key combination VKcode for the section
//   "4" run the section's key actions now on the current browser window
//   "5" drop every registration of ClientID
// StartAc 3 and 4 acknowledge with ChkCnt = 1; any other value consumes the
// request without effect. A request is taken exactly once, whatever its
// outcome.
#pragma once

#include <cstdint>
#include <string>

namespace velto {

// Starts the channel: the options file, the old request file deleted
// (error 8113 when that fails), its redirection dropped, MaxReq = 0, and
// action -30 queued.
void CHKKY_Init();
// ChkKyopt.ini in the param folder, redirection applied.
void CHKKY_OptIniPath();
// A quiet write to the request file; error 8124 when it failed.
void CHKKY_PutIni(const std::string& section, const std::string& key, const std::string& value);
// Takes at most one new request; true when one was taken.
bool CHKKY_ServeRequests();

// The registration tables' two changes (StartAc 3 and 5).
void CHKKY_RegisterCombo(const std::string& vk_codes, const std::string& section);
void CHKKY_DropClient(const std::string& client_id);

}  // namespace velto
