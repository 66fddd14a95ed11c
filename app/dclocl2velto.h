// Supervision of the background programs: Velto starts velto-pagegrabber
// ("W", window "Velto.wwwget") and velto-backgroundlocalise ("L", window
// "Velto.locl"), checks through the queues that both still answer, starts a
// silent one again, warns when that happens too often or the cache drive is
// nearly full, and asks both to quit when Velto ends.
//
// The watchdog (action -42 of the scheduler window) alternates: ping the page
// fetcher, wait [Main] KillNRestartIfNoRespAfter seconds, check; ping the
// localiser (its ping passes through the fetcher, so its answer proves both),
// wait, check; wait [Main] PingAfter seconds; again. Settings are read from
// [Main] of DC_RsltGetURL.ini. Due times are timed wrappers of the scheduler,
// which keeps them on the monotonic clock, so the watchdog runs on across
// midnight.
//
// Every pass first looks for both programs' windows: a program whose window
// has gone (it ended, crashed or was killed) is started again in that pass,
// so it is down at most one pass (the longer of the two waits). A ping that
// went to or through a program started again in the pass is sent anew, not
// judged; so is a ping that could not be written (a full disk), as no
// program was asked. A localiser ping that is still unread in the request queue when
// its wait is over blames the page fetcher, which never forwarded it; a
// localiser that answers is never restarted.
//
// Restarting. A program that was asked to quit and answered is waited for
// (bounded, with the loop running) until its window is gone, and only then
// started again. A quit request that was not answered is taken back out of
// the queue (a localiser's also out of its input queue, when the page
// fetcher forwarded it already), so a program that was merely busy does not
// quit later, nor one started in place of a hung one. A program
// that neither answers nor quits (a hung or stopped process) is ended by
// force and started again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "channel/queue.h"

namespace velto {

inline constexpr std::int32_t kErrFetcherNoStart = 8123;
inline constexpr std::int32_t kErrLocaliserNoStart = 8127;
inline constexpr std::int32_t kErrUnknownHelper = 32912;
inline constexpr std::int32_t kErrFetcherDead = 83445;
inline constexpr std::int32_t kErrLocaliserDead = 83446;
// Waits of a quit request (seconds): the whole wait for its answer, the
// pause before the first look, and the bounded wait for the window to go
// once the program answered.
inline constexpr float kQuitAnswerSecs = 2.0f;
inline constexpr float kQuitFirstLookSecs = 0.2f;
inline constexpr float kQuitGoneSecs = 10.0f;
// Defaults for settings that are missing or not positive.
inline constexpr double kDefaultPingAfterSecs = 60;
inline constexpr double kDefaultAnswerWaitSecs = 30;
inline constexpr double kDefaultShellTimeoutSecs = 30;

struct DCSupState {
  std::string awaited_key;
  // The program ("W" or "L") whose last ping could not be written (a full
  // disk); empty when it was written.
  std::string unwritten_ping;
  bool answered = false;
  // Awaited replies that arrived in this run.
  std::int32_t answers = 0;
  bool phase = false;
  bool stopped = false;
  double restart_count = 0;
  double ping_interval = kDefaultPingAfterSecs;
  double answer_wait = kDefaultAnswerWaitSecs;
  std::string disk_folder;
  bool reply_reader_loaded = false;
  QueueReader reply_reader;
  // The queues of the localiser: Velto's results and the localiser's input.
  std::string locl2velto;
  std::string get2locl;
  QueueReader locl_reader;
  void reset() { *this = DCSupState(); }
};
DCSupState& DC_Sup();

// Queue paths, both programs started, settings read, and (unless skipped)
// the first watchdog pass.
void DC_InitHelpers(const std::string& disk_folder, bool skip_watchdog);
void DC_SetCacheDirForDiskChk(const std::string& folder);
// Start the program unless its window exists; raise 8123 / 8127 when it
// could not be started or its window has not come up within ShellTimeout x
// factor seconds, the error's text saying which and why (the log shows it).
void DC_StartFetcher(std::int32_t factor);
void DC_StartLocaliser(std::int32_t factor);
// A ping (exit false) or a quit request (exit true); its key is awaited.
void DC_PingFetcher(bool exit_flag);
void DC_PingLocaliser(bool exit_flag);
// Reads new replies; sets answered when the awaited one is among them.
void DC_PumpPingReplies();
// Quit request and wait. True when the program has gone.
bool DC_QuitHelperAndWait(std::string_view caption);
// Quit (by force when it does not go) and start again; true when started.
bool DC_RestartFetcher();
bool DC_RestartLocaliser();
// One watchdog pass; queues the next one itself.
void DC_WatchHelpers();
// Reports a silent program (log number 83445 / 83446) and counts it; with
// the cache drive at or below [Main] WWWGetBytes4RESTARTMsg free bytes the
// user is told first (a counted message whose limit the user can change).
void DC_DeadHelperMsg(std::int32_t log_no, const std::string& description);
// The too-many-restarts warning (a counted message against [Main]
// "WWWGetRESTARTCnt4Msg "): "Yes" resets the count, "No" (or Esc) stops the
// checks until Velto ends.
void DC_RestartCountMsg();

}  // namespace velto
