// The page fetcher's hidden start form: its caption "Velto.wwwget" makes
// the running fetcher findable and is the single-instance test; its timer
// drives the poll through the deferred-action scheduler. Slots do not wait
// for a timer: a slot that finishes, a poll that finds work and a change of
// the request queue start free slots at the end of the same loop pass.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/ui/doac.h"
#include "fetcher/queue_watch.h"
#include "platform/controls/timer.h"
#include "platform/forms/control_array.h"
#include "platform/forms/form.h"

namespace velto {

// Action codes: the poll and the unload.
inline constexpr std::int32_t kWwwAcPoll = 1;
inline constexpr std::int32_t kWwwAcUnload = -2;
inline constexpr std::int32_t kWwwMinIntervalMs = 10;
// Longest poll interval at which finished results wait for the poll to be
// posted together.
inline constexpr std::int32_t kWwwFlushAtPollMaxMs = 50;
// An idle fetcher (nothing unread, no slot busy, no result to post) whose
// request queue is watched polls at this interval after kWwwIdlePolls idle
// polls in a row; a change of the queue brings the usual interval back and
// starts the free slots at once.
inline constexpr std::int32_t kWwwIdleIntervalMs = 1000;
inline constexpr std::int32_t kWwwIdlePolls = 10;

class WwwGetfrm : public platform::Form, public DoAcHost {
 public:
  WwwGetfrm();

  // The action timer (element 0): the poll and the unload.
  platform::ControlArray<platform::Timer>& DoAcTimers() override { return timers_; }
  std::int32_t& dDoAcTmr_MaxInx() override { return dDoAcTmr_MaxInx_; }
  std::int32_t& dDoAcTmr_MaxInxFixed() override { return dDoAcTmr_MaxInxFixed_; }
  void pGetDoAcParms(std::int32_t& Ac_IN) override;
  void pDoAcFromTmr(std::int32_t& Ac_IN, std::string& Parm_IN) override;

  void Form_Load() override;
  void Form_QueryUnload(std::int16_t& cancel, std::int16_t unload_mode) override;
  void Form_Unload(std::int16_t& cancel) override;
  void fDoActmr_Timer(std::int16_t index);

  // Grace period of the tick error rule (seconds); nothing sets it.
  double gShowGenlErrAfter = 0;
  // The poll interval (ms), from ChkIntervalmsecs.
  std::int32_t IntervalMs() const { return interval_ms_; }

 private:
  void Startup();
  void Poll();
  // Starts every free slot at the end of this pass when the request queue
  // holds something unread (one stat of the queue while it is unchanged).
  void StartFreeSlots();
  // The request queue file changed: new requests are taken now.
  void QueueChanged();
  void ReadSettings(const std::string& req_queue);
  // Slows the poll after a run of idle polls, speeds it up again otherwise.
  void PacePoll(bool idle);
  // The request queue changed: the usual poll interval again.
  void WakePoll();

  platform::ControlArray<platform::Timer>& timers_ = AddArray<platform::Timer>("fDoActmr");
  std::int32_t dDoAcTmr_MaxInx_ = 0;
  std::int32_t dDoAcTmr_MaxInxFixed_ = 0;
  double err_deadline_ = 0;
  bool poll_ran_ = false;
  std::int32_t interval_ms_ = kWwwMinIntervalMs;
  QueueWatch queue_watch_;
  std::int32_t idle_polls_ = 0;
  bool slow_poll_ = false;
};

// The text a failed start-up reports (to the error log and stderr).
std::string WwwStartupFailureText();

}  // namespace velto
