// The client side of the key request channel (chkky.ini): a caller writes a
// numbered request section "K<n>" and then raises [Main] MaxReq to n; the
// server (scheduler action -30, chkky_server.h) takes new sections in
// number order. Writing MaxReq wakes the server within 10 ms (the host keeps
// MaxReq in memory and queues -30 on each write).
//
// The long form waits for the acknowledgement (ChkCnt above 0) while it
// pumps the loop in short slices, so the server runs inside the wait and
// nothing blocks; a server that never answers ends the wait after at least
// 2 s and more than 30 tries, and the caller goes on (the first such request
// of a run is noted in the log).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velto {

// Once per run: starts the channel (CHKKY_Init); marked started only after
// it succeeded, so a failed start is tried again at the next request.
void CHKKY_InitOnce();

// The next request number and its section name ("K" & number).
void KREQ_NewSection(std::int32_t& number_OUT, std::string& section_OUT);

struct KeyRequest {
  std::string VKcode;
  std::string ChkForeground;
  std::string Action;
  std::vector<std::string> AcParms;  // AcParm0, AcParm1, ...; empty ones not written
  bool WriteShowAppIfErr = false;
  std::string ShowAppIfErr;
  std::int32_t MaxInterval = 0;
  std::string StartAc;
  std::string ClientID;
};

// Writes the section and MaxReq. With `wait`, waits for the acknowledgement
// and answers whether it came; without, answers true at once.
bool KREQ_PostRequest(const KeyRequest& request, bool wait = true);
// The short form: Parm, StartAc, then MaxReq; returns at once.
void KREQ_PostShort(const std::string& start_ac, const std::string& parm);
// A text for the browser's status line, handed to the installed StatusLine
// (the key request channel unless a test or benchmark installed its own).
void KREQ_PostStatusNow(const std::string& text);

// Where the status line texts go.
class StatusLine {
 public:
  virtual ~StatusLine() = default;
  virtual void Post(const std::string& text) = 0;
};

// The program's own: the text posted as action 1 and served at once by this
// process's own server. A failing server leaves the request queued for its
// next turn.
class KreqStatusChannel : public StatusLine {
 public:
  void Post(const std::string& text) override;
};

// Installs where every status line text goes from now on (not owned; it must
// outlive its installation); nullptr: KreqStatusChannel. Returns the one it
// replaces (nullptr for KreqStatusChannel).
StatusLine* KREQ_InstallStatusLine(StatusLine* line);

}  // namespace velto
