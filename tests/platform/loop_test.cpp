#include "platform/loop.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/window.h"
#include "runtime/clock.h"

namespace velto::platform {
namespace {

class LoopTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetLoopForTest(); }
  void TearDown() override {
    DestroyAllWindowsForTest();
    ResetLoopForTest();
  }
  std::int64_t NowMs() { return clock_.clock().MonoMicros() / 1000; }
  // Runs the loop for `ms` of virtual time.
  void RunFor(std::int64_t ms) { EXPECT_FALSE(RunNestedUntil([] { return false; }, ms)); }

  runtime::ScopedVirtualClock clock_;
};

TEST_F(LoopTest, TimerTicksInsideNestedDoEventsButNeverReentersItself) {
  std::vector<std::string> log;
  LoopTimer fast([&] { log.push_back("fast"); });
  fast.SetInterval(50);
  LoopTimer slow;
  slow.SetOnTick([&] {
    log.push_back("slow{");
    clock_.clock().Advance(500'000);  // both timers are overdue now
    DoEvents();
    log.push_back("}");
  });
  slow.SetInterval(100);
  slow.SetEnabled(true);
  RunFor(100);  // the slow timer's first tick is the only one before 100 ms
  fast.SetEnabled(true);
  log.clear();
  RunFor(100);
  // One slow tick; inside it the fast timer ran, the slow one did not re-enter.
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0], "slow{");
  EXPECT_EQ(log[1], "fast");
  EXPECT_EQ(log[2], "}");
}

TEST_F(LoopTest, TimerMayBeDestroyedOrDisabledInsideItsOwnTick) {
  int destroyed_ticks = 0;
  auto doomed = std::make_unique<LoopTimer>();
  doomed->SetOnTick([&] {
    ++destroyed_ticks;
    doomed.reset();  // the running callback must survive its owner
  });
  doomed->SetInterval(10);
  doomed->SetEnabled(true);

  int disabled_ticks = 0;
  LoopTimer once;
  once.SetOnTick([&] {
    ++disabled_ticks;
    once.SetEnabled(false);
  });
  once.SetInterval(10);
  once.SetEnabled(true);

  RunFor(1000);
  EXPECT_EQ(destroyed_ticks, 1);
  EXPECT_EQ(doomed, nullptr);
  EXPECT_EQ(disabled_ticks, 1);
  EXPECT_FALSE(once.Enabled());
}

TEST_F(LoopTest, ErrorThrownFromATickReachesTheCallerAndTheTimerKeepsTicking) {
  int ticks = 0;
  LoopTimer t([&] {
    if (++ticks == 1) throw std::runtime_error("tick failed");
  });
  t.SetInterval(100);
  t.SetEnabled(true);
  EXPECT_THROW(RunFor(150), std::runtime_error);
  EXPECT_FALSE(t.InTick());
  EXPECT_EQ(LoopDepth(), 0);
  RunFor(1000);
  EXPECT_GE(ticks, 10);
}

TEST_F(LoopTest, IntervalChangedInsideTickCountsFromThatTick) {
  std::vector<std::int64_t> ticks;
  LoopTimer t;
  t.SetOnTick([&] {
    ticks.push_back(NowMs());
    t.SetInterval(1000);
  });
  t.SetInterval(100);
  t.SetEnabled(true);
  RunFor(2500);
  EXPECT_EQ(ticks, (std::vector<std::int64_t>{100, 1100, 2100}));
}

TEST_F(LoopTest, IntervalZeroStopsTickingAndEnablingRestartsTheCount) {
  int ticks = 0;
  LoopTimer t([&] { ++ticks; });
  t.SetEnabled(true);  // Interval 0: never ticks
  RunFor(1000);
  EXPECT_EQ(ticks, 0);
  t.SetInterval(300);
  RunFor(200);
  t.SetEnabled(false);
  RunFor(500);
  EXPECT_EQ(ticks, 0);
  t.SetEnabled(true);  // counts 300 ms from here, not from the SetInterval
  RunFor(299);
  EXPECT_EQ(ticks, 0);
  RunFor(1);
  EXPECT_EQ(ticks, 1);
}

TEST_F(LoopTest, NestedLoopReturnsAndOuterLoopResumes) {
  std::vector<std::string> log;
  bool inner_done = false;
  bool outer_done = false;
  int depth_inside = 0;
  LoopTimer closer([&] {
    if (!inner_done) {
      log.push_back("close inner");
      inner_done = true;
    } else {
      log.push_back("close outer");
      outer_done = true;
    }
  });
  closer.SetInterval(100);
  LoopTimer opener;
  opener.SetOnTick([&] {
    opener.SetEnabled(false);
    log.push_back("inner start");
    closer.SetEnabled(true);
    EXPECT_TRUE(RunNestedUntil([&] {
      depth_inside = LoopDepth();
      return inner_done;
    }));
    log.push_back("inner end");
  });
  opener.SetInterval(10);
  opener.SetEnabled(true);
  EXPECT_TRUE(RunNestedUntil([&] { return outer_done; }));
  EXPECT_EQ(log, (std::vector<std::string>{"inner start", "close inner", "inner end", "close outer"}));
  EXPECT_EQ(depth_inside, 2);
  EXPECT_EQ(LoopDepth(), 0);
}

