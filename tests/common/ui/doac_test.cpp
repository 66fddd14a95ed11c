/*
 * Tests a queue of actions kept as text in the tags of a timer array. An item is a code with an
 * optional parameter after a bar, and a tag holds its items joined by DOAC_Sep with the next one
 * at the head. Queueing and ticking both ask the host for the settings of a code, and a tick then
 * either runs the head item through the host or postpones it. Some tests call the tick directly,
 * others let the loop fire the timers under a virtual clock, so no real time passes.
 */
#include "common/ui/doac.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/text/chunk.h"
#include "common/core/host_hooks.h"
#include "common/ui/mse.h"
#include "common/text/txt.h"
#include "platform/controls/timer.h"
#include "platform/forms/control_array.h"
#include "platform/forms/form.h"
#include "platform/loop.h"
#include "platform/profile.h"
#include "platform/window.h"
#include "runtime/clock.h"
#include "runtime/module_state.h"
#include "runtime/vb_error.h"
#include "tests/support/temp_prefix.h"

namespace velto {
namespace {

using platform::ControlArray;
using platform::Timer;

const std::string S(DOAC_Sep);

// A host form as the programs build them: a timer array, the two index
// members, a table of known action codes, and a timer event that reports a
// failure through the error handler.
class HostForm : public platform::Form, public DoAcHost {
 public:
  // The event is set on element 0 only. Elements loaded later reach the same handler, which tells
  // them apart by index.
  HostForm() : Form("HostForm") {
    tmr(0).SetInterval(10);
    tmr(0).SetEnabled(false);
    tmr(0).TimerEvent = [this](std::int16_t index) { fDoActmr_Timer(index); };
  }

  ControlArray<Timer>& DoAcTimers() override { return tmr; }
  std::int32_t& dDoAcTmr_MaxInx() override { return max_inx; }
  std::int32_t& dDoAcTmr_MaxInxFixed() override { return max_fixed; }

  // Answers through the shared DOAC_State().parms, not through a return value. Continuous actions
  // are looked up first and get their due state from DOAC_ContiDue; other codes get a copy of
  // their entry in codes.
  void pGetDoAcParms(std::int32_t& ac) override {
    auto& p = DOAC_State().parms;
    // Clears what the previous code left, and gives an unknown code the defaults it then runs
    // with.
    p = DoAcParms{};
    for (auto& [code, rec] : contis) {
      if (code == ac) {
        DOAC_ContiDue(rec, p);
        p.RunInDoEvents = kTrue;
        return;
      }
    }
    auto known = codes.find(ac);
    if (known == codes.end()) {
      // As the scheduler window does: report and keep the defaults.
      std::string proc = "pGetDoAcParms", extra;
      ErrorHandler(kErrDoAcNoHandler, nullptr, proc, extra);
      return;
    }
    p = known->second;
  }

  // Logs each run as "code:parameter". A continuous action queues itself again here, which is what
  // keeps it going after its item has been taken off the tag.
  void pDoAcFromTmr(std::int32_t& ac, std::string& parm) override {
    runs.push_back(std::to_string(ac) + ":" + parm);
    for (auto& [code, rec] : contis) {
      if (code == ac) {
        std::int32_t ignored = 0;
        // Skip and Append together: no second copy is added if one still waits, and a new one goes
        // behind the other items of its element.
        DOAC_Queue(*this, std::to_string(ac), DOAC_Flags(true, false, true), ignored, -1);
      }
    }
    if (on_run) on_run(ac, parm);
  }

  void fDoActmr_Timer(std::int16_t index) {
    ++ticks[index];
    // Back to the usual pace before DOAC_OnTimer, which may set a longer rest. Done after it, this
    // line would wipe out that rest.
    tmr(index).SetInterval(10);
    if (tmr(index).Tag().empty()) return;
    // Turns an exception into a call of the error handler, so that it does not leave the timer
    // event and end the loop.
    try {
      std::int32_t code = 0;
      DOAC_OnTimer(*this, index, code);
    } catch (const runtime::VbError& e) {
      std::string proc = "fDoActmr_Timer", extra;
      ErrorHandler(e.Number(), nullptr, proc, extra);
    }
  }

