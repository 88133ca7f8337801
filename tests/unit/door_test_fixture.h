// A virtual PC with a manual clock and a caught exit, and a caller on a memory wire at COM1.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <string>
#include <vector>

#include "driver/door_clock.h"
#include "driver/hardware/mainboard/poll_loop.h"
#include "driver/hardware/pc_clock.h"
#include "driver/hardware/testing/testing.h"
#include "driver/serial_port.h"
#include "session/session_state.h"
#include "tests/unit/door_exit.h"
#include "tests/unit/scratch_directory.h"

namespace door_test {

// Something a test makes happen at a time of the door's clock: the machine's next sleep ends
// there, as a real key or byte arriving would wake it.
inline void WakeMachineAt(double clockSeconds) {
  hw::WakeNoLaterThan(hw::MonotonicSeconds() + (clockSeconds - ClockSeconds()));
}

// Things that happen while the door waits: one step each time the machine goes to sleep, so
// caller bytes come after the prompt's flush, and keys after what the door has already read.
inline std::deque<std::function<void()>>& PendingSteps() {
  static std::deque<std::function<void()>> steps;
  return steps;
}
inline void RunNextStep(void*) {
  if (PendingSteps().empty()) return;
  auto step = std::move(PendingSteps().front());
  PendingSteps().pop_front();
  step();
}
inline void WhenDoorWaits(std::vector<std::function<void()>> steps) {
  for (auto& step : steps) PendingSteps().push_back(std::move(step));
  hw::AddBeforeSleepHook(RunNextStep, nullptr);
}
inline void CallerSendsWhenDoorWaits(const std::vector<std::string>& bursts) {
  std::vector<std::function<void()>> steps;
  for (const auto& burst : bursts) steps.push_back([burst] { hw::testing::CallerSends(1, burst); });
  WhenDoorWaits(std::move(steps));
}

// The test runs in a fresh directory of its own (the door's files live in the current one).
using InTempDirectory = ScratchDirectory;

class DoorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hw::testing::ResetMachine();
    ResetSessionState();
    hw::testing::UseManualClock({2026, 12, 23, 10, 0, 0});
    hw::testing::SetExitHook(ThrowOnExit);
  }
  void TearDown() override {
    PendingSteps().clear();
    SendWaitBreakHook = nullptr;  // installed by ArmHotKeys; the next test installs its own
    ClosePort();
    ResetSerialPort();  // a caller's XOFF or a flow hold ends with the call
    hw::testing::ResetMachine();
    ResetSessionState();
  }
  // A remote caller with or without ANSI; what start-up sent so far is dropped.
  void ConnectCaller(const std::string& ansiFlag = "TRUE") {
    hw::testing::AttachMemoryWire(1);
    OpenPort(1, 0, 8, 0, 2400, 3);
    Session.LocalOnly = 0;
    Caller(AnsiFlag) = ansiFlag;
    hw::testing::TakeSentBytes(1);
  }
  static std::string Sent() { return hw::testing::TakeSentBytes(1); }
  static void CallerTypes(const std::string& bytes) { hw::testing::CallerSends(1, bytes); }
};

}  // namespace door_test