TEST_F(LoopTest, EndProgramUnwindsEveryNestingLevel) {
  bool after_inner = false;
  bool swallowed = false;
  LoopTimer ender([&] {
    try {
      EndProgram(7);
    } catch (...) {
      swallowed = true;  // a careless handler; the loop must still end
    }
  });
  ender.SetInterval(50);
  LoopTimer nester;
  nester.SetOnTick([&] {
    nester.SetEnabled(false);
    ender.SetEnabled(true);
    RunNestedUntil([] { return false; });
    after_inner = true;
  });
  nester.SetInterval(10);
  nester.SetEnabled(true);

  try {
    RunLoop();
    FAIL() << "RunLoop returned";
  } catch (const ProgramEnded& e) {
    EXPECT_EQ(e.code, 7);
  }
  EXPECT_TRUE(swallowed);
  EXPECT_FALSE(after_inner);
  EXPECT_TRUE(EndRequested());
  EXPECT_EQ(EndCode(), 7);
  EXPECT_EQ(LoopDepth(), 0);
  EXPECT_THROW(DoEvents(), ProgramEnded);
}

TEST_F(LoopTest, RunProgramTurnsEndIntoExitCodeAndQuitIntoReturn) {
  EXPECT_EQ(RunProgram([] { EndProgram(3); }), 3);
  ResetLoopForTest();
  LoopTimer t([] { QuitLoop(5); });
  t.SetInterval(10);
  t.SetEnabled(true);
  EXPECT_EQ(RunProgram([] {}), 5);
  EXPECT_FALSE(QuitRequested());
}

