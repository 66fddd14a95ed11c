#include "dialogs/pis.h"

#include <cmath>

#include "common/core/host_hooks.h"
#include "common/text/chunk.h"
#include "common/text/txt.h"
#include "common/ui/frm.h"
#include "common/ui/mse.h"
#include "dialogs/progressinfoform.h"
#include "platform/forms/form.h"
#include "runtime/clock.h"
#include "runtime/convert.h"
#include "runtime/like.h"
#include "runtime/module_state.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"

namespace velto {

namespace {

constexpr const char* kTagPrefix = "Progress report no: ";
constexpr const char* kCompleted = " Completed. Press OK to continue.";

// The separator in the count and the action line: the non-breaking space.
const std::string& Nbsp() {
  static const std::string s = runtime::Chr(160);
  return s;
}

PISReport& Report(std::int32_t report_no) {
  PisModuleState& s = PIS_State();
  if (report_no < 1 || report_no >= static_cast<std::int32_t>(s.reports.size())) {
    runtime::Raise(runtime::kErrSubscript);
  }
  PISReport& r = s.reports[static_cast<std::size_t>(report_no)];
  if (!r.window || !r.window->IsLoaded()) runtime::Raise(runtime::kErrObjectVariableNotSet);
  return r;
}

std::int64_t MonoNow() { return runtime::CurrentClock().MonoMicros(); }

std::string WholeSecondsSince(std::int64_t start_mono) {
  return runtime::CStr(static_cast<std::int32_t>((MonoNow() - start_mono) / runtime::kMicrosPerSecond));
}

// Delivers a pending abort once.
void RaisePendingAbort() {
  PisModuleState& s = PIS_State();
  if (s.PISState != kErrPisAbort) return;
  s.PISState = 0;
  runtime::Raise(kErrPisAbort);
}

}  // namespace

PisModuleState& PIS_State() { return runtime::ModuleState<PisModuleState>(); }

namespace progress {

void PIS_Start(const std::string& info, const std::string& unit, double total,
               const std::string& prefix, std::int32_t& report_no_OUT, float interval,
               std::int16_t stop_mode) {
  PisModuleState& s = PIS_State();
  // 1. The next report number; the tables grow to hold it.
  const std::int32_t n = ++s.counter;
  report_no_OUT = n;
  if (static_cast<std::int32_t>(s.reports.size()) <= n) s.reports.resize(static_cast<std::size_t>(n) + 1);
  PISReport& r = s.reports[static_cast<std::size_t>(n)];
  r = PISReport();

  // 2. A report with an interval redraws at most once per interval.
  r.throttled = interval > 0;
  if (r.throttled) TO_Start(interval, r.throttle);

  // 3. A fresh window, centred in the work area.
  r.window = platform::NewForm<ProgressInfoform>();
  ProgressInfoform& w = *r.window;
  platform::Load(w);
  POS_CenterInWorkArea(w);
  w.SetTag(kTagPrefix + runtime::CStr(n));
  w.fCancel.SetTag("");

  // 4. Stop mode: 1 asks before aborting, 2 aborts at once; both clear an
  // abort still pending. Any other mode shows no Stop button and keeps a
  // pending abort for whoever comes next.
  if (stop_mode == kPisStopAsk || stop_mode == kPisStopAtOnce) {
    w.fCancel.SetVisible(true);
    if (stop_mode == kPisStopAtOnce) CHUNK_PutObjTag(3, w.fCancel, "True");
    s.PISState = 0;
  } else {
    w.fCancel.SetVisible(false);
  }

  // 5. The texts.
  w.fOpinformationlabel.SetCaption(info);
  if (!unit.empty()) {
    w.fUnitsdonelabel.SetCaption("0" + Nbsp() + unit + " of " + runtime::CStr(total) + " completed.");
  } else {
    w.fUnitsdonelabel.SetCaption("");
  }
  w.fActiondonelabel.SetCaption(prefix + Nbsp());

  // 6. The figures, and the whole bar painted white.
  r.total = runtime::CLng(total);
  r.started_mono = MonoNow();
  r.drawn = 0;
  platform::PictureBox& bar = w.fOpProgressBarpicture;
  bar.FillBox(0, 0, bar.Width(), bar.Height(), kPisBackColor);

  // 7. A throttled report shows itself on its first due update.
  if (r.throttled) return;
  w.Show(platform::vbModeless);
  WIN_ToForeground(w.hWnd());
  MSE_DoEvents();
}

void PIS_Update(double& done_INOUT, const std::string& action, std::int32_t report_no,
                VbBool increment, VbBool to_front) {
  // 1. The caller's counter is exact whether or not anything is drawn.
  if (increment != kFalse) done_INOUT += 1;
  PISReport& r = Report(report_no);
  ProgressInfoform& w = *r.window;

  // 2. The throttle: nothing until it is up, then at most once per interval.
  if (r.throttled) {
    // Most updates come before the throttle is up: the coarse monotonic
    // clock alone tells (it may lag by a few ms, which only delays a redraw
    // due every half second or more), so they cost one cheap clock read and
    // no wall-clock look-up. The record's own clock values are brought up to
    // date when it restarts.
    if (r.throttle.MonoSet && runtime::CoarseMonoMicros() <= r.throttle.MonoEnd) return;
    bool first = false;
    if (!TO_IsUpRestart(r.throttle, first)) return;
    if (!w.Visible()) {
      w.Show(platform::vbModeless);
      if (to_front != kFalse) WIN_ToForeground(w.hWnd());
    }
  }

  // 3. The percentage; nothing is drawn (nor an abort delivered) below 0.
  double p = r.total == 0 ? 0 : done_INOUT * 100.0 / r.total;
  if (!(p > 0)) return;
  if (p > 100) p = 100;

  // 4. Only the newly done part of the bar is painted.
  platform::PictureBox& bar = w.fOpProgressBarpicture;
  const float x = static_cast<float>(p * bar.Width() / 100.0);
  bar.FillBox(r.drawn, 0, x, bar.Height(), kPisBarColor);
  r.drawn = x;

  // 5. The percentage text.
  if (p >= 1) {
    w.fOpProgressWordslabel.SetCaption(TXT_FmtNum(p, "#0") + " %");
    w.fOpProgressWordslabel.SetVisible(true);
  } else {
    w.fOpProgressWordslabel.SetVisible(false);
  }

  // 6. The count line keeps its unit and total after the number done.
  const std::string count = w.fUnitsdonelabel.Caption();
  if (!count.empty()) {
    const std::size_t at = count.find(Nbsp());
    w.fUnitsdonelabel.SetCaption(runtime::CStr(done_INOUT) +
                                 (at == std::string::npos ? std::string() : count.substr(at)));
  }

  // 7. The action line keeps its prefix.
  const std::string line = w.fActiondonelabel.Caption();
  const std::size_t at = line.find(Nbsp());
  w.fActiondonelabel.SetCaption((at == std::string::npos ? line : line.substr(0, at + Nbsp().size())) +
                                action);

  // 8. Seconds of this report and since report 1 started.
  w.fTimesteplabel.SetCaption(WholeSecondsSince(r.started_mono));
  const PisModuleState& s = PIS_State();
  if (s.reports.size() > 1 && s.reports[1].window) {
    w.fTimetotallabel.SetCaption(WholeSecondsSince(s.reports[1].started_mono));
  }

  // 9. The user's Stop arrives here.
  MSE_DoEvents();
  RaisePendingAbort();
}

void PIS_Done(std::int32_t report_no, VbBool wait_for_ok) {
  PisModuleState& s = PIS_State();
  PISReport& r = Report(report_no);
  std::shared_ptr<ProgressInfoform> w = r.window;

  // 1. A pending abort is taken now but raised only once the report is
  // finished, so its window does not stay behind and an outer report can
  // still be done.
  MSE_DoEvents();
  const bool abort = s.PISState == kErrPisAbort;

  // 2. Confirmation asked for by the caller or by the user's marker: the
  // window waits modally for OK.
  const std::string marker(kPisConfirmMarker);
  const std::string info = w->fOpinformationlabel.Caption();
  if (!abort && (wait_for_ok != kFalse || info.compare(0, marker.size(), marker) == 0)) {
    w->fCancel.SetVisible(false);
    w->fOK.SetVisible(true);
    w->fOpinformationlabel.SetCaption(info + kCompleted);
    w->fOK.SetTabIndex(0);
    if (w->Visible()) {
      w->fOK.SetFocus();
      w->Hide();
    }
    MSE_ShowModal(*w);
  }

  // 3. A report started later must be done first (1331); the abort then
  // stays pending.
  const std::int32_t prev = PIS_PrevOpenReport(report_no);

  // 4. After report 1 numbering starts again.
  if (report_no == 1) {
    s.counter = 0;
    s.PISState = 0;
  }
  if (abort) s.PISState = 0;

  // 5. The outer report's window gets the focus back.
  if (prev > 0 && prev < static_cast<std::int32_t>(s.reports.size())) {
    auto& other = s.reports[static_cast<std::size_t>(prev)].window;
    if (other && other->IsLoaded() && other->Visible()) other->SetFocus();
  }

  // 6. The window goes.
  if (w->IsLoaded()) platform::Unload(*w);
  r.window.reset();

  if (abort) runtime::Raise(kErrPisAbort);
}

}  // namespace progress

std::int32_t PIS_PrevOpenReport(std::int32_t report_no) {
  std::int32_t highest = -1;
  for (platform::Form& f : platform::Forms()) {
    if (!runtime::Like(f.Tag(), std::string(kTagPrefix) + "*")) continue;
    const std::int32_t n = runtime::CLng(runtime::Val(f.Tag().substr(std::string(kTagPrefix).size())));
    if (n > report_no) runtime::Raise(kErrPisLaterOpen);
    if (n != report_no && n > highest) highest = n;
  }
  return highest;
}

void PIS_InstallHooks() {
  HostHookSet& h = HostHooks();
  h.PIS_Start = [](const std::string& info, const std::string& unit, double total,
                   const std::string& prefix, std::int32_t& report_no, float interval,
                   std::int16_t mode) { progress::PIS_Start(info, unit, total, prefix, report_no, interval, mode); };
  h.PIS_Update = [](double& done, const std::string& action, std::int32_t report_no,
                    std::int16_t increment, std::int16_t to_front) {
    progress::PIS_Update(done, action, report_no, increment, to_front);
  };
  h.PIS_Done = [](std::int32_t report_no, std::int16_t wait_for_ok) { progress::PIS_Done(report_no, wait_for_ok); };
}

}  // namespace velto