  // Fixes the top index only after every continuous action has its element, so that none of these
  // elements is unloaded when it runs empty.
  void InitContiAcs(const std::string& file) {
    for (auto& [code, rec] : contis) DOAC_InitContiAc(*this, code, rec, file, "ContiAcs");
    max_fixed = max_inx;
  }

  std::string TagOf(std::int32_t i) { return tmr(i).Tag(); }

  ControlArray<Timer>& tmr = AddArray<Timer>("fDoActmr");
  std::int32_t max_inx = 0;
  std::int32_t max_fixed = 0;
  std::map<std::int32_t, DoAcParms> codes;
  std::vector<std::pair<std::int32_t, ContiAc>> contis;
  std::vector<std::string> runs;
  // Counts the events fired by the loop only; the fixture's Tick goes past this handler.
  std::map<std::int32_t, int> ticks;  // timer events per element
  std::function<void(std::int32_t, const std::string&)> on_run;
};

DoAcParms Base() { return DoAcParms{}; }
// -1 asks for a new element above the top, whereas the defaults of Base put an item on element 0.
DoAcParms NewElement() {
  DoAcParms p;
  p.TmrInx = -1;
  return p;
}

class DoAcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetLoopForTest();
    platform::ResetFormsForTest();
    platform::ProfileClearCache();
    runtime::ResetModuleStates();
    TXT_InitConsts();
    runtime::ResetModuleStates();
    // Silent hooks except for the error handler, which records "number@procedure" for the tests to
    // compare.
    HostHookSet hooks = SilentHostHooks();
    hooks.ErrorHandler = [this](std::int32_t n, HookForm, std::string& proc, std::string&) {
      errors_.push_back(std::to_string(n) + "@" + proc);
    };
    hooks_ = std::make_unique<ScopedHostHooks>(hooks);
    host_ = platform::NewForm<HostForm>();
    // Codes 8 and 11 are left out on purpose: one test adds 8 with settings of its own, another
    // needs 11 to be unknown.
    for (int c : {1, 2, 3, 4, 5, 6, 7, 9, 10, -42}) host_->codes[c] = Base();
    host_->codes[1] = NewElement();
    host_->codes[3] = NewElement();
    host_->codes[5] = NewElement();
    host_->codes[-42] = NewElement();
    host_->Load();
  }
  // The form goes first, while the hooks it may call are still installed.
  void TearDown() override {
    host_.reset();
    platform::ResetFormsForTest();
    platform::ResetLoopForTest();
    platform::DestroyAllWindowsForTest();
    hooks_.reset();
    runtime::ResetModuleStates();
  }

  // Returns the element used. The -7 is no possible index, so it comes back only when DOAC_Queue
  // leaves the out argument untouched. A requested element of -1 leaves the choice to the settings
  // of the code.
  std::int32_t Queue(const std::string& text, const std::string& flags = "", std::int32_t requested = -1) {
    std::int32_t used = -7;
    DOAC_Queue(*host_, text, flags, used, requested);
    return used;
  }
  // Calls DOAC_OnTimer without the host's event, so the interval is not reset and an exception
  // reaches the test.
  void Tick(std::int32_t index) {
    std::int32_t code = 0;
    DOAC_OnTimer(*host_, index, code);
  }
  // The condition is never met, so the loop runs for the full span of virtual time.
  void RunFor(std::int64_t ms) { platform::RunNestedUntil([] { return false; }, ms); }

  testing::TempPrefix prefix_;
  runtime::ScopedVirtualClock clock_;
  std::unique_ptr<ScopedHostHooks> hooks_;
  std::shared_ptr<HostForm> host_;
  std::vector<std::string> errors_;
};

