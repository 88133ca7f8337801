// A virtual PC with a manual clock and a caught exit, and a caller on a memory wire at COM1.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "driver/hardware/machine_loop.h"
#include "driver/hardware/testing.h"
#include "driver/serial_port.h"
#include "session/session_state.h"

namespace door_test {

struct DoorExited {
  int status;
};

[[noreturn]] inline void ThrowOnExit(int status) { throw DoorExited{status}; }

// Caller bytes that arrive while the door waits: one burst each time the machine goes to sleep,
// so they come after the prompt's flush, as a caller's typing does.
inline std::deque<std::string>& PendingBursts() {
  static std::deque<std::string> bursts;
  return bursts;
}
inline void SendNextBurst(void*) {
  if (PendingBursts().empty()) return;
  hw::testing::CallerSends(1, PendingBursts().front());
  PendingBursts().pop_front();
}
inline void CallerSendsWhenDoorWaits(const std::vector<std::string>& bursts) {
  PendingBursts().assign(bursts.begin(), bursts.end());
  hw::AddBeforeSleepHook(SendNextBurst, nullptr);
}

class DoorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hw::testing::ResetMachine();
    ResetSessionState();
    hw::testing::UseManualClock({2026, 12, 23, 10, 0, 0});
    hw::testing::SetExitHook(ThrowOnExit);
  }
  void TearDown() override {
    PendingBursts().clear();
    ClosePort();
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
