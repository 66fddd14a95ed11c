// The localiser's hidden form. Its caption "Velto.locl" makes the running
// localiser findable and is the single-instance test: the caption is claimed
// atomically before anything else, so of two localisers started together
// exactly one runs. One continuous action (code 1) finishes at most one
// queue entry of DC_get2locl.ini per interval ([Main] LoclInterval of the
// main settings, 0.3 s by default), tested every 100 ms.
//
// An entry stays in DC_get2locl.ini until its finished record was appended to
// DC_locl2velto.ini: a localiser killed in between reads it again after its
// restart, and finishing the same result again gives the same outcome. A
// step that cannot write what it depends on for want of room (the cache
// file, its localised copy, the record or a component record) gives its
// entry back unfinished, puts the older cache file back, and takes the same
// entry again at a later tick, so a full disk delays results and loses
// none; the spell is logged when it begins (with the system's reason) and
// when a result is posted again. Every record posted is first made to fit
// one queue entry (DC_FitRecord; what was cut is said in the record's extra
// information); one the results queue still refuses for another reason is
// tried kLmPostTries times and then finished as failed, with the reason, in
// a bare record of the request. An entry whose finishing fails otherwise
// still reaches Velto, marked failed. Errors go to the error log and
// standard error; nothing is ever shown.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "channel/queue.h"
#include "common/ui/doac.h"
#include "platform/controls/timer.h"
#include "platform/forms/control_array.h"
#include "platform/forms/form.h"

namespace velto {

inline constexpr std::int32_t kLoclAcWork = 1;
inline constexpr std::int32_t kLoclDefaultTickMs = 100;
// Tries of a result the results queue refuses for a reason other than want
// of room, before its entry is finished as failed.
inline constexpr std::int32_t kLmPostTries = 3;
// Raised by pGetDoAcParms for an unknown action code.
inline constexpr std::int32_t kLoclErrBadCode = 8655;

class MainLoclFrm : public platform::Form, public DoAcHost {
 public:
  MainLoclFrm();

  platform::ControlArray<platform::Timer>& DoAcTimers() override { return timers_; }
  std::int32_t& dDoAcTmr_MaxInx() override { return dDoAcTmr_MaxInx_; }
  std::int32_t& dDoAcTmr_MaxInxFixed() override { return dDoAcTmr_MaxInxFixed_; }
  void pGetDoAcParms(std::int32_t& Ac_IN) override;
  void pDoAcFromTmr(std::int32_t& Ac_IN, std::string& Parm_IN) override;

  void Form_Load() override;
  void Form_Unload(std::int16_t& cancel) override;
  void fDoActmr_Timer(std::int16_t index);
  void pInitContiAcs();

  std::int32_t dDfltInterval = kLoclDefaultTickMs;

 private:
  void Startup();

  platform::ControlArray<platform::Timer>& timers_ = AddArray<platform::Timer>("fDoActmr");
  std::int32_t dDoAcTmr_MaxInx_ = 0;
  std::int32_t dDoAcTmr_MaxInxFixed_ = 0;
  ContiAc conti_;
};

// Finishes the next entry of DC_get2locl.ini; true when a step was already
// running or an entry was taken.
bool LM_WorkStep();
// The text a failed start-up reports (to the error log and stderr).
std::string LM_StartupFailureText();
// The reader of DC_get2locl.ini.
QueueReader& LM_Reader();

}  // namespace velto