// Wait prefixes, even repeated ones, are skipped. The wait-until form gives the code behind it
// only when the field before that is "True".
TEST(DoAcCode, ReadsTheCodeOfEveryForm) {
  struct Case {
    const char* text;
    const char* code;
  } cases[] = {
      {"3", "3"},
      {"-31", "-31"},
      {"6|65|x|y", "6"},
      {"<<<WAIT<<<10", "10"},
      {"<<<WAIT<<<<<<WAIT<<<10|p", "10"},
      {"<<<WtUntilTmrIs<<<|120|120000|True|5", "5"},
      {"<<<WtUntilTmrIs<<<|120|120000|False|5", ""},
      {"05", "05"},  // compared as text: 05 is not 5
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DOAC_AcCode(c.text), c.code) << c.text;
  // The fields stand for skip, remove first and append, in that order; empty ones at the end are
  // dropped, so no flags at all give an empty text.
  EXPECT_EQ(DOAC_Flags(false, true, false), "|True");
  EXPECT_EQ(DOAC_Flags(true, false, true), "True||True");
  EXPECT_EQ(DOAC_Flags(false, false, false), "");
}

TEST_F(DoAcTest, OneItemPerTickWithTheWholeTextAsParmWhenItHasNoBar) {
  Queue("5", DOAC_Flags(false, false, true), 0);
  Queue("3", "", 0);
  Queue("6|65|x|y", DOAC_Flags(false, false, true), 0);
  // "3" was queued second but without Append, so it went to the head, in front of "5".
  ASSERT_EQ(host_->TagOf(0), "3" + S + "5" + S + "6|65|x|y");
  EXPECT_TRUE(host_->tmr(0).Enabled());
  Tick(0);
  Tick(0);
  EXPECT_EQ(host_->TagOf(0), "6|65|x|y");
  Tick(0);
  // The parameter is all that follows the first bar, so "6|65|x|y" runs as code 6 with "65|x|y".
  EXPECT_EQ(host_->runs, (std::vector<std::string>{"3:3", "5:5", "6:65|x|y"}));
  EXPECT_EQ(host_->TagOf(0), "");
  EXPECT_FALSE(host_->tmr(0).Enabled()) << "the emptied element stops";
  EXPECT_TRUE(host_->tmr.Exists(0)) << "the base element is never unloaded";
}

TEST_F(DoAcTest, QueueFlagsPlaceSkipAndRemove) {
  Queue("3", "", 0);
  Queue("7|x", "", 0);
  EXPECT_EQ(host_->TagOf(0), "7|x" + S + "3") << "no flags: put first";
  Queue("9", DOAC_Flags(false, false, true), 0);
  EXPECT_EQ(host_->TagOf(0), "7|x" + S + "3" + S + "9") << "Append: last";

  // 3 waits on element 0; a new element is asked for.
  std::int32_t before = host_->max_inx;
  Queue("3", DOAC_Flags(true, false, false));
  EXPECT_EQ(host_->max_inx, before) << "a skipped item loads no element";
  EXPECT_EQ(host_->TagOf(0), "7|x" + S + "3" + S + "9");

  // Code 3 asks for a new element, so the item moves: taken off element 0, it turns up alone on
  // element 1.
  std::int32_t el = Queue("3", DOAC_Flags(false, true, false));
  EXPECT_EQ(el, 1);
  EXPECT_EQ(host_->TagOf(0), "7|x" + S + "9") << "RemoveFirst takes 3 off every element";
  EXPECT_EQ(host_->TagOf(1), "3");

  // SkipIfQueued compares codes: a wrapper around -42 is skipped while -42 waits.
  Queue("-42", "", 0);
  std::string tag0 = host_->TagOf(0);
  // Had the wrapper not been skipped, code -42 would have loaded an element 2, which the unchanged
  // top index rules out.
  Queue(DOAC_WaitUntilText(60, "-42"), DOAC_Flags(true, false, false));
  EXPECT_EQ(host_->TagOf(0), tag0);
  EXPECT_EQ(host_->max_inx, 1);

  // An empty item is never queued and leaves the out index alone.
  EXPECT_EQ(Queue(""), -7);
}

