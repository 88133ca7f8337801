// The door test fixture with a caller named John Smith as start-up leaves him (port opened for
// him, carrier mode 1), its own working directory for TRIWAVES.ERR, and caller bytes timed on
// the manual clock.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "driver/door_clock.h"
#include "driver/local_console.h"
#include "tests/unit/door_test_fixture.h"

using door_test::DoorExited;

// Caller bytes that arrive once the door's clock has passed a time: checked each time the
// machine goes to sleep, as a caller's typing arrives while the door waits.
struct TimedBurst {
  double at;  // ClockSeconds
  std::string bytes;
};
inline std::vector<TimedBurst>& TimedBursts() {
  static std::vector<TimedBurst> bursts;
  return bursts;
}
inline void SendDueBursts(void*) {
  auto& bursts = TimedBursts();
  while (!bursts.empty() && ClockSeconds() >= bursts.front().at) {
    hw::testing::CallerSends(1, bursts.front().bytes);
    bursts.erase(bursts.begin());
  }
  if (!bursts.empty()) door_test::WakeMachineAt(bursts.front().at);
}

class CallerFixture : public door_test::DoorTest {
 protected:
  void SetUp() override { DoorTest::SetUp(); }

  void TearDown() override {
    TimedBursts().clear();
    DoorTest::TearDown();
  }

  void ConnectCaller(bool ansi) {
    DoorTest::ConnectCaller(ansi ? "TRUE" : "FALSE");
    SetCarrierMode(1);
    Session.PortOpenedForCaller = true;
    Caller(ConnectBaud) = "2400";
    Caller(ComPort) = "1";
    Caller(UserName) = "John Smith";
  }

  // Bytes from the caller, carried into the receive ring before the test goes on.
  static void CallerBytesWaiting(const std::string& bytes) {
    const int expected = RingCountNow() + static_cast<int>(bytes.size());
    hw::testing::CallerSends(1, bytes);
    for (int pass = 0; pass < 2000 && RingCountNow() < expected; ++pass) PauseSeconds(0.001);
    ASSERT_EQ(RingCountNow(), expected) << "the caller's bytes never arrived";
  }

  static void CallerSendsAt(std::vector<TimedBurst> bursts) {
    TimedBursts() = std::move(bursts);
    hw::AddBeforeSleepHook(SendDueBursts, nullptr);
  }

  static std::string ErrorLog() {
    std::ifstream in("TRIWAVES.ERR", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Row text without its trailing blanks.
  static std::string Row(int row) {
    std::string text = hw::testing::ScreenRowText(row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }

  ScratchDirectory scratch_;
};
