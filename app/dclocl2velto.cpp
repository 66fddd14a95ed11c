#include "app/dclocl2velto.h"

#include <algorithm>
#include <cmath>

#include "app/main_tmr.h"
#include "channel/dcreq.h"
#include "common/core/err.h"
#include "common/core/host_hooks.h"
#include "common/files/pafn.h"
#include "common/ini/ini.h"
#include "common/system/timeout.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "common/ui/act.h"
#include "common/ui/doac.h"
#include "common/ui/frm.h"
#include "common/ui/mse.h"
#include "dialogs/mb_wrappers.h"
#include "dialogs/mbo.h"
#include "platform/forms/msg_box.h"
#include "platform/loop.h"
#include "platform/window.h"
#include "runtime/filesys.h"
#include "runtime/module_state.h"
#include "runtime/vb_error.h"

namespace velto {

namespace {

// Entries of channel 1 looked through from the top when a quit request is
// taken back.
constexpr std::int32_t kQuitSearchDepth = 200;

const std::string& RsltQueue() { return DC_State().rslt_queue; }

// A supervision setting of DC_RsltGetURL.ini; a missing or non-positive value
// gives the default.
double Setting(const char* key, double fallback) {
  double v = 0;
  IgnoreErrors([&] { v = TXT_Val(INI_GetV("Main", key, RsltQueue(), INI_MissingMode::kEmpty)); });
  return v > 0 ? v : fallback;
}

std::string QueuePath(const std::string& name) {
  std::string path = PAFN_DataPath(name, "param", kFalse);
  INI_ApplyAltFiles(path, "");
  return path;
}

// Pumps the loop for about `secs` seconds (window messages and timers run).
void PumpFor(float secs) {
  MseEventsOff off;
  platform::RunNestedUntil([] { return false; }, static_cast<std::int64_t>(secs * 1000));
}

bool WindowThere(std::string_view caption) { return platform::FindWindow("", caption) != 0; }

// Starts the program of the component section unless its window exists.
// When it does not come up, `err` is raised with the reason in its text (the
// log shows that text), so a failed start or restart says which program did
// not come up and why, not just a number.
void StartProgram(const char* section, std::string_view caption, std::int32_t factor, std::int32_t err,
                  const std::string& who) {
  float timeout = static_cast<float>(Setting("ShellTimeout", kDefaultShellTimeoutSecs) * factor);
  const float asked = timeout;
  std::string exe;
  VbBool up = kFalse;
  ErrCaught caught;
  if (!ERR_RunStep([&] { up = ACT_StartAndWait(section, std::string(caption), timeout, exe); }, caught)) {
    const std::string why = caught.text.empty() ? runtime::ErrorDescription(caught.number) : caught.text;
    runtime::Raise(err, "The " + who + " did not come up: \"" + exe + "\" could not be started (error " +
                            std::to_string(caught.number) + ": " + why + ").");
  }
  if (!up) {
    runtime::Raise(err, "The " + who + " did not come up: \"" + exe + "\" was started, but its window \"" +
                            std::string(caption) + "\" did not appear within " + TXT_FmtNum(asked, "0.##") +
                            " seconds (it ended at once, or is too slow to start).");
  }
}

// The number of this program's ping or quit request with `key` while it is
// still unread in channel 1 of `queue` (the request queue, or the localiser's
// input queue that the page fetcher forwards the localiser's pings to; each
// reader erases every ping it answers or forwards); 0 when it is not there.
std::int32_t UnreadOwnRequest(const std::string& key, const std::string& queue = DC_State().req_queue) {
  std::string maxno, section;
  const std::int32_t next = Q_NextNo(queue, 1, maxno, section);
  const std::string wanted = std::string(kQPing) + "|" + key;
  for (std::int32_t n = next - 1; n >= 1 && n >= next - kQuitSearchDepth; --n) {
    const std::string file = Q_SideFileName(n, 1, queue, kQSideFileSize);
    if (INI_GetV(section, std::to_string(n), file, INI_MissingMode::kMarker) == wanted) return n;
  }
  return 0;
}

// Takes a request of this program that is still unread back out of `queue`,
// so that a program that was only busy does not quit (or answer) later, and
// a quit meant for a hung program never ends the one started in its place.
void EraseOwnRequest(const std::string& key, const std::string& queue = DC_State().req_queue) {
  const std::int32_t n = UnreadOwnRequest(key, queue);
  if (n > 0) Q_EraseEntry(queue, n, 1, kQSideFileSize);
}

// Runs a restart; a failure (the program did not come up) is logged and the
// watchdog goes on, so it tries again at its next pass.
void RestartLogged(bool (*restart)()) {
  ErrCaught caught;
  if (ERR_RunStep([&] { restart(); }, caught)) return;
  ERR_State().ERR_Mode = ERR_ModeLogOnly;
  std::string proc = "DC_WatchHelpers";
  ErrorHandler(caught.number, nullptr, proc, caught.text);
}

void QueueNextPass(double due_in_secs) {
  MT_Queue(DOAC_WaitUntilText(due_in_secs, std::to_string(kMtAcWatchdog)), DOAC_Flags(true, false, false));
}

}  // namespace

DCSupState& DC_Sup() { return runtime::ModuleState<DCSupState>(); }

void DC_InitHelpers(const std::string& disk_folder, bool skip_watchdog) {
  DCSupState& s = DC_Sup();
  // 1. The queue paths, and the reader of the localiser's results.
  DC_InitRsltQueue(PAFN_DataPath("", "param", kTrue));
  s.locl2velto = QueuePath("DC_locl2velto.ini");
  s.get2locl = QueuePath("DC_get2locl.ini");
  Q_LoadReader(s.locl_reader, s.locl2velto);
  // 2. Both background programs are started unless they run.
  DC_StartFetcher(1);
  DC_StartLocaliser(1);
  // 3. The watchdog's intervals.
  s.ping_interval = Setting("PingAfter", kDefaultPingAfterSecs);
  s.answer_wait = Setting("KillNRestartIfNoRespAfter", kDefaultAnswerWaitSecs);
  // 4. The first watchdog pass, unless skipped.
  if (skip_watchdog) return;
  s.disk_folder = disk_folder;
  DC_WatchHelpers();
}

void DC_SetCacheDirForDiskChk(const std::string& folder) { DC_Sup().disk_folder = folder; }

void DC_StartFetcher(std::int32_t factor) {
  StartProgram("fetchpage", kFetcherCaption, factor, kErrFetcherNoStart, "page fetcher");
}

void DC_StartLocaliser(std::int32_t factor) {
  StartProgram("localise", kLocaliserCaption, factor, kErrLocaliserNoStart, "background localiser");
}

void DC_PingFetcher(bool exit_flag) {
  DCSupState& s = DC_Sup();
  const bool sent = Q_SendPing(kQLetterFetcher, kQSideFileSize, DC_State().req_queue, kQSideFileSize,
                               RsltQueue(), exit_flag, s.awaited_key);
  s.unwritten_ping = sent ? std::string() : std::string(kQLetterFetcher);
}

void DC_PingLocaliser(bool exit_flag) {
  DCSupState& s = DC_Sup();
  const bool sent = Q_SendPing(kQLetterLocaliser, kQSideFileSize, DC_State().req_queue, kQSideFileSize,
                               RsltQueue(), exit_flag, s.awaited_key, kQSideFileSize, s.get2locl);
  s.unwritten_ping = sent ? std::string() : std::string(kQLetterLocaliser);
}

void DC_PumpPingReplies() {
  DCSupState& s = DC_Sup();
  if (s.answered) return;
  if (!s.reply_reader_loaded) {
    Q_LoadReader(s.reply_reader, RsltQueue());
    s.reply_reader_loaded = true;
  }
  QueueReadOptions options;
  options.chan_filter = "1";
  bool any_hole = false;
  for (;;) {
    const QueueEntry e = Q_ReadNext(RsltQueue(), s.reply_reader.NextToRead, kQSideFileSize, options);
    any_hole = any_hole || e.hole;
    if (!e.found) break;
    Q_MarkTaken(s.reply_reader, e.ch, e.n);
    Q_PutNextNo(s.reply_reader, e.ch, e.n, RsltQueue());
  }
  if (any_hole) Q_SaveNextNos(s.reply_reader, RsltQueue());
  auto& replies = Q_State().replies;
  auto it = std::find(replies.begin(), replies.end(), s.awaited_key);
  if (!s.awaited_key.empty() && it != replies.end()) {
    replies.erase(it);
    s.answered = true;
    ++s.answers;
  } else {
    s.answered = false;
  }
}

bool DC_QuitHelperAndWait(std::string_view caption) {
  DCSupState& s = DC_Sup();
  const bool fetcher = caption == kFetcherCaption;
  if (!fetcher && caption != kLocaliserCaption) runtime::Raise(kErrUnknownHelper);
  // 1. A program that does not run has gone already.
  if (!WindowThere(caption)) return true;
  // 2. The quit request.
  s.answered = false;
  if (fetcher) {
    DC_PingFetcher(true);
  } else {
    DC_PingLocaliser(true);
  }
  const std::string key = s.awaited_key;
  // 3. Its answer is awaited for a bounded time, with the loop running.
  TO_Rec whole, first_look;
  TO_Start(kQuitAnswerSecs, whole);
  TO_Start(kQuitFirstLookSecs, first_look);
  bool up = false;
  while (!TO_IsUp(whole, up)) {
    bool dummy = false;
    if (TO_IsUp(first_look, dummy)) {
      DC_PumpPingReplies();
      if (s.answered) break;
    }
    PumpFor(0.02f);
  }
  if (s.answered) {
    // The program answered and is ending: its window goes once it has
    // finished its shutdown. Starting a new one before would find the old
    // window and start nothing.
    TO_Rec gone;
    TO_Start(kQuitGoneSecs, gone);
    while (WindowThere(caption)) {
      if (TO_IsUp(gone, up)) return false;
      PumpFor(0.02f);
    }
    return true;
  }
  // 4. No answer: the request must not make a merely busy program quit later,
  // nor the program started in place of a hung one. A localiser's quit may
  // already have passed the page fetcher: the forwarded copy waiting in the
  // localiser's input queue is taken back too.
  IgnoreErrors([&] { EraseOwnRequest(key); });
  if (!fetcher) IgnoreErrors([&] { EraseOwnRequest(key, s.get2locl); });
  return !WindowThere(caption);
}

namespace {

bool Restart(std::string_view caption, void (*start)(std::int32_t)) {
  if (!DC_QuitHelperAndWait(caption)) {
    // Neither answered nor gone: a hung or stopped program is ended by force,
    // or it would hold its window and its requests for ever.
    ACT_CloseByCaption(std::string(caption), 4);
    if (WindowThere(caption)) return false;
  }
  start(5);
  return true;
}

}  // namespace

bool DC_RestartFetcher() { return Restart(kFetcherCaption, DC_StartFetcher); }

bool DC_RestartLocaliser() { return Restart(kLocaliserCaption, DC_StartLocaliser); }

void DC_WatchHelpers() {
  DCSupState& s = DC_Sup();
  // 1. The user stopped the checks.
  if (s.stopped) return;
  // 2. A program whose window has gone (it ended or was killed) is started
  // again at once: no ping can reach it, and waiting for one would leave it
  // down for a whole round.
  const bool fetcher_gone = !WindowThere(kFetcherCaption);
  if (fetcher_gone) {
    DC_DeadHelperMsg(kErrFetcherDead, "page fetcher [net connection]");
    RestartLogged(DC_RestartFetcher);
  }
  const bool localiser_gone = !WindowThere(kLocaliserCaption);
  if (localiser_gone) {
    DC_DeadHelperMsg(kErrLocaliserDead, "background localise");
    RestartLogged(DC_RestartLocaliser);
  }
  double due_in = s.answer_wait;
  if (!s.phase) {
    // 3. A new round: ping the page fetcher.
    s.answered = false;
    DC_PingFetcher(false);
    s.phase = true;
  } else if (!s.unwritten_ping.empty()) {
    // 3a. The last ping could not be written (a full disk): no program was
    // asked, so none is judged by its silence; the same ping is sent again.
    s.answered = false;
    if (s.unwritten_ping == kQLetterLocaliser) {
      DC_PingLocaliser(false);
    } else {
      DC_PingFetcher(false);
    }
  } else if (CHUNK_Get(1, s.awaited_key) != kQLetterLocaliser) {
    // 4. The fetcher's answer is checked (unless it was just started again,
    // taking the ping with it); then the localiser is pinged through it.
    DC_PumpPingReplies();
    if (!s.answered && !fetcher_gone) {
      DC_DeadHelperMsg(kErrFetcherDead, "page fetcher [net connection]");
      RestartLogged(DC_RestartFetcher);
    }
    s.answered = false;
    DC_PingLocaliser(false);
  } else if (fetcher_gone || localiser_gone) {
    // 5. The localiser's ping went through a program that has just been
    // started again, so its silence proves nothing about the localiser: it
    // is pinged anew.
    s.answered = false;
    DC_PingLocaliser(false);
  } else {
    // 6. The localiser's answer is checked. Its ping still unread in the
    // request queue never got past the page fetcher: the fetcher is the
    // silent one, and the localiser is pinged again once it runs anew.
    // Otherwise the next round waits the ping interval.
    DC_PumpPingReplies();
    std::int32_t unread = 0;
    if (!s.answered) IgnoreErrors([&] { unread = UnreadOwnRequest(s.awaited_key); });
    if (s.answered) {
      due_in = s.ping_interval;
      s.phase = false;
    } else if (unread > 0) {
      IgnoreErrors([&] { Q_EraseEntry(DC_State().req_queue, unread, 1, kQSideFileSize); });
      DC_DeadHelperMsg(kErrFetcherDead, "page fetcher [net connection]");
      RestartLogged(DC_RestartFetcher);
      s.answered = false;
      DC_PingLocaliser(false);
    } else {
      DC_DeadHelperMsg(kErrLocaliserDead, "background localise");
      RestartLogged(DC_RestartLocaliser);
      due_in = s.ping_interval;
      s.phase = false;
    }
  }
  // 7. The next pass is queued on the scheduler window.
  QueueNextPass(due_in);
}

void DC_DeadHelperMsg(std::int32_t log_no, const std::string& description) {
  DCSupState& s = DC_Sup();
  const std::string product(kProductName);
  // 1. The likely cause: the cache drive is full.
  std::string drive = s.disk_folder.empty() ? std::string("C") : s.disk_folder.substr(0, 1);
  for (char& c : drive) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string cause = "Likely cause:" + gCR() + "Disk Space is low on drive " + drive + ":\\ which is used for " +
                      product + " cache." + gCRCR();
  // 2. At or below the free-space limit the user is told and asked to make
  // room; the counted-message dialog lets the user change the limit.
  double free_bytes = -1;
  IgnoreErrors([&] { free_bytes = runtime::DiskFreeBytes(s.disk_folder.empty() ? "C:\\" : s.disk_folder); });
  std::int32_t shown = -1;
  if (free_bytes >= 0) {
    IgnoreErrors([&] {
      MbMsgCountArgs counted;
      counted.things = "bytes";
      counted.section = "Main";
      counted.key = "WWWGetBytes4RESTARTMsg";
      counted.ini_file = RsltQueue();
      counted.mode = true;
      shown = MB_MsgCount(free_bytes,
                          "Page fetcher [net connection] or background-localise process for " + product +
                              " is dead." + gCR() + cause + "Free some space and press OK to try again.",
                          runtime::Variant(std::int32_t{0}), runtime::Variant(""), platform::AppTitle(), counted);
    });
  }
  if (shown == -1) cause.clear();
  // 3. The restart is logged, never shown.
  ERR_State().ERR_Mode = ERR_ModeLogOnly;
  std::string proc = "DC_WatchHelpers";
  std::string extra = "INFO about normal auto-problem resolution." + gCRCR() + cause + "Restarting " +
                      description + " process. No response after " + TXT_FmtNum(s.answer_wait, "0.##") + " secs.";
  ErrorHandler(log_no, nullptr, proc, extra);
  // 4. The restart is counted. The warning about too many restarts follows
  // at once: it is the only place that shows it until the set window's
  // problem report exists.
  s.restart_count += 1;
  DC_RestartCountMsg();
}

void DC_RestartCountMsg() {
  DCSupState& s = DC_Sup();
  if (s.stopped) return;
  const std::string product(kProductName);
  MbMsgCountArgs counted;
  counted.things = "Restarts";
  counted.section = "Main";
  counted.key = "WWWGetRESTARTCnt4Msg ";
  counted.ini_file = RsltQueue();
  const std::int32_t answer = MB_MsgCount(
      s.restart_count,
      product +
          " page fetcher [net connection] and background-localise processes have already been restarted more "
          "times than allowed without showing this error-warning." +
          gCRCR() + "If you see this error repeatedly, try a restart of " + product +
          " and/or Windows to fix the problem." + gCRCR() +
          "Do you want to continue checking whether the processes are running and restarting them?",
      runtime::Variant("&Yes - Continue Checking|N&o - Stop Checking"), runtime::Variant(MBO_Esc(2)),
      platform::AppTitle(), counted);
  if (answer == 1) s.restart_count = 0;
  if (answer == 2) s.stopped = true;
}

}  // namespace velto