// With a parameter the whole item has to match before the old one is removed, without one the code
// is enough. A wait prefix is ignored in the comparison: queueing "2|Set A" with the flag replaces
// the plain item by a prefixed one.
TEST_F(DoAcTest, QueueSoonRemovesOnlyTheSameItemWhenItCarriesAParameter) {
  // Closing two sets quickly must close both.
  DOAC_QueueSoon(*host_, "2|Set A", false);
  DOAC_QueueSoon(*host_, "2|Set B", false);
  EXPECT_EQ(host_->TagOf(0), "2|Set B" + S + "2|Set A");
  EXPECT_EQ(host_->tmr(0).Interval(), kDoAcSoonMs);
  DOAC_QueueSoon(*host_, "2|Set A", true);
  EXPECT_EQ(host_->TagOf(0), "<<<WAIT<<<2|Set A" + S + "2|Set B") << "the same item moves to the head";

  // Without a parameter the code identifies the item.
  DOAC_QueueSoon(*host_, "4", false);
  DOAC_QueueSoon(*host_, "4", false);
  EXPECT_EQ(host_->TagOf(0), "4" + S + "<<<WAIT<<<2|Set A" + S + "2|Set B");
  Tick(0);
  Tick(0);
  Tick(0);
  EXPECT_EQ(host_->runs, (std::vector<std::string>{"4:4", "2:Set A", "2:Set B"}));
}

TEST_F(DoAcTest, PostponedItemGoesBehindItsElementAndNothingElseMoves) {
  DoAcParms not_due;
  not_due.NotDue = kTrue;
  host_->codes[9] = not_due;
  Queue("9|a", DOAC_Flags(false, false, true), 0);
  Queue("10", DOAC_Flags(false, false, true), 0);
  Queue("9|b", DOAC_Flags(false, false, true), 0);
  // Loaded by hand, so the host's top index has to be raised along with it; that index is how far
  // the elements are taken to reach.
  host_->tmr.Load(1).SetTag("");
  host_->max_inx = 1;
  Queue("9|c", "", 1);
  Tick(0);
  // Postponing uses up the tick: "9|a" goes behind "9|b", and "10", now at the head, has to wait
  // for the next one.
  EXPECT_EQ(host_->TagOf(0), "10" + S + "9|b" + S + "9|a");
  EXPECT_EQ(host_->TagOf(1), "9|c") << "another item of the code stays where it is";
  EXPECT_TRUE(host_->runs.empty());
  EXPECT_TRUE(host_->tmr(0).Enabled());
}

TEST_F(DoAcTest, WaitPrefixHoldsWhileModalAndRunInDoEventsDecidesInsideEventProcessing) {
  Queue("<<<WAIT<<<10", "", 0);
  // While a modal window is open a prefixed item is held back and keeps its prefix, so it goes on
  // waiting on later ticks. The prefix is gone by the time the action runs.
  MSE_State().MSE_ModalOpen = kTrue;
  Tick(0);
  Tick(0);
  EXPECT_EQ(host_->TagOf(0), "<<<WAIT<<<10");
  EXPECT_TRUE(host_->runs.empty());
  MSE_State().MSE_ModalOpen = kFalse;
  Tick(0);
  EXPECT_EQ(host_->runs, (std::vector<std::string>{"10:10"}));

  DoAcParms may_run;
  may_run.RunInDoEvents = kTrue;
  host_->codes[8] = may_run;
  Queue("8", DOAC_Flags(false, false, true), 0);
  Queue("4", DOAC_Flags(false, false, true), 0);
  // From here only codes with RunInDoEvents may run; the others stay queued until the flag is
  // cleared.
  MSE_State().MSE_EventsOff = kTrue;
  Tick(0);  // 8 may run
  Tick(0);  // 4 may not: postponed
  EXPECT_EQ(host_->runs, (std::vector<std::string>{"10:10", "8:8"}));
  EXPECT_EQ(host_->TagOf(0), "4");
  MSE_State().MSE_EventsOff = kFalse;
  Tick(0);
  EXPECT_EQ(host_->runs.back(), "4:4");
}

