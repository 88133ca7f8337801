// The clocks: the manual test clock, and the door's seconds counted past midnight.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

#include "driver/door_clock.h"
#include "driver/hardware/pc_clock.h"
#include "driver/hardware/console.h"
#include "driver/hardware/testing/testing.h"
#include "driver/hardware/video.h"

namespace {

class ConsoleClock : public ::testing::Test {
 protected:
  void SetUp() override { hw::testing::ResetMachine(); }
  void TearDown() override { hw::testing::ResetMachine(); }
};

TEST_F(ConsoleClock, SecondsKeepGrowingPastMidnight) {
  hw::testing::UseManualClock({2026, 12, 31, 23, 59, 50});
  EXPECT_DOUBLE_EQ(ClockSeconds(), 86390);
  EXPECT_EQ(DateText(), "12-31-2026");
  EXPECT_EQ(TimeText(), "23:59:50");
  hw::testing::AdvanceClock(20.5);
  EXPECT_DOUBLE_EQ(ClockSeconds(), 86410.5);
  EXPECT_EQ(DateText(), "01-01-2027");
  EXPECT_EQ(TimeText(), "00:00:10");
  const CalendarDate today = TodayDate();
  EXPECT_EQ(today.month, 1);
  EXPECT_EQ(today.day, 1);
  EXPECT_EQ(today.year, 2027);
}

TEST_F(ConsoleClock, LeapDayFollowsTheCalendar) {
  hw::testing::UseManualClock({2028, 2, 28, 23, 0, 0});
  hw::testing::AdvanceClock(3600);
  EXPECT_EQ(DateText(), "02-29-2028");
  hw::testing::AdvanceClock(86400);
  EXPECT_EQ(DateText(), "03-01-2028");
}

TEST_F(ConsoleClock, IdleSleepMovesTheManualClockWithoutWaiting) {
  hw::testing::UseManualClock({2026, 12, 23, 8, 0, 0});
  const double start = hw::MonotonicSeconds();
  hw::IdleSeconds(180);
  EXPECT_DOUBLE_EQ(hw::MonotonicSeconds() - start, 180);
  EXPECT_EQ(TimeText(), "08:03:00");
}

TEST_F(ConsoleClock, BiosTicksCountFromMidnight) {
  hw::testing::UseManualClock({2026, 12, 23, 1, 0, 0});
  EXPECT_EQ(hw::BiosTickCount(), 65543u);  // 3600 s at 1193182 / 65536 ticks a second
}

TEST_F(ConsoleClock, RealClockAgreesWithTheSystem) {
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  const double seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  // A day apart is the same time of day: midnight may pass between the two readings.
  EXPECT_NEAR(std::remainder(ClockSeconds() - seconds, 86400.0), 0, 2.0);
}

}  // namespace
