// The deferred-action scheduler. Nothing in the programs runs on a thread of
// its own: work that must not run inside the handler that asked for it is
// queued as text (a DoAcText) in the Tag of an element of a host form's timer
// array and run on a later tick of that element, one item per tick.
//
// DoAcText forms:
//   "3", "6|65|x"                      code, optionally "|" and a parameter
//   "<<<WAIT<<<10"                     held at the head while a modal dialog is open
//   "<<<WtUntilTmrIs<<<|T|ms|True|5"   inner code 5 due from clock value T
// Items of one element are joined by ">>!~!>>", the head first.
//
// Queue flags (DoAcQFlags) are a "|" list of three booleans: SkipIfQueued,
// RemoveFirst, Append. Removing "the same" item compares action codes for
// items without a parameter, and the whole item for items that carry one, so
// two queued closes of two different sets both survive.
//
// Timed wrappers and continuous actions keep their due times on the
// monotonic clock: a clock value T (seconds since midnight) is turned into a
// delay of at most half a day when the wrapper is queued (or first seen), so
// a wrapper due just before midnight runs just after it instead of a day
// later, and wall-clock steps never stall a continuous action.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "common/core/vbtypes.h"
#include "platform/controls/timer.h"
#include "platform/forms/control_array.h"

namespace velto {

inline constexpr std::string_view DOAC_Sep = ">>!~!>>";
inline constexpr std::string_view DOAC_WaitPrefix = "<<<WAIT<<<";
inline constexpr std::string_view DOAC_WtUntil = "<<<WtUntilTmrIs<<<";
// Raised by hosts for an action code they have no handler for.
inline constexpr std::int32_t kErrDoAcNoHandler = 8655;
// Interval of a continuous action that the interval list does not name.
inline constexpr double kDoAcDefaultContiSecs = 0.3;
// Interval set by DOAC_QueueSoon.
inline constexpr std::int32_t kDoAcSoonMs = 10;

// The host's scheduling answer for one action code.
struct DoAcParms {
  std::int32_t TmrInx = 0;        // 0 base element, -1 a new element, n element n
  VbBool RunInDoEvents = kFalse;  // may run inside guarded event processing
  VbBool Reserved = kTrue;        // set by hosts, never read
  VbBool NotDue = kFalse;         // postpone
};

// One continuous action of a host.
struct ContiAc {
  std::int32_t TmrInx = -1;
  double NextDue = 0;        // clock value (seconds since midnight), for display
  std::int32_t DayNo = 0;    // day of the last reset
  double IntervalSecs = kDoAcDefaultContiSecs;
  // Next due time on the monotonic clock (microseconds); the due test uses it.
  std::int64_t NextDueMono = 0;
};

// The members every host form provides. A host is usually a platform::Form
// that also derives from this interface; its timer event calls
// DOAC_OnTimer for the ticking element when that element's Tag is not empty.
class DoAcHost {
 public:
  virtual ~DoAcHost() = default;
  // The host's timer array of deferred actions (the form's own control:
  // fDoActmr in most hosts, fDoAcTmr in the scheduler window).
  virtual platform::ControlArray<platform::Timer>& DoAcTimers() = 0;
  virtual std::int32_t& dDoAcTmr_MaxInx() = 0;
  virtual std::int32_t& dDoAcTmr_MaxInxFixed() = 0;
  // Fills DOAC_State().parms for the code (the scheduler sets the defaults
  // first: base element, not inside event processing, due).
  virtual void pGetDoAcParms(std::int32_t& Ac_IN) = 0;
  virtual void pDoAcFromTmr(std::int32_t& Ac_IN, std::string& Parm_IN) = 0;
};

struct DoAcState {
  // The one shared record that pGetDoAcParms fills.
  DoAcParms parms;
  // The continuous-action interval list, read once per run.
  bool intervals_loaded = false;
  VbArray<std::string> intervals;
  // Monotonic due times of queued timed wrappers, by their text.
  std::map<std::string, std::int64_t> wrapper_due;
  // When the last DOAC_ContiDue that answered "not due" will answer "due"
  // (monotonic microseconds); 0 when the last answer gave no such time.
  std::int64_t not_due_until = 0;
  // Elements resting until their lone item is due: instead of ticking at
  // their usual Interval only to put the item back, they tick once, when it
  // is due. Queueing anything onto a resting element wakes it.
  struct Resting {
    std::int32_t usual_ms = 0;   // the Interval it had
    std::int32_t rest_ms = 0;    // the Interval it rests with
    std::string tag;             // its queue when it went to rest
  };
  std::map<const platform::Timer*, Resting> resting;
  void reset() { *this = DoAcState(); }
};
DoAcState& DOAC_State();

// The queueing flags text of the given booleans ("" when none is set).
std::string DOAC_Flags(bool skip_if_queued, bool remove_first, bool append);

void DOAC_Queue(DoAcHost& host, const std::string& text, const std::string& flags,
                std::int32_t& TmrInx_OUT, std::int32_t requested);
void DOAC_QueueSoon(DoAcHost& host, const std::string& text, bool wait);
void DOAC_OnTimer(DoAcHost& host, std::int32_t index, std::int32_t& code_OUT);
void DOAC_GetParms(DoAcHost& host, const std::string& code, DoAcParms& parms_OUT);
std::string DOAC_AcCode(std::string_view text);
bool DOAC_IsQueued(DoAcHost& host, const std::string& code, std::int32_t& TmrInx_OUT);
bool DOAC_IsQueued(DoAcHost& host, const std::string& code);
void DOAC_Cancel(DoAcHost& host, const std::string& code);
void DOAC_RemoveFromTmr(DoAcHost& host, std::int32_t TmrInx, const std::string& code);
void DOAC_InitContiAc(DoAcHost& host, std::int32_t code, ContiAc& rec, const std::string& file,
                      const std::string& key);
void DOAC_ContiDue(ContiAc& rec, DoAcParms& parms);

// A timed wrapper around `inner_code` due `delay_secs` from now (the clock
// value T is the plain sum, so it may pass 86400).
std::string DOAC_WaitUntilText(double delay_secs, std::string_view inner_code);

}  // namespace velto
