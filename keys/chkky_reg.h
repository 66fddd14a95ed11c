// Velto's client of the key request channel: starting it, registering the
// hot keys of the browser screen, and turning one action code into a
// request.
//
// A request of the client "Hoard" (ChkForeground ":~ANYIE~:") carries the
// action steps of its code: BY -11, BN -12, -togadr -22 (parameter "1"),
// the grab codes and EK, EK1, FA -20 (a save record) and -10 (the grab
// queue entry), LookUnder -20 and -10 without parameters, any other code
// -10 with its key map entry as the queue entry. A registered key whose
// entry asks for the start message gets the step -21 in front.
//
// Registration replaces the client's keys as a whole: one drop request,
// then one request per key of the browser screen. The requests are posted
// in one batch without waiting for each answer, so the key map's rebuild
// (and the start-up that runs it) never waits for the server; the server
// takes the whole batch at its next run.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace velto {

inline constexpr const char* kChkClientID = "Hoard";

// What the client needs from the program.
struct ChkClientSettings {
  // The key-request client name written as ShowAppIfErr.
  std::string ClientName = "Velto Hoardix";
  // Hoarddetl.ini, whose [Main] SecListHoard takes the grab queue entries.
  std::string DetlIni;
  // The pages folder the save records name.
  std::string PagesFolder;
};
ChkClientSettings& CHKKY_Client();

// The key combination of a key map entry: Shift 16, Alt 18, Ctrl 17 (each
// negative when not held), then the key code ("-16|-18|-17|120").
std::string CHKKY_VKcode(std::int32_t key_code, std::int32_t shift);

// Posts one request for the code. Run now (StartAc 4) waits for the
// server's answer; a registration (StartAc 3) waits only when `wait` is set.
// True when the server answered (or no wait was asked for).
bool CHKKY_ReqAction(const std::string& code, bool run_now, const std::string& vk_code,
                     const std::string& entry, bool force, bool wait = true);
// Drops the client's keys and registers every binding of the browser screen.
void CHKKY_RegAllKeys();
// Sets the server's follow-the-browser flag and registers all keys again
// (runs after every build of the key map).
void CHKKY_ReRegister();

}  // namespace velto