// The settings are fetched once at queueing and once at the tick, hence two reports. The defaults
// then still put the item on element 0 and run it.
TEST_F(DoAcTest, UnknownCodeIsReportedAtQueueAndTickAndRunsLikeABaseCode) {
  Queue("11");
  EXPECT_EQ(errors_, (std::vector<std::string>{"8655@pGetDoAcParms"}));
  EXPECT_EQ(host_->TagOf(0), "11");
  Tick(0);
  EXPECT_EQ(errors_.size(), 2u);
  EXPECT_EQ(host_->runs, (std::vector<std::string>{"11:11"}));
}

// An element is unloaded once its last item has run, unless it is a fixed one. If it was the top
// one, the top index walks down past gaps to the next element that exists.
TEST_F(DoAcTest, ElementsAreReleasedOnlyWhenEmptyAndNeverBelowTheFixedOnes) {
  // Elements 1..4 for code 3 (a new element each).
  for (int i = 0; i < 4; ++i) Queue("3|" + std::to_string(i + 1));
  ASSERT_EQ(host_->max_inx, 4);
  // Element 4 gets a second item: running its head must not unload it.
  Queue("5", DOAC_Flags(false, false, true), 4);
  // Runs "3|4", the head, and leaves the "5" that was appended behind it.
  Tick(4);
  EXPECT_TRUE(host_->tmr.Exists(4)) << "an element that still holds items stays";
  EXPECT_EQ(host_->TagOf(4), "5");

  // Element 3 runs empty below the top: unloaded, the top stays.
  Tick(3);
  EXPECT_FALSE(host_->tmr.Exists(3));
  EXPECT_EQ(host_->max_inx, 4);
  // The last item of the top element: the walk passes the gap at 3 and stops at 2.
  Tick(4);
  EXPECT_FALSE(host_->tmr.Exists(4));
  EXPECT_EQ(host_->max_inx, 2);
  // Empties elements 1 and 2 but unloads neither; that happens only in a tick that runs the last
  // item.
  DOAC_Cancel(*host_, "3");  // counts no unloaded element
  EXPECT_EQ(host_->TagOf(2), "");
  EXPECT_TRUE(host_->tmr.Exists(2)) << "cancelling leaves the element ticking";

  // Fixed elements survive running empty, also in the walk.
  host_->max_fixed = 1;
  Tick(1);
  EXPECT_TRUE(host_->tmr.Exists(1));
  EXPECT_FALSE(host_->tmr(1).Enabled());
  Queue("3|x", "", 2);
  // Element 2 goes, and the walk stops at element 1, which is empty but fixed.
  Tick(2);
  EXPECT_FALSE(host_->tmr.Exists(2));
  EXPECT_EQ(host_->max_inx, 1);
  EXPECT_TRUE(host_->tmr.Exists(1));
  EXPECT_EQ(Queue("3|y"), 2) << "new elements go above the top";
}

TEST_F(DoAcTest, IsQueuedFindsTheFirstElementAndRemoveWorksOnOne) {
  Queue("5", "", 0);
  Queue("3|a");
  Queue("3|b");
  std::int32_t where = -9;
  // Elements 1 and 2 both hold a 3, and the lower index is the one reported.
  EXPECT_TRUE(DOAC_IsQueued(*host_, "3", where));
  EXPECT_EQ(where, 1);
  EXPECT_FALSE(DOAC_IsQueued(*host_, "03", where));
  // A search without a match overwrites the index found before with -1.
  EXPECT_EQ(where, -1);
  DOAC_RemoveFromTmr(*host_, 1, "3");
  EXPECT_EQ(host_->TagOf(1), "");
  EXPECT_EQ(host_->TagOf(2), "3|b");
  // Unlike the removal above, which left element 2 alone, this takes the code off all elements.
  DOAC_Cancel(*host_, "3");
  EXPECT_FALSE(DOAC_IsQueued(*host_, "3"));
  EXPECT_EQ(host_->TagOf(0), "5");
}

