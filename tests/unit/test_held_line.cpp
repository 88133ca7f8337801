// A caller who holds the line with XOFF and never sends XON: every way out of the door still ends
// it, with exit status 0, and the door does not wait for the XON.
#include <functional>
#include <string>
#include <vector>

#include "door_test_fixture.h"
#include "driver/door_clock.h"
#include "driver/hardware/testing/testing.h"
#include "terminal/hot_keys.h"
#include "terminal/line_input.h"

namespace {

using door_test::DoorExited;
using door_test::DoorTest;

const std::string kF10 = std::string("\0\x44", 2);

struct WayOut {
  const char* name;
  double minutesLeft;  // of the caller's time
  std::function<void()> step;  // done when the door first waits
};

const std::vector<WayOut> kWaysOut = {
    {"the sysop's F10", 30, [] { hw::testing::PressKey(kF10); }},
    {"the time limit", 1, [] {}},
    {"the idle limit", 30, [] {}},
};

class HeldLine : public DoorTest {
 protected:
  void SetUp() override { StartCall(); }
  // A fresh call for every case: the previous one ended the door.
  void StartCall() {
    ClosePort();
    ResetSerialPort();
    DoorTest::SetUp();
    ConnectCaller("FALSE");
    SetCarrierMode(1);
    Setting(BbsName) = "THE BBS";
    ArmHotKeys(true);
  }
};

TEST_F(HeldLine, EveryWayOutEndsTheDoorWithoutTheCallersXon) {
  for (const WayOut& way : kWaysOut) {
    SCOPED_TRACE(way.name);
    door_test::PendingSteps().clear();
    StartCall();
    Session.EndTime = static_cast<float>(ClockSeconds() + way.minutesLeft * 60);
    CallerTypes("\x13");  // the prompt's own bytes are held
    bool xonSent = false;
    std::vector<std::function<void()>> steps = {way.step};
    steps.resize(400, [] {});  // each a second of the manual clock: past the idle limit
    steps.push_back([&xonSent] {
      xonSent = true;
      CallerTypes("\x11");
    });
    door_test::WhenDoorWaits(std::move(steps));
    const double start = ClockSeconds();
    Session.OutText = "Q?";
    int status = -1;
    try {
      LineInput();
    } catch (const DoorExited& exited) { status = exited.status; }
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(xonSent) << "the door waited for the caller's XON";
    EXPECT_LE(ClockSeconds() - start, 3 * 60 + 2) << "ended by the first limit due";
    EXPECT_EQ(Sent(), "") << "the caller held every byte";
  }
}

}  // namespace
