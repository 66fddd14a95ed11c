// Progress reports: a task calls PIS_Start once, PIS_Update for every unit of
// work and PIS_Done at the end. Each report has its own number (from 1) and
// its own ProgressInfoform window; nested reports are done in the reverse
// order of their start.
//
// Contract:
// - One pending abort (PISState 1066) is shared by all reports: the user's
//   Stop is delivered once, as run-time error 1066, by the next PIS_Update
//   that draws or the next PIS_Done of any report.
// - PIS_Done delivers a pending abort only after it has finished the report
//   (the window unloaded, the counter back to 0 after report 1), so an outer
//   report can still be done and the next report is number 1 again.
// - PIS_Start with Stop mode 1 or 2 clears a pending abort; every other mode
//   keeps it.
// - With an interval, the window stays hidden until the interval has passed
//   and redraws at most once per interval (monotonic clock); Done is counted
//   on every call.
// - PIS_Done for a report while a later one is open fails with 1331 and
//   leaves the report open.
// - The operations have no handler of their own: failures reach the task.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/core/vbtypes.h"
#include "common/ini/ini.h"
#include "common/system/timeout.h"

namespace velto {

class ProgressInfoform;

inline constexpr std::int32_t kErrPisAbort = kErrUserCancel;  // the user stopped the batch
inline constexpr std::int32_t kErrPisLaterOpen = 1331;

// Stop modes of PIS_Start.
inline constexpr std::int16_t kPisNoStop = -1;
inline constexpr std::int16_t kPisStopAsk = 1;
inline constexpr std::int16_t kPisStopAtOnce = 2;

struct PISReport {
  std::shared_ptr<ProgressInfoform> window;
  std::int64_t started_mono = 0;  // monotonic microseconds at PIS_Start
  float drawn = 0;                 // twips of the bar painted
  std::int32_t total = 0;
  bool throttled = false;
  TO_Rec throttle;
};

struct PisModuleState {
  std::int32_t counter = 0;          // the number of the last report started
  std::vector<PISReport> reports{1};  // indexed 1..counter (0 unused)
  std::int16_t PISState = 0;          // 1066 while an abort is pending

  void reset() { *this = PisModuleState(); }
};
PisModuleState& PIS_State();

inline constexpr std::int32_t kPisBarColor = 0x0000FF00;   // RGB(0, 255, 0)
inline constexpr std::int32_t kPisBackColor = 0x00FFFFFF;  // RGB(255, 255, 255)

// The three operations; the shared library's callers reach them through the
// host hooks of the same names (common/core/host_hooks.h), which
// PIS_InstallHooks sets.
namespace progress {
void PIS_Start(const std::string& info, const std::string& unit, double total,
               const std::string& prefix, std::int32_t& report_no_OUT, float interval,
               std::int16_t stop_mode);
void PIS_Update(double& done_INOUT, const std::string& action, std::int32_t report_no,
                VbBool increment, VbBool to_front);
void PIS_Done(std::int32_t report_no, VbBool wait_for_ok);
}  // namespace progress
// The highest number among the other open reports, -1 for none; 1331 when a
// report numbered above report_no is open.
std::int32_t PIS_PrevOpenReport(std::int32_t report_no);

// Puts the reports into the progress host hooks.
void PIS_InstallHooks();

}  // namespace velto