TEST_F(LoopTest, DayOfHundredMillisecondTimersRunsInVirtualTime) {
  std::int64_t a = 0, b = 0;
  LoopTimer ta([&] { ++a; });
  ta.SetInterval(100);
  ta.SetEnabled(true);
  LoopTimer tb([&] { ++b; });
  tb.SetInterval(250);
  tb.SetEnabled(true);
  RunFor(86'400'000);
  EXPECT_EQ(a, 864'000);
  EXPECT_EQ(b, 345'600);
}

TEST_F(LoopTest, NestedWaitTimesOutInVirtualTime) {
  EXPECT_FALSE(RunNestedUntil([] { return false; }, 30'000));
  EXPECT_EQ(NowMs(), 30'000);
}

TEST_F(LoopTest, PostedMessagesWaitForTheLoopSentOnesRunAtOnce) {
  std::vector<std::uint32_t> seen;
  Hwnd w = CreateWindow("Test", "", [&](Hwnd, std::uint32_t msg, WParam, LParam) -> LResult {
    seen.push_back(msg);
    return msg == WM_USER + 2 ? 42 : 0;
  });
  ASSERT_TRUE(PostMessage(w, WM_USER + 1));
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(SendMessage(w, WM_USER + 2), 42);
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{WM_USER + 2}));
  DoEvents();
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{WM_USER + 2, WM_USER + 1}));
  // A destroyed window's queued messages go with it.
  ASSERT_TRUE(PostMessage(w, WM_USER + 3));
  DestroyWindow(w);
  seen.clear();
  DoEvents();
  EXPECT_EQ(QueuedMessageCount(), 0u);
  EXPECT_TRUE(std::find(seen.begin(), seen.end(), WM_USER + 3) == seen.end());
}

// Work a message handler or a tick leaves for the end of the pass runs in that
// same pass, before the (virtual) clock moves; what such work queues in turn
// waits for the next pass, which a waiting loop starts without waiting.
TEST_F(LoopTest, PassEndTasksRunInTheSamePassWithoutTheClockMoving) {
  std::vector<std::string> order;
  Hwnd w = CreateWindow("Test", "", [&](Hwnd, std::uint32_t, WParam, LParam) -> LResult {
    order.push_back("message");
    RunAtPassEnd([&] {
      order.push_back("end 1");
      RunAtPassEnd([&] { order.push_back("end 2"); });
    });
    return 0;
  });
  LoopTimer tick([&] { order.push_back("tick"); });
  tick.SetInterval(10);
  tick.SetEnabled(true);
  clock_.clock().AdvanceSeconds(0.01);
  ASSERT_TRUE(PostMessage(w, WM_USER));
  DoEvents();
  EXPECT_EQ(order, (std::vector<std::string>{"message", "tick", "end 1"}));
  const std::int64_t before = NowMs();
  EXPECT_TRUE(RunNestedUntil([&] { return order.size() == 4; }, 5));
  EXPECT_EQ(order.back(), "end 2");
  EXPECT_EQ(NowMs(), before) << "a queued pass-end task is work to do, not a reason to wait";
}

// A pass-end task that fails reaches the caller; the tasks queued with it
// still run, at the next pass.
TEST_F(LoopTest, PassEndTaskErrorKeepsTheOthersQueued) {
  int ran = 0;
  RunAtPassEnd([] { throw std::runtime_error("broken"); });
  RunAtPassEnd([&] { ++ran; });
  EXPECT_THROW(DoEvents(), std::runtime_error);
  EXPECT_EQ(ran, 0);
  DoEvents();
  EXPECT_EQ(ran, 1);
}

class Pipe {
 public:
  Pipe() { EXPECT_EQ(::pipe2(fds_, O_CLOEXEC | O_NONBLOCK), 0); }
  ~Pipe() {
    CloseRead();
    if (fds_[1] >= 0) ::close(fds_[1]);
  }
  int r() const { return fds_[0]; }
  void Write(char c) { ASSERT_EQ(::write(fds_[1], &c, 1), 1); }
  char Read() {
    char c = 0;
    EXPECT_EQ(::read(fds_[0], &c, 1), 1);
    return c;
  }
  void CloseRead() {
    if (fds_[0] >= 0) ::close(fds_[0]);
    fds_[0] = -1;
  }

 private:
  int fds_[2] = {-1, -1};
};

TEST_F(LoopTest, ReadyDescriptorsRunTheirCallbacksAndRemovedWatchesGetNoStaleEvent) {
  Pipe p1, p2;
  std::vector<std::string> got;
  WatchFd(p1.r(), kIoRead, [&](int, unsigned ready) {
    got.push_back(std::string("p1:") + p1.Read());
    UnwatchFd(p2.r());  // p2 is ready in the same pass; it must not be called
    EXPECT_NE(ready & kIoRead, 0u);
  });
  WatchFd(p2.r(), kIoRead, [&](int, unsigned) { got.push_back(std::string("p2:") + p2.Read()); });
  DoEvents();
  EXPECT_TRUE(got.empty());
  p1.Write('a');
  p2.Write('b');
  DoEvents();
  EXPECT_EQ(got, (std::vector<std::string>{"p1:a"}));
  EXPECT_FALSE(IsFdWatched(p2.r()));

  // With interest cleared nothing is reported; with a timer pending the
  // virtual clock still jumps although a descriptor is watched.
  SetFdInterest(p1.r(), 0);
  p1.Write('c');
  int ticks = 0;
  LoopTimer t([&] { ++ticks; });
  t.SetInterval(1000);
  t.SetEnabled(true);
  RunFor(5000);
  EXPECT_EQ(ticks, 5);
  EXPECT_EQ(got.size(), 1u);
}

TEST_F(LoopTest, ClosedDescriptorIsDroppedWithAnErrorReport) {
  Pipe p;
  unsigned reported = 0;
  const int fd = p.r();
  WatchFd(fd, kIoRead, [&](int, unsigned ready) { reported |= ready; });
  p.CloseRead();
  DoEvents();
  EXPECT_NE(reported & kIoError, 0u);
  EXPECT_FALSE(IsFdWatched(fd));
}

TEST(LoopRealTime, TaskFromAnotherThreadWakesABlockedLoop) {
  ResetLoopForTest();
  bool done = false;
  std::thread helper([&] { RunOnLoop([&] { done = true; }); });
  // No timer and no deadline: only the wake-up can end this wait.
  EXPECT_TRUE(RunNestedUntil([&] { return done; }));
  helper.join();
  ResetLoopForTest();
}

// SIGTERM, Ctrl+C (SIGINT) and the terminal's hang-up (SIGHUP) all ask for the
// orderly close.
TEST(LoopRealTime, CloseSignalsBecomeACloseRequestOnTheLoop) {
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    ResetLoopForTest();
    InstallTerminationHandler();
    int requests = 0;
    SetCloseRequestHandler([&] { ++requests; });
    ASSERT_EQ(::raise(sig), 0);
    EXPECT_EQ(requests, 0);  // never from inside the signal handler
    EXPECT_TRUE(RunNestedUntil([&] { return requests > 0; }, 5000));
    EXPECT_EQ(requests, 1);

    // Without a handler the program ends, with the code of the signal.
    SetCloseRequestHandler(nullptr);
    ASSERT_EQ(::raise(sig), 0);
    try {
      RunNestedUntil([] { return false; }, 5000);
      ADD_FAILURE() << "no end";
    } catch (const ProgramEnded& e) {
      EXPECT_EQ(e.code, 128 + sig);
    }
  }
  ResetLoopForTest();
}

}  // namespace
}  // namespace velto::platform
