#include "fetcher/wwwget.h"

#include <cmath>
#include <functional>
#include <limits>

#include "channel/dcreq.h"
#include "channel/lcl_state.h"
#include "channel/queue.h"
#include "common/core/program_info.h"
#include "common/ui/err_handler.h"
#include "common/core/host_hooks.h"
#include "common/ini/ini.h"
#include "common/files/pafn.h"
#include "common/text/txt.h"
#include "common/ui/frm.h"
#include "fetcher/dcslots.h"
#include "fetcher/http_client.h"
#include "fetcher/w_inetgetsub.h"
#include "fetcher/wwwgetsub.h"
#include "platform/loop.h"
#include "platform/window.h"
#include "runtime/clock.h"
#include "runtime/convert.h"
#include "runtime/paths.h"
#include "runtime/vb_error.h"
#include "runtime/vbfile.h"
#include "runtime/dev_log.h"

namespace velto {

namespace {

// Logged when a setting is unusable and its default applies: "Invalid
// procedure call or argument".
constexpr std::int32_t kErrBadSetting = runtime::kErrInvalidCall;

void LogOnly() { ERR_State().ERR_Mode = ERR_ModeLogOnly; }

void Log(std::int32_t err, std::string proc, std::string extra = {}) {
  LogOnly();
  ErrorHandler(err, nullptr, proc, extra);
}

}  // namespace

std::string WwwStartupFailureText() {
  const std::string product(kProductName);
  return "Page fetcher [net connection process] for " + product + " failed." + "\r" +
         "It will be restarted automatically." + "\r\r" +
         "If this problem occurs repeatedly after restarting Windows, please reinstall " + product;
}

WwwGetfrm::WwwGetfrm() : Form("WwwGetfrm") {
  DoAcTimers()(0).SetEnabled(false);
  DoAcTimers()(0).SetInterval(kWwwMinIntervalMs);
  DoAcTimers()(0).TimerEvent = [this](std::int16_t index) { fDoActmr_Timer(index); };
  DefineMember("gShowGenlErrAfter", [this] { return platform::Value(gShowGenlErrAfter); },
               [this](const platform::Value& v) { gShowGenlErrAfter = runtime::VarCDbl(v); });
  DefineMember("dHvFreeSlots", [] { return platform::Value(WGS_State().hv_free_slots); },
               [](const platform::Value& v) { WGS_State().hv_free_slots = runtime::VarCBool(v); });
}

namespace {

// A start-up that cannot go on: one line on standard error (the fetcher has
// no display), then the end with a non-zero code.
// `cleanup` runs after the code is fixed, so an unload that ends the
// program on its own cannot turn the failure into a success.
[[noreturn]] void StartupFails(const std::string& reason, const std::function<void()>& cleanup = {}) {
  std::string line = reason;
  for (char& c : line) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  runtime::DEV_Log(runtime::DevLevel::kError, line);
  try {
    platform::EndProgram(1);
  } catch (const platform::ProgramEnded&) {
    // The code is set; the unwinding follows below.
  }
  if (cleanup) cleanup();
  platform::EndProgram(1);
}


}  // namespace

void WwwGetfrm::Form_Load() {
  // 1. Errors are logged, never shown: the fetcher has no visible window.
  LogOnly();
  // 2. Taking the caption is the single-instance test, and it comes first:
  // of two fetchers started together exactly one gets it, and the other ends
  // without touching any file. A caption that cannot be taken although no
  // other copy shows it means the run folder is unusable.
  if (!platform::ClaimUniqueCaption(hWnd(), kFetcherCaption)) {
    if (platform::FindWindow("", kFetcherCaption) != 0) {
      runtime::DEV_Log(runtime::DevLevel::kInfo, "another copy is already running; this one ends");
      platform::EndProgram(0);
    }
    StartupFails(PI_RunFolderProblem());
  }
  // 3. Without its data folder the fetcher can do nothing.
  if (const std::string problem = PAFN_DataDirProblem(); !problem.empty()) StartupFails(problem);
  ErrCaught caught;
  if (!ERR_RunStep([&] { Startup(); }, caught)) {
    std::string proc = "Form_Load";
    std::string extra = caught.text;
    LogOnly();
    ErrorHandler(caught.number, nullptr, proc, extra);
    StartupFails("error " + std::to_string(caught.number) + " during start-up" +
                     (caught.text.empty() ? std::string() : ": " + caught.text) + " (" +
                     WwwStartupFailureText().substr(0, WwwStartupFailureText().find('\r')) + ")",
                 [&] { IgnoreErrors([&] { Unload(platform::vbFormCode); }); });
  }
}

void WwwGetfrm::Startup() {
  // 2. The text constants.
  TXT_InitConsts();
  // 4. The caption (taken in step 3) and the queue identity.
  SetCaption(kFetcherCaption);
  Q_State().own_letter = std::string(kQLetterFetcher);
  Q_State().main_window = weak_from_this();
  // 5. The data folder and its param folder.
  PAFN_LoadDataDir();
  const std::string param = PAFN_DataPath("", "param", kTrue);
  // 5a. The pages folder: with a request's own cache folder, the only place
  // its download may be written (WGS_OutputInsideCache).
  INI_SetMainIniPath();
  const std::string pages = INI_GetV("Main", "DirPages", PAFN_State().gPAFN_MainIni, INI_MissingMode::kEmpty);
  LCL_State().gPAFN_DirPages = pages.empty() ? std::string() : PAFN_DataPath(pages, "", kTrue);
  // 6. The request queue, its reader and the media-type rules.
  DCS_Init(param);
  // 7. The error log named in the request queue.
  ERR_LoadLogPath(DC_State().req_queue);
  // 8. The result queue.
  DC_InitRsltQueue(param);
  // 9., 10. The settings, and the timers' interval from them.
  ReadSettings(DC_State().req_queue);
  DoAcTimers()(0).SetInterval(interval_ms_);
  // With a long poll interval results are posted at the end of each loop
  // pass rather than held until the next poll.
  DCS_State().flush_each_pass = interval_ms_ > kWwwFlushAtPollMaxMs;
  // 11. The socket layer.
  std::string description;
  WIG_Startup(description);
  // 12. The slot routines and the hooks the slots call back through.
  WGS_InstallRoutines();
  WGS_State().hv_free_slots = true;
  WGS_State().end_program = [this] { IgnoreErrors([&] { Unload(platform::vbFormCode); }); };
  // 13. The first poll.
  std::int32_t used = 0;
  DOAC_Queue(*this, std::to_string(kWwwAcPoll), DOAC_Flags(true, false, true), used, -1);
  // Changes of the request queue start free slots and wake an idle poll;
  // without the watch new requests wait for the poll, which keeps its
  // interval.
  try {
    queue_watch_.Start(runtime::ToNative(DC_State().req_queue), [this] { QueueChanged(); });
  } catch (const runtime::VbError&) {
    // No native path: polled at the usual interval.
  }
}

void WwwGetfrm::PacePoll(bool idle) {
  if (!queue_watch_.active()) return;
  if (!idle) {
    WakePoll();
    return;
  }
  if (slow_poll_ || ++idle_polls_ < kWwwIdlePolls) return;
  slow_poll_ = true;
  DoAcTimers()(0).SetInterval(kWwwIdleIntervalMs);
}

void WwwGetfrm::WakePoll() {
  idle_polls_ = 0;
  if (!slow_poll_) return;
  slow_poll_ = false;
  // Counted from now: the next poll comes one usual interval later.
  DoAcTimers()(0).SetInterval(interval_ms_);
}

void WwwGetfrm::ReadSettings(const std::string& req_queue) {
  WGSSettings& s = WGS_State().settings;
  const std::string timeout = INI_GetV("Main", "TimeOutSecs", req_queue, INI_MissingMode::kEmpty);
  s.TimeOutSecs = TXT_Val(timeout);
  if (!(s.TimeOutSecs > 0)) {
    // Without a usable limit every fetch would be cancelled at the first poll.
    Log(kErrBadSetting, "Form_Load",
        "[Main] TimeOutSecs of " + req_queue + " is missing or not positive (\"" + timeout +
            "\"); using " + std::to_string(static_cast<int>(kWGSDefaultTimeOutSecs)) + " seconds.");
    s.TimeOutSecs = kWGSDefaultTimeOutSecs;
  }
  // A whole fetch is bounded too, so that no server holds a slot without end
  // by trickling its data.
  s.MaxFetchSecs = TXT_Val(INI_GetV("Main", "MaxFetchSecs", req_queue, INI_MissingMode::kEmpty));
  if (!(s.MaxFetchSecs > 0)) s.MaxFetchSecs = kWGSDefaultMaxFetchFactor * s.TimeOutSecs;
  s.UserAgent = INI_GetV("Main", "UserAgent", req_queue, INI_MissingMode::kEmpty);
  WIG_UserAgentLine() = s.UserAgent;
  s.ProxyAddress = INI_GetV("Main", "ProxyAddress", req_queue, INI_MissingMode::kEmpty);
  s.ProxyPort = runtime::ToLong(TXT_Val(INI_GetV("Main", "ProxyPort", req_queue, INI_MissingMode::kEmpty)));
  const double interval = TXT_Val(INI_GetV("Main", "ChkIntervalmsecs", req_queue, INI_MissingMode::kEmpty));
  interval_ms_ = std::max(kWwwMinIntervalMs, std::min<std::int32_t>(runtime::ToLong(interval), 65535));
}

void WwwGetfrm::pGetDoAcParms(std::int32_t& /*Ac_IN*/) {
  DoAcParms& p = DOAC_State().parms;
  p.TmrInx = 0;
  p.RunInDoEvents = kTrue;
  p.Reserved = kTrue;
}

void WwwGetfrm::pDoAcFromTmr(std::int32_t& Ac_IN, std::string& /*Parm_IN*/) {
  LogOnly();
  ErrCaught caught;
  const bool ok = ERR_RunStep(
      [&] {
        if (Ac_IN == kWwwAcPoll) {
          Poll();
        } else if (Ac_IN == kWwwAcUnload) {
          Unload(platform::vbFormCode);
        }
      },
      caught);
  if (!ok) Log(caught.number, "pDoAcFromTmr", caught.text);
}

void WwwGetfrm::Poll() {
  // 1. The next poll is queued first, so an error below cannot stop polling.
  std::int32_t used = 0;
  DOAC_Queue(*this, std::to_string(kWwwAcPoll), DOAC_Flags(true, false, true), used, -1);
  // 2. Results finished since the last poll are posted together.
  DCS_FlushResults();
  // 3. Free slots start at the end of this pass when the request queue
  // holds something unread: an idle poll reads the queue once (one stat
  // while it is unchanged).
  WGSState& st = WGS_State();
  const bool waiting = DCS_WorkWaiting();
  if (waiting) StartFreeSlots();
  // 4. The poll ran: the error deadline of the timers is cleared.
  poll_ran_ = true;
  // 5. Fetches past their time limit end.
  WGS_CheckTimeOuts();
  // 6. Control messages waiting on channel 1.
  if (waiting) DCS_PollQueue();
  // 7. An idle fetcher polls rarely while its queue is watched.
  bool busy = !DCS_State().finished.empty();
  for (const auto& slot : st.slots) busy = busy || slot.Req.Busy;
  PacePoll(!waiting && !busy);
}

void WwwGetfrm::StartFreeSlots() {
  WGSState& st = WGS_State();
  if (!st.hv_free_slots) return;
  st.hv_free_slots = false;
  for (std::int32_t s = 0; s < kWGSSlots; ++s) {
    if (st.slots[static_cast<std::size_t>(s)].Req.Busy) continue;
    st.hv_free_slots = true;
    WGS_StartSoon(s);
  }
}

void WwwGetfrm::QueueChanged() {
  WakePoll();
  // Only a free slot has a use for the news; reading the queue for it is
  // one stat and a read of what was appended.
  if (!WGS_State().hv_free_slots) return;
  ErrCaught caught;
  if (!ERR_RunStep([&] { if (DCS_WorkWaiting()) StartFreeSlots(); }, caught)) {
    Log(caught.number, "QueueChanged", caught.text);
  }
}

void WwwGetfrm::fDoActmr_Timer(std::int16_t index) {
  // 1. Errors are logged, never shown.
  LogOnly();
  ErrCaught caught;
  const bool ok = ERR_RunStep(
      [&] {
        // 2. The element's queued action runs.
        if (!DoAcTimers()(index).Tag().empty()) {
          std::int32_t code = 0;
          DOAC_OnTimer(*this, index, code);
        }
        // 3. A tick without error after a poll clears the error deadline.
        if (poll_ran_) err_deadline_ = 0;
      },
      caught);
  if (ok) return;
  // 4. A failed tick starts the grace period; one still failing after it
  // ends the program (it is restarted from outside).
  const double now = runtime::Timer();
  if (err_deadline_ == 0) {
    err_deadline_ = now + gShowGenlErrAfter;
    poll_ran_ = false;
    return;
  }
  if (static_cast<float>(err_deadline_) < now) {
    Log(caught.number, "fDoActmr_Timer", caught.text);
    IgnoreErrors([&] { Unload(platform::vbFormCode); });
    platform::EndProgram(1);
  }
}

void WwwGetfrm::Form_QueryUnload(std::int16_t& cancel, std::int16_t unload_mode) {
  if (unload_mode == platform::vbFormCode) return;
  // A close request from outside becomes the program's own unload a moment
  // later, so the whole shutdown still runs.
  cancel = 1;
  IgnoreErrors([&] { DOAC_QueueSoon(*this, std::to_string(kWwwAcUnload), false); });
}

void WwwGetfrm::Form_Unload(std::int16_t& /*cancel*/) {
  // 1. No further ticks, wake-ups or slot starts.
  queue_watch_.Stop();
  WGS_StopStarts();
  IgnoreErrors([&] { DoAcTimers()(0).SetEnabled(false); });
  // 2. The socket layer ends.
  IgnoreErrors([] { WIG_Cleanup(); });
  // 3. Every open file is closed.
  IgnoreErrors([] { runtime::CloseAll(); });
  // 4. The slot windows go, their clients with them.
  for (std::int32_t s = 0; s < kWGSSlots; ++s) {
    IgnoreErrors([&] {
      auto& w = WGS_State().windows[static_cast<std::size_t>(s)];
      if (!w) return;
      w->fInetGet_Slot.SetListener(nullptr);
      platform::DoEvents();
      w.reset();
      platform::DoEvents();
    });
  }
  // 5. Messages still queued are let through.
  for (int i = 0; i < 50; ++i) IgnoreErrors([] { platform::DoEvents(); });
  // 6. Results still kept are posted before the end.
  IgnoreErrors([] { DCS_FlushResults(); });
  // 7. The program ends (exit code 0).
  platform::EndProgram(0);
}

}  // namespace velto
