#include "runtime/clock.h"

#include <gtest/gtest.h>

namespace velto::runtime {
namespace {

TEST(ClockTest, VirtualClockDrivesTimerAndNow) {
  ScopedVirtualClock vc(45658.0 + 0.5);  // 2025-01-01 12:00
  EXPECT_FLOAT_EQ(Timer(), 43200.0f);
  EXPECT_DOUBLE_EQ(Now(), 45658.5);
  vc.clock().AdvanceSeconds(43199.5);
  EXPECT_FLOAT_EQ(Timer(), 86399.5f);
  vc.clock().AdvanceSeconds(1.0);  // past midnight
  EXPECT_FLOAT_EQ(Timer(), 0.5f);
  EXPECT_EQ(MonoMicros(), static_cast<std::int64_t>(43200.5 * 1e6));
}

TEST(ClockTest, WallStepLeavesMonotonicTimeAlone) {
  ScopedVirtualClock vc;
  vc.clock().Advance(5 * kMicrosPerSecond);
  vc.clock().StepWall(-3600 * kMicrosPerSecond);
  EXPECT_EQ(MonoMicros(), 5 * kMicrosPerSecond);
  EXPECT_FLOAT_EQ(Timer(), 86400.0f - 3600.0f + 5.0f);
}

TEST(ClockTest, SystemClockIsRestoredAfterScope) {
  { ScopedVirtualClock vc; EXPECT_NE(CurrentVirtualClock(), nullptr); }
  EXPECT_EQ(CurrentVirtualClock(), nullptr);
  std::int64_t a = MonoMicros();
  EXPECT_GE(MonoMicros(), a);
  EXPECT_GT(Now(), 45000.0);
}

TEST(ClockTest, CoarseReadingSharesTheMonotonicOrigin) {
  {
    ScopedVirtualClock vc;
    vc.clock().Advance(7 * kMicrosPerSecond);
    EXPECT_EQ(CoarseMonoMicros(), 7 * kMicrosPerSecond);
  }
  // The system's coarse reading lags by a tick: read first, it is never
  // ahead of the exact one, and (with room for a stalled machine) not on
  // another origin far behind it.
  const std::int64_t coarse = CoarseMonoMicros();
  const std::int64_t exact = MonoMicros();
  EXPECT_LE(coarse, exact);
  EXPECT_LT(exact - coarse, 60 * kMicrosPerSecond);
}

}  // namespace
}  // namespace velto::runtime