// The INI entry lists {code|seconds} pairs. Each continuous action gets an element of its own,
// here 1 to 4, and queues itself again after each run.
TEST_F(DoAcTest, ContinuousActionsRunAtTheirIntervalsFromTheirOwnElements) {
  const std::string ini = "C:\\Velto Data\\param\\Hoardix.ini";
  prefix_.WriteFile(ini, "[Main]\r\nContiAcs={-31|0.3}|{-41|1}|{-50|}\r\n");
  host_->contis = {{-31, ContiAc{}}, {-41, ContiAc{}}, {-50, ContiAc{}}, {-60, ContiAc{}}};
  host_->InitContiAcs(ini);
  EXPECT_EQ(host_->max_fixed, 4);
  EXPECT_DOUBLE_EQ(host_->contis[0].second.IntervalSecs, 0.3);
  EXPECT_DOUBLE_EQ(host_->contis[1].second.IntervalSecs, 1.0);
  EXPECT_DOUBLE_EQ(host_->contis[2].second.IntervalSecs, 0.0) << "an empty interval: every tick";
  EXPECT_DOUBLE_EQ(host_->contis[3].second.IntervalSecs, 0.3) << "not in the list: 0.3 s";
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(host_->contis[i - 1].second.TmrInx, i);

  // The list is read once per run.
  prefix_.WriteFile(ini, "[Main]\r\nContiAcs={-31|5}\r\n");
  // Clears the profile cache as well, so that the old value can come only from the list already
  // read.
  platform::ProfileClearCache();
  ContiAc again;
  // Besides giving the old interval this queues -31 on element 1 a second time, so the two lines
  // before the run cut it back to a single item.
  DOAC_InitContiAc(*host_, -31, again, ini, "ContiAcs");
  EXPECT_DOUBLE_EQ(again.IntervalSecs, 0.3);
  EXPECT_EQ(host_->TagOf(1), "-31" + S + "-31");
  DOAC_Cancel(*host_, "-31");
  Queue("-31", "", 1);

  std::map<std::int32_t, int> count;
  host_->on_run = [&](std::int32_t ac, const std::string&) { ++count[ac]; };
  RunFor(3000);
  // 3000 ms at 300 ms make 10 runs; one either way allows for the 10 ms ticks.
  EXPECT_GE(count[-31], 9);
  EXPECT_LE(count[-31], 11);
  EXPECT_GE(count[-41], 3);
  EXPECT_LE(count[-41], 4);
  EXPECT_GE(count[-50], 250) << "due on every 10 ms tick";
  for (int i = 1; i <= 4; ++i) EXPECT_TRUE(host_->tmr.Exists(i));
  EXPECT_EQ(host_->max_inx, 4);

  // The wall clock stepped back an hour does not stall them.
  clock_.clock().StepWall(-3600 * runtime::kMicrosPerSecond);
  count.clear();
  RunFor(3000);
  EXPECT_GE(count[-31], 9);
  EXPECT_GE(count[-41], 3);
}

// An element whose items are all waiting gets a longer timer interval until the first of them is
// due, instead of ticking every 10 ms.
TEST_F(DoAcTest, ElementsWithOnlyANotDueItemRestUntilItIsDue) {
  const std::string ini = "C:\\Velto Data\\param\\Hoardix.ini";
  prefix_.WriteFile(ini, "[Main]\r\nContiAcs={-31|1}\r\n");
  host_->contis = {{-31, ContiAc{}}};
  host_->InitContiAcs(ini);
  Queue(DOAC_WaitUntilText(2.5, "5"), DOAC_Flags(true, false, false));
  ASSERT_EQ(host_->max_inx, 2);
  std::vector<std::int64_t> conti_runs;
  host_->on_run = [&](std::int32_t ac, const std::string&) {
    if (ac == -31) conti_runs.push_back(runtime::MonoMicros());
  };
  const std::int64_t start = runtime::MonoMicros();
  // Three periods of one second plus 50 ms, room for each run to come a little late on its tick.
  RunFor(3050);
  // The pace stays: one run a second (the first check, at queueing, was
  // due); the wrapper at 2.5 s.
  ASSERT_EQ(conti_runs.size(), 3u);
  std::int64_t last = start;
  for (std::size_t i = 0; i < conti_runs.size(); ++i) {
    EXPECT_GE(conti_runs[i] - last, 1'000'000) << "run " << i;
    EXPECT_LE(conti_runs[i] - last, 1'020'000) << "run " << i;
    // Measures each gap from the run before, so small delays do not add up against the 20 ms
    // allowed.
    last = conti_runs[i];
  }
  EXPECT_EQ(std::count(host_->runs.begin(), host_->runs.end(), "5:5"), 1);
  // Without the rest each element would tick every 10 ms (about 300 times).
  EXPECT_LE(host_->ticks[1], 12) << "continuous action's element";
  EXPECT_LE(host_->ticks[2], 6) << "waiting wrapper's element";
}

