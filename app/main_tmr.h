// MainTmrfrm: Velto's hidden scheduler window. It hosts every program-wide
// deferred action and the two continuous actions that keep Velto alive
// between user commands (-31 commands and keys, -41 results of the background
// programs, both every 0.3 s by default). It lives off-screen with zero
// height.
//
// Action codes (MainTmrAcCodes):
//    1 set-management actions      new element
//    2 close a set                 base
//    3 queued grab and save        new element
//    4 pending browser status text base
//    5 cache clean-up, re-queued   new element
//    6 page or list key action     base
//    8 drag the set window         base, runs inside nested loops
//    9 close the status window     base
//   10 error indicator             base
//  -42 watchdog pass               new element
//  -41 results (continuous)        element of continuous action 1
//  -31 commands, keys (continuous) element of continuous action 0, runs inside nested loops
//  -30 key-request channel         base, runs inside nested loops
//   -2 end the program             base (Velto's one way to end)
// Any other code raises 8655 from pGetDoAcParms.
//
// Ending. Every request to close this form (a close box, SIGTERM, a close
// message from another program, an unload from code) is turned into action
// -2, which never runs inside a nested event loop: a request made while a
// nested loop runs waits until it has returned, so the form is never
// destroyed under a running handler and the program never goes on without
// its timers. Action -2 asks the localiser, then the page fetcher to quit and
// ends the program (MT_EndVelto).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/ui/doac.h"
#include "platform/controls/image.h"
#include "platform/controls/timer.h"
#include "platform/forms/control_array.h"
#include "platform/forms/form.h"

namespace velto {

inline constexpr std::string_view kMainTmrCaption = "Velto.MainTmrfrm";
inline constexpr std::int32_t kMainTmrMinIntervalMs = 10;

inline constexpr std::int32_t kMtAcSets = 1;
inline constexpr std::int32_t kMtAcCloseSet = 2;
inline constexpr std::int32_t kMtAcGrabs = 3;
inline constexpr std::int32_t kMtAcStatusText = 4;
inline constexpr std::int32_t kMtAcCleanup = 5;
inline constexpr std::int32_t kMtAcPageKey = 6;
inline constexpr std::int32_t kMtAcDrag = 8;
inline constexpr std::int32_t kMtAcCloseStatus = 9;
inline constexpr std::int32_t kMtAcErrIndicator = 10;
inline constexpr std::int32_t kMtAcWatchdog = -42;
inline constexpr std::int32_t kMtAcResults = -41;
inline constexpr std::int32_t kMtAcCommands = -31;
inline constexpr std::int32_t kMtAcKeyRequests = -30;
inline constexpr std::int32_t kMtAcEnd = -2;

class MainTmrfrm : public platform::Form, public DoAcHost {
 public:
  MainTmrfrm();

  platform::ControlArray<platform::Timer>& DoAcTimers() override { return fDoAcTmr; }
  std::int32_t& dDoAcTmr_MaxInx() override { return dDoAcTmr_MaxInx_; }
  std::int32_t& dDoAcTmr_MaxInxFixed() override { return dDoAcTmr_MaxInxFixed_; }
  void pGetDoAcParms(std::int32_t& Ac_IN) override;
  void pDoAcFromTmr(std::int32_t& Ac_IN, std::string& Parm_IN) override;
  void pInitContiAcs();
  void DoAcFromTmr_MoveMainTmrFrmOffVisibleScreen();

  void Form_Load() override;
  void Form_QueryUnload(std::int16_t& cancel, std::int16_t unload_mode) override;
  void fDoActmr_Timer(std::int16_t index);

  platform::ControlArray<platform::Timer>& fDoAcTmr = AddArray<platform::Timer>("fDoAcTmr");
  // The background picture of the tips dialog.
  platform::Image& ftipsbackpic = Add<platform::Image>("ftipsbackpic");
  // The Interval every element is set back to at each of its ticks (ms).
  std::int32_t dDfltInterval = kMainTmrMinIntervalMs;
  // How many actions currently keep the form visible off-screen.
  std::int32_t NestingCount() const { return nesting_; }
  const ContiAc& Conti(int i) const { return conti_[static_cast<std::size_t>(i)]; }

 private:
  void RunAction(std::int32_t ac, const std::string& parm);
  void Results();
  void Commands();
  void KeyRequests();

  std::int32_t dDoAcTmr_MaxInx_ = 0;
  std::int32_t dDoAcTmr_MaxInxFixed_ = 0;
  std::array<ContiAc, 2> conti_{};
  std::int32_t nesting_ = 0;
};

// The default instance (the scheduler) and the marker window of this run.
struct MainTmrState {
  std::shared_ptr<MainTmrfrm> main;
  std::shared_ptr<MainTmrfrm> marker;
  // True once the end path runs.
  bool ending = false;
  void reset() { *this = MainTmrState(); }
};
MainTmrState& MT_State();
// The scheduler window; raises 91 when it is not loaded.
MainTmrfrm& MainTmr();

// Queues an action on the scheduler window (flags as DOAC_Flags gives them).
void MT_Queue(const std::string& text, const std::string& flags);
// Asks the program to end: queues action -2 soon on the scheduler window, or
// ends at once when there is none.
void MT_RequestEnd();
// The one way Velto ends: asks the localiser, then the page fetcher to quit
// (each waits a bounded time), releases the marker and ends the program.
[[noreturn]] void MT_EndVelto(int exit_code = 0);

}  // namespace velto
