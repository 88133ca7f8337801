// Sending: every byte through THR in order, the caller's XOFF holding the door, and the carrier
// modes deciding what a lost carrier does to a string.
#include "line_test_fixture.h"

namespace {

using line_test::LineTest;

int gNotices = 0;
void CountNotice() { ++gNotices; }

class SerialSend : public LineTest {
 protected:
  void Open(int flow) {
    gNotices = 0;
    CarrierLostHook = CountNotice;
    hw::testing::AttachMemoryWire(1);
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

// Nothing plugged in: no CTS, no DCD. Mode 1 gives the byte up instead of waiting for ever.
TEST_F(SerialSend, NoCableMeansNoCtsAndTheByteIsAbandoned) {
  OpenPort(2, 0, 8, 0, 2400, 2);
  SetCarrierMode(1);
  EXPECT_EQ(SendByte('a'), 0);
  EXPECT_EQ(CarrierLost(), 1);
}

}  // namespace
