// The virtual PC's power switch: the way out, and the signals that ask the door to close.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "driver/hardware/console.h"
#include "driver/hardware/mainboard/pc_clock_control.h"
#include "driver/hardware/pc_power.h"
#include "driver/machine.h"
#include "driver/hardware/testing/testing.h"

namespace {

struct Exited {
  int status;
};
[[noreturn]] void ThrowExit(int status) { throw Exited{status}; }

class ConsolePower : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("TRIWAVES_CONSOLE");
    unsetenv("TRIWAVES_CLOCK");
    hw::testing::ResetMachine();
    hw::testing::SetExitHook(ThrowExit);
  }
  void TearDown() override { hw::testing::ResetMachine(); }
};

int StatusOfPowerOff(int status) {
  try {
    StopMachine(status);
  } catch (const Exited& e) { return e.status; }
  return -1;
}

TEST_F(ConsolePower, PowerOffExitsWithItsStatusAndMayBeCalledAgain) {
  hw::PowerOn({});
  LocalSetWindow(1, 23);
  LocalLocate(12, 40);
  EXPECT_EQ(StatusOfPowerOff(0), 0);
  EXPECT_EQ(LocalCursorRow(), 12);  // the cursor is left on its row, at column 1
  EXPECT_EQ(LocalCursorColumn(), 1);
  EXPECT_EQ(StatusOfPowerOff(3), 3);
}

TEST_F(ConsolePower, RemoteStartWithoutConsoleHasNoKeyboard) {
  hw::PowerOn({});
  EXPECT_FALSE(LocalKeyboardPresent());
  std::string line;
  EXPECT_FALSE(LocalReadLine(line));
}

TEST_F(ConsolePower, TerminationSignalWakesTheDoorAndIsReported) {
  hw::PowerOn({});
  EXPECT_FALSE(TerminationRequested());
  std::raise(SIGTERM);
  EXPECT_TRUE(TerminationRequested());
  EXPECT_EQ(LocalKeyRead(), "");  // returns at once: the signal counts as activity
  hw::testing::ResetMachine();
  EXPECT_FALSE(TerminationRequested());
}

TEST_F(ConsolePower, ClockStartAndRateComeFromTheEnvironment) {
  setenv("TRIWAVES_CLOCK", "2026-12-23T23:59:00x1000", 1);
  hw::PowerOn({});
  unsetenv("TRIWAVES_CLOCK");
  const hw::LocalTime start = hw::WallClock();
  EXPECT_EQ(start.day, 23);
  const double t0 = hw::MonotonicSeconds();
  hw::IdleSeconds(61);  // 61 door seconds: 61 ms of real time at this rate
  EXPECT_GE(hw::MonotonicSeconds() - t0, 61);
  const hw::LocalTime later = hw::WallClock();
  EXPECT_EQ(later.day, 24);
  EXPECT_EQ(later.hour, 0);
}

// The rate only hurries the clock along, and not past a microsecond a door second: a slower
// one would stretch a silent caller's half-second charset question into days. A value refused
// leaves the system clock.
TEST_F(ConsolePower, ClockRateIsBounded) {
  const struct {
    const char* rate;
    bool taken;
  } cases[] = {{"", true},          {"x1", true},    {"x60", true},  {"x1000000", true},
               {"x1e-6", false},    {"x0.5", false}, {"x0", false},  {"x-60", false},
               {"x1000001", false}, {"xnan", false}, {"xinf", false}};
  for (const auto& c : cases) {
    hw::testing::ResetMachine();
    setenv("TRIWAVES_CLOCK", (std::string("1999-01-02T03:04:05") + c.rate).c_str(), 1);
    hw::PowerOn({});
    unsetenv("TRIWAVES_CLOCK");
    EXPECT_EQ(hw::WallClock().year == 1999, c.taken) << c.rate;
    EXPECT_GE(hw::ClockRate(), 1) << c.rate;
    EXPECT_LE(hw::ClockRate(), 1e6) << c.rate;
  }
}

}  // namespace
