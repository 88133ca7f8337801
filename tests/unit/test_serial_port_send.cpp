// Sending: every byte through THR in order, the caller's XOFF holding the door, and the carrier
// modes deciding what a lost carrier does to a string.
#include <csignal>

#include "driver/hardware/console.h"
#include "driver/hardware/mainboard/poll_loop.h"
#include "driver/hardware/mainboard/signals.h"
#include "driver/hardware/caller_line.h"
#include "line_test_fixture.h"

namespace {

using line_test::LineTest;

int gNotices = 0;
void CountNotice() { ++gNotices; }

class SerialSend : public LineTest {
 protected:
  // Cabled as start-up cables the caller's line for the flow it opens the port with.
  void Open(int flow) {
    gNotices = 0;
    CarrierLostHook = CountNotice;
    hw::testing::AttachMemoryWire(1);
    hw::CableCtsFlow(1, FlowUsesRtsCts(flow));
    OpenPort(1, 0, 8, 0, 2400, flow);
    hw::testing::TakeSentBytes(1);
  }
  static std::string Sent() { return hw::testing::TakeSentBytes(1); }
};

TEST_F(SerialSend, EveryByteValueGoesOutInOrder) {
  Open(3);
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  SendString(all + all);
  EXPECT_EQ(Sent(), all + all);
}

TEST_F(SerialSend, LargeStringLeavesWholeThroughTheWireBuffer) {
  Open(3);
  std::string text;
  for (int i = 0; i < 100000; ++i) text += static_cast<char>('0' + i % 10);
  SendString(text);
  EXPECT_EQ(Sent(), text);
}

TEST_F(SerialSend, CallerXoffHoldsTheDoorUntilXon) {
  Open(1);
  SetCarrierMode(1);
  hw::testing::CallerSends(1, "\x13");
  EXPECT_EQ(TransmitPausedNow(), 1);
  hw::testing::DropCarrier(1);
  EXPECT_EQ(SendByte('a'), 0) << "the held byte is abandoned once the carrier is gone";
  EXPECT_EQ(Sent(), "");
  hw::testing::AttachMemoryWire(1);  // a caller again, still holding the door
  EXPECT_EQ(TransmitPausedNow(), 1);
  hw::testing::CallerSends(1, "\x11");
  EXPECT_EQ(TransmitPausedNow(), 0);
  EXPECT_EQ(SendByte('b'), 1);
  EXPECT_EQ(Sent(), "b");
}

int gBreakerTurns = 0;
double gBreakAt = 0;  // manual-clock second from which the door has a way out due
bool BreakWhenDue() {
  ++gBreakerTurns;
  return hw::MonotonicSeconds() >= gBreakAt;
}

// A way out the door has due gives up a byte held by the caller's XOFF, as a lost carrier does;
// the wait until then halts instead of spinning, so the clock moves a second a turn.
TEST_F(SerialSend, WayOutDueGivesUpAByteHeldByXoff) {
  hw::testing::UseManualClock({2026, 12, 23, 10, 0, 0});
  Open(3);
  SetCarrierMode(1);
  hw::testing::CallerSends(1, "\x13");
  gBreakerTurns = 0;
  gBreakAt = hw::MonotonicSeconds() + 5;
  SendWaitBreakHook = BreakWhenDue;
  EXPECT_EQ(SendByte('a'), 0);
  EXPECT_EQ(Sent(), "");
  EXPECT_GE(hw::MonotonicSeconds(), gBreakAt);
  EXPECT_LE(gBreakerTurns, 7) << "the XON wait spins instead of halting";
  SendString("bc");
  EXPECT_EQ(Sent(), "") << "every later held byte is given up too";
  EXPECT_EQ(gNotices, 0) << "mode 1 raises no notice";
}

TEST_F(SerialSend, BytesWhoseConditionsAreMetGoOutWhateverTheBreaker) {
  Open(3);
  SetCarrierMode(1);
  gBreakAt = 0;
  SendWaitBreakHook = BreakWhenDue;
  SendString("abc");
  EXPECT_EQ(Sent(), "abc");
}

TEST_F(SerialSend, ModeOneKeepsWritingWithoutCarrier) {
  Open(3);
  SetCarrierMode(1);
  hw::testing::DropCarrier(1);
  SendString("abc");
  EXPECT_EQ(Sent(), "abc");
  EXPECT_EQ(gNotices, 0);
}

TEST_F(SerialSend, ModeTwoStopsAtTheFirstByteFoundWithoutCarrier) {
  Open(3);
  SetCarrierMode(2);
  hw::testing::DropCarrier(1);
  SendString("abc");
  EXPECT_EQ(Sent(), "a") << "a byte whose conditions are met is still sent";
  EXPECT_EQ(gNotices, 1);
}

TEST_F(SerialSend, CarrierLostFollowsDcd) {
  Open(3);
  EXPECT_EQ(CarrierLost(), 0);
  hw::testing::DropCarrier(1);
  EXPECT_EQ(CarrierLost(), 1);
  ClosePort();
  EXPECT_EQ(CarrierLost(), 0) << "a closed port is local for the rest of the run";
}

// A serial device whose modem drops CTS while the wire still holds bytes the driver wrote before
// (the device's own buffer was full): with hardware flow none of them goes until CTS is back, and
// the device is told to check CTS itself. Without it they go, as the line then ignores CTS. The
// port's close changes nothing of that: the closing lines written before it wait too.
TEST_F(SerialSend, HardwareFlowHoldsWhatTheWireHoldsWhileCtsIsOff) {
  for (int flow : {3, 1}) {
    SCOPED_TRACE(flow);
    TearDown();
    SetUp();
    hw::testing::UseManualClock({2026, 12, 23, 10, 0, 0});
    Open(flow);
    hw::testing::SetModemLines(1, true, true, true);
    EXPECT_EQ(hw::testing::LineDeviceHardwareFlow(1), flow == 3);
    hw::testing::SetLineDeviceFull(1, true);
    SendString("hello");  // CTS was on: the driver wrote them, the wire holds them
    hw::testing::SetModemLines(1, false, true, true);
    hw::testing::SetLineDeviceFull(1, false);
    hw::IdleSeconds(1);
    EXPECT_EQ(Sent(), flow == 3 ? "" : "hello");
    hw::testing::SetModemLines(1, true, true, true);
    hw::IdleSeconds(0.1);  // CTS is looked at again within this
    EXPECT_EQ(Sent(), flow == 3 ? "hello" : "");

    hw::testing::SetLineDeviceFull(1, true);
    SendString("closing");
    hw::testing::SetModemLines(1, false, true, true);
    hw::testing::SetLineDeviceFull(1, false);
    ClosePort();
    hw::IdleSeconds(1);
    EXPECT_EQ(hw::testing::LineDeviceHardwareFlow(1), flow == 3);
    EXPECT_EQ(Sent(), flow == 3 ? "" : "closing");
    hw::testing::SetModemLines(1, true, true, true);
    hw::IdleSeconds(0.1);
    EXPECT_EQ(Sent(), flow == 3 ? "closing" : "");
  }
}

// The closing lines are still in the wire when the close puts the device's own rate back: they
// leave first, at the rate they were sent at, as they had left the chip; the message sent after
// the close goes at the device's own.
TEST_F(SerialSend, BytesSentBeforeTheRateGoesBackLeaveAtTheirRate) {
  Open(3);
  hw::testing::SetModemLines(1, true, true, true);  // a serial device: it takes rates
  const std::string closing = "Please wait for the BBS to reload . . .";
  SendString(closing);
  ClosePort();
  EXPECT_EQ(hw::testing::BytesReachedAtLineSettings(1), std::vector<std::size_t>{closing.size()});
  SendString("bye");
  EXPECT_EQ(Sent(), closing + "bye");
}

// A modem that holds CTS off (a three-wire cable) for a few seconds of the door's clock, which
// moves only while the door sleeps, on a slow line whose device buffer is full: the string waits
// in the wire, and no write to the line moves. Without hardware flow CTS means nothing: a few
// kilobytes go into the wire at once, though each byte's carrier check reads MSR and sees CTS
// off. With it, the door sleeps until CTS is back, then sends the whole string.
TEST_F(SerialSend, CtsOffPacesTheDoorOnlyWithHardwareFlow) {
  constexpr double kCtsOffSeconds = 5;
  std::string text;
  for (int i = 0; i < 4096; ++i) text += static_cast<char>('a' + i % 26);
  for (int flow : {0, 1, 2, 3}) {
    SCOPED_TRACE(flow);
    TearDown();
    SetUp();
    hw::testing::UseManualClock({2026, 12, 23, 10, 0, 0});
    Open(flow);
    const double start = hw::MonotonicSeconds();
    hw::testing::DropCallerCts(1, kCtsOffSeconds);
    hw::testing::SetLineDeviceFull(1, true);
    SendString(text);
    const double took = hw::MonotonicSeconds() - start;
    hw::testing::SetLineDeviceFull(1, false);
    hw::IdleSeconds(0.1);  // CTS is back by now for every flow mode
    EXPECT_EQ(Sent(), text);
    if (flow >= 2) {
      EXPECT_GE(took, kCtsOffSeconds);
      EXPECT_LT(took, kCtsOffSeconds + 0.1) << "CTS back is seen within a wait turn or two";
    } else {
      EXPECT_LT(took, 0.1) << "no sleep for a byte whose only check is the carrier";
    }
  }
}

// The ways out of the CTS and XON waits, on the manual clock: two seconds into the wait the
// carrier drops or the BBS asks the door to end, and the byte is given up within a bound: 60 ms
// for CTS (the 20 ms line wait the event came in, then the next turn's CTS and carrier reads,
// each a line wait while CTS is off), the one-second halt the event came in for XON. Just past
// the bound the hold is lifted, so a wait that missed its way out sends the byte instead of
// hanging the test.
enum class Hold { Cts, Xoff };
enum class WayOut { CarrierLost, Termination };
struct HeldSend {
  Hold hold;
  WayOut wayOut;
  double eventAt, liftAt;
  bool fired, lifted;
};
HeldSend* gHeld = nullptr;

void PlayHeldSend(void*) {
  HeldSend* h = gHeld;
  if (!h) return;
  const double now = hw::MonotonicSeconds();
  const bool ctsOn = h->hold != Hold::Cts;
  if (!h->fired && now >= h->eventAt) {
    h->fired = true;
    if (h->wayOut == WayOut::CarrierLost) hw::testing::SetModemLines(1, ctsOn, true, false);
    else std::raise(SIGTERM);
  }
  if (h->fired && !h->lifted && now >= h->liftAt) {
    h->lifted = true;
    if (h->hold == Hold::Cts)
      hw::testing::SetModemLines(1, true, true, h->wayOut != WayOut::CarrierLost);
    else hw::testing::CallerSends(1, "\x11");
  }
}

TEST_F(SerialSend, HeldByteIsGivenUpWithinOneWaitTurnOfAWayOut) {
  struct Case {
    Hold hold;
    WayOut wayOut;
    double bound;
  } cases[] = {{Hold::Cts, WayOut::CarrierLost, 0.06},
               {Hold::Cts, WayOut::Termination, 0.06},
               {Hold::Xoff, WayOut::CarrierLost, 1.0},
               {Hold::Xoff, WayOut::Termination, 1.0}};
  hw::AddBeforeSleepHook(PlayHeldSend, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << (c.hold == Hold::Cts ? "CTS" : "XON") << " wait, "
                 << (c.wayOut == WayOut::CarrierLost ? "carrier lost" : "termination"));
    TearDown();
    SetUp();
    hw::testing::UseManualClock({2026, 12, 23, 10, 0, 0});
    hw::InstallSignalHandling("TRIWAVES.ERR", "Test");
    Open(3);
    SetCarrierMode(1);
    hw::testing::SetModemLines(1, c.hold != Hold::Cts, true, true);
    if (c.hold == Hold::Xoff) hw::testing::CallerSends(1, "\x13");
    const double start = hw::MonotonicSeconds();
    HeldSend held{c.hold, c.wayOut, start + 2, start + 2 + c.bound + 0.01, false, false};
    gHeld = &held;
    const int sent = SendByte('a');
    const double givenUpAt = hw::MonotonicSeconds();
    gHeld = nullptr;
    hw::testing::ResetMachine();  // the signal handlers and the request go
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(Sent(), "");
    EXPECT_TRUE(held.fired);
    EXPECT_FALSE(held.lifted) << "the wait missed its way out";
    EXPECT_LE(givenUpAt - held.eventAt, c.bound + 1e-9);
  }
}

// Nothing plugged in: no CTS, no DCD. Mode 1 gives the byte up instead of waiting for ever.
TEST_F(SerialSend, NoCableMeansNoCtsAndTheByteIsAbandoned) {
  OpenPort(2, 0, 8, 0, 2400, 2);
  SetCarrierMode(1);
  EXPECT_EQ(SendByte('a'), 0);
  EXPECT_EQ(CarrierLost(), 1);
}

}  // namespace
