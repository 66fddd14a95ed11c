// Progress reports through the user's eyes: the Stop button in both modes,
// nested reports and the one pending abort, the throttle in virtual time, the
// texts and the bar, the user's request to wait for OK, and the CSV reader
// stopped mid-file.
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "common/core/arr.h"
#include "common/files/csv.h"
#include "dialogs/progressinfoform.h"
#include "platform/loop.h"
#include "runtime/paths.h"
#include "runtime/text.h"
#include "tests/dialogs/dialog_fixture.h"

namespace velto::testing {
namespace {

using platform::Form;

const std::string kNb = runtime::Chr(160);

class PisTest : public DialogTest {
 protected:
  std::int32_t Start(std::int16_t mode, double total = 20, float interval = 0,
                     const std::string& info = "Working", const std::string& unit = "items") {
    std::int32_t n = 0;
    PIS_Start(info, unit, total, "Last", n, interval, mode);
    return n;
  }
  static ProgressInfoform& Win(std::int32_t n) {
    return *PIS_State().reports[static_cast<std::size_t>(n)].window;
  }
  static int Update(double& done, std::int32_t n) {
    return ErrorOf([&] { PIS_Update(done, "step", n, kTrue, kFalse); });
  }
  static int Done(std::int32_t n, VbBool wait = kFalse) {
    return ErrorOf([&] { PIS_Done(n, wait); });
  }
  static int OpenReports() {
    int count = 0;
    for (Form& f : platform::Forms()) count += f.TypeName() == "ProgressInfoform" ? 1 : 0;
    return count;
  }
};

TEST_F(PisTest, StopAsksInModeOneAndAbortsAtOnceInModeTwo) {
  // Mode 1: Cancel in the question lets the task run on; OK makes the next
  // drawing update fail, once.
  std::int32_t n = Start(kPisStopAsk);
  ProgressInfoform& w = Win(n);
  EXPECT_TRUE(w.Visible());
  EXPECT_TRUE(w.fCancel.Visible());
  double done = 0;
  EXPECT_EQ(Update(done, n), 0);
  user_.Answer("Cancel");
  user_.Click(w.fCancel);
  EXPECT_EQ(Update(done, n), 0);
  user_.Answer("OK");
  user_.Click(w.fCancel);
  EXPECT_EQ(Update(done, n), kErrPisAbort);
  EXPECT_EQ(done, 3);
  EXPECT_EQ(Update(done, n), 0);
  EXPECT_EQ(Done(n), 0);
  EXPECT_EQ(platform::Forms().Count(), 0);

  // Mode 2: no question.
  n = Start(kPisStopAtOnce);
  EXPECT_EQ(n, 1);
  user_.Click(Win(n).fCancel);
  EXPECT_EQ(Update(done, n), kErrPisAbort);
  EXPECT_EQ(Done(n), 0);

  // No Stop button without a Stop mode.
  n = Start(kPisNoStop);
  EXPECT_FALSE(Win(n).fCancel.Visible());
  EXPECT_EQ(Done(n), 0);
}

TEST_F(PisTest, TotalZeroNeverDrawsAndDoneDeliversTheAbort) {
  const std::int32_t n = Start(kPisStopAtOnce, 0);
  user_.Click(Win(n).fCancel);
  double done = 0;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Update(done, n), 0);
  EXPECT_EQ(Win(n).fOpProgressBarpicture.Boxes().size(), 1u);  // the white start
  EXPECT_EQ(Done(n), kErrPisAbort);
  EXPECT_EQ(OpenReports(), 0);
  EXPECT_EQ(Start(kPisNoStop), 1);
}

TEST_F(PisTest, AbortedInnerReportStillLetsTheOuterOneFinish) {
  const std::int32_t outer = Start(kPisNoStop);
  const std::int32_t inner = Start(kPisStopAtOnce, 0);
  EXPECT_EQ(inner, 2);
  user_.Click(Win(inner).fCancel);
  EXPECT_EQ(Done(inner), kErrPisAbort);
  EXPECT_EQ(OpenReports(), 1);
  EXPECT_EQ(Done(outer), 0);
  EXPECT_EQ(OpenReports(), 0);
  EXPECT_EQ(PIS_State().PISState, 0);
  EXPECT_EQ(Start(kPisNoStop), 1);
}

TEST_F(PisTest, OuterReportWaitsForTheInnerOne) {
  const std::int32_t one = Start(kPisNoStop);
  const std::int32_t two = Start(kPisNoStop);
  EXPECT_EQ(PIS_PrevOpenReport(two), 1);
  EXPECT_EQ(Done(one), kErrPisLaterOpen);
  EXPECT_EQ(OpenReports(), 2);
  EXPECT_EQ(Done(two), 0);
  EXPECT_EQ(PIS_PrevOpenReport(one), -1);
  EXPECT_EQ(Done(one), 0);
  EXPECT_EQ(Start(kPisNoStop), 1);
}

TEST_F(PisTest, OnlyStopModesOneAndTwoClearAPendingAbort) {
  struct Case {
    std::int16_t mode;
    int inner_error;
  } cases[] = {{-1, kErrPisAbort}, {0, kErrPisAbort}, {5, kErrPisAbort}, {1, 0}, {2, 0}};
  for (const Case& c : cases) {
    const std::int32_t outer = Start(kPisStopAtOnce, 0);
    user_.Click(Win(outer).fCancel);
    const std::int32_t inner = Start(c.mode, 0);
    EXPECT_EQ(Done(inner), c.inner_error) << c.mode;
    EXPECT_EQ(Done(outer), 0) << c.mode;
    EXPECT_EQ(OpenReports(), 0);
  }
}

TEST_F(PisTest, ThrottleShowsAndRedrawsAtMostOncePerInterval) {
  // A task of 0.5 s under a 1 s interval is never seen.
  std::int32_t n = Start(kPisNoStop, 100, 1.0f);
  double done = 0;
  for (int i = 0; i < 5; ++i) {
    clock_.clock().AdvanceSeconds(0.1);
    EXPECT_EQ(Update(done, n), 0);
    EXPECT_FALSE(Win(n).Visible());
  }
  EXPECT_EQ(Done(n), 0);
  EXPECT_EQ(OpenReports(), 0);

  // Over 3 s of 0.1 s steps: shown after the first second, three redraws, an
  // exact count.
  n = Start(kPisNoStop, 100, 1.0f);
  for (int i = 0; i < 30; ++i) {
    clock_.clock().AdvanceSeconds(0.1);
    EXPECT_EQ(Update(done, n), 0);
    EXPECT_EQ(Win(n).Visible(), i >= 10) << i;
  }
  EXPECT_EQ(done, 35);
  EXPECT_EQ(Win(n).fOpProgressBarpicture.Boxes().size(), 1u + 2u);
  EXPECT_EQ(Win(n).fTimesteplabel.Caption(), "2");
  EXPECT_EQ(Done(n), 0);
}

TEST_F(PisTest, TextsAndTheBar) {
  const std::int32_t n = Start(kPisNoStop, 20, 0, "Working", "item");
  ProgressInfoform& w = Win(n);
  EXPECT_EQ(w.Caption(), "Velto - status");
  EXPECT_EQ(w.Tag(), "Progress report no: 1");
  EXPECT_EQ(w.fUnitsdonelabel.Caption(), "0" + kNb + "item of 20 completed.");
  EXPECT_EQ(w.fActiondonelabel.Caption(), "Last" + kNb);
  const auto& bar = w.fOpProgressBarpicture;
  ASSERT_EQ(bar.Boxes().size(), 1u);
  EXPECT_EQ(bar.Boxes()[0].color, kPisBackColor);
  EXPECT_EQ(bar.Boxes()[0].x2, 2535);

  double done = 4;
  PIS_Update(done, "Reading", n, kTrue, kFalse);
  EXPECT_EQ(w.fUnitsdonelabel.Caption(), "5" + kNb + "item of 20 completed.");
  EXPECT_EQ(w.fActiondonelabel.Caption(), "Last" + kNb + "Reading");
  EXPECT_EQ(w.fOpProgressWordslabel.Caption(), "25 %");
  ASSERT_EQ(bar.Boxes().size(), 2u);
  EXPECT_EQ(bar.Boxes()[1].color, kPisBarColor);
  EXPECT_FLOAT_EQ(bar.Boxes()[1].x1, 0);
  EXPECT_FLOAT_EQ(bar.Boxes()[1].x2, 2535 * 0.25f);

  // Only the new part is painted; beyond the total is 100 %.
  done = 8.4;
  PIS_Update(done, "More", n, kFalse, kFalse);
  EXPECT_EQ(w.fOpProgressWordslabel.Caption(), "42 %");
  EXPECT_FLOAT_EQ(bar.Boxes()[2].x1, 2535 * 0.25f);
  done = 30;
  PIS_Update(done, "More", n, kFalse, kFalse);
  EXPECT_EQ(w.fOpProgressWordslabel.Caption(), "100 %");
  EXPECT_FLOAT_EQ(bar.Boxes()[3].x2, 2535);
  EXPECT_EQ(w.fUnitsdonelabel.Caption(), "30" + kNb + "item of 20 completed.");
  EXPECT_EQ(Done(n), 0);

  // Below 1 % the bar moves but the percentage is hidden; no unit word, no
  // count line.
  const std::int32_t m = Start(kPisNoStop, 1000, 0, "Working", "");
  done = 5;
  PIS_Update(done, "", m, kFalse, kFalse);
  EXPECT_FALSE(Win(m).fOpProgressWordslabel.Visible());
  EXPECT_EQ(Win(m).fOpProgressBarpicture.Boxes().size(), 2u);
  EXPECT_EQ(Win(m).fUnitsdonelabel.Caption(), "");
  EXPECT_EQ(Done(m), 0);
}

// Other programs find the report's window by its title in the window
// registry; the entry is written once, already with the product word in it.
TEST_F(PisTest, WindowIsPublishedOnceWithItsFinalTitle) {
  const std::string folder = runtime::Prefix() + "/run/windows";
  std::filesystem::create_directories(folder);
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MODIFY), 0);
  const std::int32_t n = Start(kPisNoStop);
  // Every write of an entry makes a staging file ".tmp-..." and fills it.
  // (Watching the fill too keeps two creations from being one event: the
  // kernel merges an event with an equal one right before it.)
  int writes = 0;
  alignas(inotify_event) char buf[8192];
  for (ssize_t got; (got = ::read(watch, buf, sizeof buf)) > 0;) {
    for (char* p = buf; p < buf + got;) {
      const auto* e = reinterpret_cast<const inotify_event*>(p);
      if ((e->mask & IN_CREATE) != 0 && e->len > 0 && std::string(e->name).rfind(".tmp-", 0) == 0) ++writes;
      p += sizeof(inotify_event) + e->len;
    }
  }
  ::close(watch);
  EXPECT_EQ(writes, 1);
  std::string entries;
  for (const auto& f : std::filesystem::directory_iterator(folder)) {
    if (!f.is_regular_file()) continue;
    std::ifstream in(f.path(), std::ios::binary);
    entries += std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  EXPECT_NE(entries.find("\ncaption=Velto - status\n"), std::string::npos) << entries;
  EXPECT_EQ(entries.find("\ncaption=status\n"), std::string::npos) << entries;
  EXPECT_EQ(Done(n), 0);
}