// The rest was worked out for the items waiting at the time. Queueing another has to end it, or
// the new item would wait up to 60 s for the next tick.
TEST_F(DoAcTest, AnItemQueuedOnARestingElementRunsAtTheUsualPace) {
  Queue(DOAC_WaitUntilText(60, "5"), DOAC_Flags(true, false, false));
  ASSERT_EQ(host_->max_inx, 1);
  RunFor(100);
  ASSERT_GT(host_->tmr(1).Interval(), 10) << "resting until the wrapper is due";
  Queue("2", "", 1);
  EXPECT_EQ(host_->tmr(1).Interval(), 10);
  RunFor(50);
  EXPECT_EQ(host_->runs, (std::vector<std::string>{"2:2"}));
  // Takes the total to 60.15 s, just past the due time of the wrapper, which was kept while "2"
  // ran in front of it.
  RunFor(60'000);
  EXPECT_EQ(host_->runs, (std::vector<std::string>{"2:2", "5:5"}));
}

// Starts 20 s before midnight, as wrappers hold their due time in seconds of the day, which begin
// again at 0.
class DoAcMidnightTest : public DoAcTest {
 protected:
  void SetUp() override {
    DoAcTest::SetUp();
    // 23:59:40 of the first day.
    clock_.clock().SetLocalMicros(clock_.clock().LocalMicros() + (86400 - 20) * runtime::kMicrosPerSecond);
  }
};

TEST_F(DoAcMidnightTest, WrapperDueJustBeforeMidnightRunsJustAfterIt) {
  // Due at 23:59:50, but no tick comes until after midnight.
  Queue(DOAC_WaitUntilText(10, "5"), DOAC_Flags(true, false, false));
  ASSERT_EQ(host_->max_inx, 1);
  Tick(1);
  EXPECT_TRUE(host_->runs.empty()) << "still waiting";
  // The marker is 18 characters long; finding it at the head shows that the item still waits in
  // its wrapper.
  EXPECT_EQ(host_->TagOf(1).substr(0, 18), std::string(DOAC_WtUntil));
  clock_.clock().AdvanceSeconds(40);  // 00:00:20
  // The seconds of the day are now 20 and the due time is 86390, so comparing the two numbers
  // alone would hold the item for almost another day.
  Tick(1);
  EXPECT_EQ(host_->runs, (std::vector<std::string>{"5:5"}));
  EXPECT_FALSE(host_->tmr.Exists(1));
}

TEST_F(DoAcMidnightTest, WrapperPastMidnightWaitsThenRunsOnTheLoop) {
  // T lies 60 s after the next midnight (the plain sum, above 86400).
  std::string wrapper = DOAC_WaitUntilText(80, "5");
  // 86380 s now plus 80 s gives 86460, stored without taking off the 86400 of a full day.
  EXPECT_NEAR(TXT_Val(CHUNK_Get(2, wrapper)), 86460.0, 0.01);
  Queue(wrapper, DOAC_Flags(true, false, false));
  host_->tmr(1).SetInterval(10);
  // Stops one second short of the due time, with midnight already passed; the next two seconds go
  // beyond it.
  RunFor(79'000);
  EXPECT_TRUE(host_->runs.empty());
  RunFor(2'000);
  EXPECT_EQ(host_->runs, (std::vector<std::string>{"5:5"}));
}

}  // namespace
}  // namespace velto
