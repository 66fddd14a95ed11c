/*
 * Checks the time-out record: TO_Start fills it, the TO_IsUp family polls it, and TO_Wait blocks
 * for a given length. Nearly all timing runs on a virtual clock that the tests move by hand, which
 * makes the exact edges, midnight and wall clock changes repeatable.
 */
#include "common/system/timeout.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/clock.h"

namespace velto {
namespace {

// A date serial at the given seconds after midnight of 2025-01-01.
double At(double seconds) { return 45658.0 + seconds / 86400.0; }

TEST(TimeOut, LengthZeroIsUpOnlyOnceTheClockMoved) {
  runtime::ScopedVirtualClock vc(At(1000));
  TO_Rec rec;
  TO_Start(0, rec);
  bool first = false;
  // Expiry needs the clock to be strictly past the end, so at the very instant of the start even a
  // zero length is not up.
  EXPECT_FALSE(TO_IsUp(rec, first));
  vc.clock().Advance(1);
  EXPECT_TRUE(TO_IsUp(rec, first));
  EXPECT_TRUE(first);
}

TEST(TimeOut, MidnightMovesTheRecordBackOneDay) {
  runtime::ScopedVirtualClock vc(At(86395));
  TO_Rec rec;
  TO_Start(10, rec);
  EXPECT_FLOAT_EQ(rec.StartTmr, 86395);
  vc.clock().AdvanceSeconds(8);  // clock 3 after midnight
  bool first = false;
  EXPECT_FALSE(TO_IsUp(rec, first));
  // Timer values are seconds since midnight. The record ran from 86395 to 86405; once the clock
  // wraps, 86400 is taken off both ends, giving -5 and 5, so 3 is still inside and 6 is past.
  EXPECT_FLOAT_EQ(rec.StartTmr, -5);
  EXPECT_FLOAT_EQ(rec.EndTmr, 5);
  vc.clock().AdvanceSeconds(3);  // clock 6
  EXPECT_TRUE(TO_IsUp(rec, first));
  EXPECT_TRUE(first);
}

TEST(TimeOut, WallClockStepsNeitherExpireNorStall) {
  runtime::ScopedVirtualClock vc(At(50000));
  TO_Rec rec;
  TO_Start(10, rec);
  bool first = false;
  vc.clock().StepWall(3600LL * runtime::kMicrosPerSecond);  // forwards
  EXPECT_FALSE(TO_IsUp(rec, first));
  vc.clock().StepWall(-7200LL * runtime::kMicrosPerSecond);  // backwards
  EXPECT_FALSE(TO_IsUp(rec, first));
  // Only real elapsed time counts: 9.5 s of the 10 s have passed here, and the next second makes
  // 10.5, whatever the wall clock did.
  vc.clock().AdvanceSeconds(9.5);
  EXPECT_FALSE(TO_IsUp(rec, first));
  vc.clock().AdvanceSeconds(1);
  EXPECT_TRUE(TO_IsUp(rec, first));
}

TEST(TimeOut, RepeatedReportsOnceAndRestart) {
  runtime::ScopedVirtualClock vc(At(100));
  TO_Rec rec;
  TO_Start(1, rec);
  vc.clock().AdvanceSeconds(2);
  bool first = false;
  EXPECT_TRUE(TO_IsUp(rec, first));
  EXPECT_TRUE(first);
  // Set to true beforehand to show that a repeated report clears the flag.
  first = true;
  EXPECT_TRUE(TO_IsUp(rec, first));
  EXPECT_FALSE(first);

  TO_Start(1, rec);
  EXPECT_FALSE(TO_IsUpOnce(rec));
  vc.clock().AdvanceSeconds(2);
  EXPECT_TRUE(TO_IsUpOnce(rec));
  EXPECT_FALSE(TO_IsUpOnce(rec));

  // Polled every half second, a 2 s periodic time-out fires at every fourth
  // poll (strictly past its end), first-time only at the first expiry.
  TO_Start(2, rec);
  std::vector<int> fired_at;
  std::vector<bool> firsts;
  for (int poll = 1; poll <= 10; ++poll) {
    vc.clock().AdvanceSeconds(0.5);
    bool f = false;
    if (TO_IsUpRestart(rec, f)) {
      fired_at.push_back(poll);
      firsts.push_back(f);
    }
  }
  // Poll 4 falls exactly on 2.0 s and is not yet past the end, so poll 5 at 2.5 s fires and
  // restarts the record; the same count leads to poll 10. The restart does not bring the
  // first-time flag back.
  EXPECT_EQ(fired_at, (std::vector<int>{5, 10}));
  EXPECT_EQ(firsts, (std::vector<bool>{true, false}));
}

TEST(TimeOut, UnstartedRecordComparesTheClock) {
  runtime::ScopedVirtualClock vc(At(10));
  TO_Rec rec;
  // Filled by hand without TO_Start, the record is judged by the clock's seconds alone: 10 lies
  // before 20, 21 after it.
  rec.StartTmr = 5;
  rec.EndTmr = 20;
  bool first = false;
  EXPECT_FALSE(TO_IsUp(rec, first));
  vc.clock().AdvanceSeconds(11);
  EXPECT_TRUE(TO_IsUp(rec, first));
}

TEST(TimeOut, WaitPassesTheLengthWithAndWithoutEvents) {
  {
    runtime::ScopedVirtualClock vc(At(200));
    const auto before = runtime::MonoMicros();
    TO_Wait(0.5f, kTrue);
    EXPECT_GT(runtime::MonoMicros() - before, 500000);
    TO_Wait(0.5f, kFalse);
    EXPECT_GT(runtime::MonoMicros() - before, 1000000);
  }
  // Taken after the inner block has ended the virtual clock, so this short wait is measured
  // without it.
  const auto before = runtime::MonoMicros();
  TO_Wait(0.05f, kFalse);
  EXPECT_GT(runtime::MonoMicros() - before, 50000);
}

}  // namespace
}  // namespace velto