TEST_F(PisTest, ShiftCtrlRightClickMakesTheReportWaitForOk) {
  std::int32_t n = Start(kPisStopAsk, 20, 0, "Copying");
  ProgressInfoform& w = Win(n);
  user_.MouseUp(w, platform::vbRightButton, platform::vbShiftMask | platform::vbCtrlMask);
  EXPECT_EQ(w.fOpinformationlabel.Caption(), "!!.Confirm req.!!.Copying");
  user_.MouseUp(w, platform::vbRightButton, platform::vbShiftMask);  // Shift alone: nothing
  user_.MouseUp(w, platform::vbRightButton, platform::vbShiftMask | platform::vbCtrlMask);
  EXPECT_EQ(w.fOpinformationlabel.Caption(), "Copying");
  user_.MouseUp(w, platform::vbRightButton, platform::vbShiftMask | platform::vbCtrlMask);

  bool waited = false;
  user_.AnswerWith([&](Form& f) {
    auto& p = static_cast<ProgressInfoform&>(f);
    waited = true;
    EXPECT_TRUE(p.IsModal());
    EXPECT_TRUE(p.fOK.Visible());
    EXPECT_FALSE(p.fCancel.Visible());
    EXPECT_EQ(p.fOpinformationlabel.Caption(), "!!.Confirm req.!!.Copying Completed. Press OK to continue.");
    user_.Click(p.fOK);
  });
  EXPECT_EQ(Done(n), 0);
  EXPECT_TRUE(waited);
  EXPECT_EQ(OpenReports(), 0);

  // Without the marker only the caller's flag waits.
  n = Start(kPisNoStop);
  EXPECT_EQ(Done(n), 0);
  EXPECT_EQ(user_.PendingAnswers(), 0u);
  n = Start(kPisNoStop);
  user_.Answer("OK");
  EXPECT_EQ(Done(n, kTrue), 0);
  EXPECT_EQ(user_.PendingAnswers(), 0u);
  EXPECT_EQ(OpenReports(), 0);
}

TEST_F(PisTest, CsvReaderStoppedByTheUserLeavesNoWindow) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "name" + std::to_string(i) + ",value\n";
  text += "eof\n";
  prefix_.WriteFile("C:\\big.csv", text);

  // The user presses Stop on the task's report as soon as the reader pumps.
  const std::int32_t task = Start(kPisStopAtOnce, 0);
  platform::RunOnLoop([&] { user_.Click(Win(task).fCancel); });
  ARR_Tbl table(0, 0, 0, 0);
  std::int32_t status = 0;
  EXPECT_EQ(ErrorOf([&] {
              CSV_Load("C:\\big.csv", "", "eof", table, status, kFalse, kTrue, ",", 0, 0);
            }),
            kErrPisAbort);
  EXPECT_EQ(OpenReports(), 1);
  EXPECT_EQ(Done(task), 0);
  EXPECT_EQ(OpenReports(), 0);
}

}  // namespace
}  // namespace velto::testing
