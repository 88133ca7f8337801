// Receiving: the interrupt handler fills the ring, flow control holds the caller back at 1536
// waiting bytes and lets it go below 512, and nothing is lost or reordered.
#include "line_test_fixture.h"

namespace {

using line_test::LineTest;

constexpr std::uint16_t kMcr = 0x3FC;

class SerialReceive : public LineTest {
 protected:
  void Open(int flow) {
    hw::testing::AttachMemoryWire(1);
    OpenPort(1, 0, 8, 0, 2400, flow);
    hw::testing::TakeSentBytes(1);
  }
  static bool RtsHigh() { return (hw::PortIn(kMcr) & 0x02) != 0; }
  static std::string Sent() { return hw::testing::TakeSentBytes(1); }
  // Reads until `left` bytes wait, returning what was read.
  static std::string ReadDownTo(int left) {
    std::string s;
    while (RingCountNow() > left) s += static_cast<char>(ReadByte());
    return s;
  }
};

TEST_F(SerialReceive, CallerBytesArriveThroughTheInterruptInOrder) {
  Open(3);
  hw::testing::CallerSends(1, "hello");
  EXPECT_EQ(RingCountNow(), 5);
  EXPECT_EQ(ReadAll(), "hello");
  EXPECT_EQ(RingCountNow(), 0);
  EXPECT_EQ(ReadByte(), 0);  // empty ring: 0, count unchanged
  EXPECT_EQ(RingCountNow(), 0);
}

TEST_F(SerialReceive, NoInterruptRunsInsideADisabledSection) {
  Open(0);
  hw::DisableInterrupts();
  hw::testing::CallerSends(1, "x");
  EXPECT_EQ(RingCountNow(), 0);
  hw::EnableInterrupts();
  EXPECT_EQ(RingCountNow(), 1);
}

TEST_F(SerialReceive, BytesWrittenAcrossTheEndOfTheRingComeOutInOrder) {
  Open(0);
  std::string first = Bytes(2000), second = Bytes(1000, 'A');
  hw::testing::CallerSends(1, first);
  EXPECT_EQ(ReadAll(), first);
  hw::testing::CallerSends(1, second);  // 48 bytes to the end, the rest from the start
  EXPECT_EQ(ReadAll(), second);
}

// Regression: wrapping the write position for an XON that is not stored made an empty ring, read
// to its very end, report a stale byte and a count of -1.
TEST_F(SerialReceive, FlowByteAfterAFullTurnOfTheRingLeavesItEmpty) {
  Open(1);
  hw::testing::CallerSends(1, Bytes(1500));
  ReadAll();
  hw::testing::CallerSends(1, Bytes(548));  // read position now at the very end of the ring
  ReadAll();
  hw::testing::CallerSends(1, "\x11");
  EXPECT_EQ(InputReady(), 0);
  EXPECT_EQ(RingCountNow(), 0);
  hw::testing::CallerSends(1, "z");
  EXPECT_EQ(ReadAll(), "z");
}

TEST_F(SerialReceive, OneXoffAbove1536AndOneXonBelow512) {
  Open(1);
  hw::testing::CallerSends(1, Bytes(1536));
  EXPECT_EQ(Sent(), "");
  hw::testing::CallerSends(1, "x");  // the 1537th waiting byte
  EXPECT_EQ(Sent(), "\x13");
  EXPECT_EQ(XoffSentNow(), 1);
  hw::testing::CallerSends(1, Bytes(100));
  EXPECT_EQ(Sent(), "") << "no second XOFF while one is owed";
  ReadDownTo(512);
  EXPECT_EQ(Sent(), "");
  ReadByte();  // 511 left
  EXPECT_EQ(Sent(), "\x11");
  EXPECT_EQ(XoffSentNow(), 0);
  ReadDownTo(0);
  EXPECT_EQ(Sent(), "");
}

// The handler's XOFF waits for THRE when the wire is full (a caller who stopped reading, then
// pastes): it goes as soon as the wire has room again, after everything sent before it. A way
// out that comes first gives it up; the next byte over the mark tries again.
struct XoffWait {
  int roomAtTurn;  // the wait turn at which the caller reads again (0: never)
  int wayOutAtTurn;  // the wait turn at which the door has a way out due (0: none)
  int turns = 0;
};
XoffWait* gXoffWait = nullptr;
bool XoffWaitTurn() {
  XoffWait& w = *gXoffWait;
  ++w.turns;
  if (w.turns == w.roomAtTurn) hw::testing::SetLineDeviceFull(1, false);
  return w.turns == w.wayOutAtTurn;
}

TEST_F(SerialReceive, HandlersXoffWaitsForRoomOnAFullWire) {
  constexpr std::uint16_t kThr = 0x3F8, kLsr = 0x3FD;
  for (const bool wayOut : {false, true}) {
    SCOPED_TRACE(wayOut ? "a way out first" : "room first");
    TearDown();
    SetUp();
    Open(1);
    hw::testing::SetLineDeviceFull(1, true);
    std::size_t filled = 0;
    for (; hw::PortIn(kLsr) & 0x20; ++filled) hw::PortOut(kThr, 'x');
    ASSERT_GT(filled, 0u);
    XoffWait wait{wayOut ? 0 : 3, wayOut ? 3 : 0};
    gXoffWait = &wait;
    SendWaitBreakHook = XoffWaitTurn;
    hw::testing::CallerSends(1, Bytes(1537));
    SendWaitBreakHook = nullptr;
    gXoffWait = nullptr;
    // The read that ends a turn shows THRE as it was before the wait flushed the wire: one more.
    EXPECT_EQ(wait.turns, wayOut ? 3 : 4) << "the XOFF did not wait for THRE, or waited on";
    EXPECT_EQ(XoffSentNow(), wayOut ? 0 : 1);
    EXPECT_EQ(RingCountNow(), 1537);
    if (wayOut) {
      EXPECT_EQ(Sent(), "");
      hw::testing::SetLineDeviceFull(1, false);
      hw::testing::CallerSends(1, "y");
    }
    const std::string sent = Sent();
    EXPECT_EQ(sent.size(), filled + 1);
    EXPECT_EQ(sent.find('\x13'), filled) << "the XOFF overtook what the wire held";
    EXPECT_EQ(sent.back(), '\x13');
    EXPECT_EQ(XoffSentNow(), 1);
  }
}

TEST_F(SerialReceive, RtsFallsAbove1536AndRisesBelow512HoldingTheRestOnTheWire) {
  Open(2);
  std::string burst = Bytes(3000);
  hw::testing::CallerSends(1, burst);
  // RTS fell at the 1537th byte; the 1538th was already in RBR, as on the chip.
  EXPECT_EQ(RingCountNow(), 1538);
  EXPECT_FALSE(RtsHigh());
  std::string got = ReadDownTo(512);
  EXPECT_FALSE(RtsHigh());
  EXPECT_EQ(RingCountNow(), 512);
  got += static_cast<char>(ReadByte());  // 511 left: RTS up, the wire goes on at once
  EXPECT_EQ(RingCountNow(), 1538);
  EXPECT_FALSE(RtsHigh()) << "and falls again as the ring refills";
  got += ReadAll();
  EXPECT_EQ(got, burst);
  EXPECT_TRUE(RtsHigh());
}

// A flush empties the ring, so it lets the caller go on: otherwise, after a paste longer than the
// ring, the door would never hear the caller again.
TEST_F(SerialReceive, FlushAfterAFloodLetsTheCallerGoOn) {
  struct Case {
    int flow;
    std::string sentByFlush;
  };
  for (const Case& c : {Case{1, "\x11"}, Case{2, ""}, Case{3, "\x11"}}) {
    SCOPED_TRACE(c.flow);
    ResetSerialPort();
    Open(c.flow);
    hw::testing::CallerSends(1, Bytes(3000));
    Sent();  // the XOFF
    FlushInput();
    EXPECT_EQ(Sent(), c.sentByFlush);
    EXPECT_EQ(XoffSentNow(), 0);
    EXPECT_TRUE(RtsHigh());
    EXPECT_EQ(InputReady(), c.flow == 1 ? 0 : 1) << "RTS up: what the wire held comes in";
    FlushInput();
    EXPECT_EQ(Sent(), "") << "nothing owed, nothing sent";
    hw::testing::CallerSends(1, "hi");
    EXPECT_EQ(ReadAll(), "hi");
    ClosePort();
  }
}

// Working through the ring with a carrier check per byte reads status that shows no block: none
// of it sleeps, however long it runs. A status value that shows the driver blocked (no CTS) is a
// line wait and sleeps at once.
TEST_F(SerialReceive, OnlyAStatusThatShowsABlockSleeps) {
  hw::testing::UseManualClock({2026, 12, 23, 10, 0, 0});
  Open(3);
  hw::testing::CallerSends(1, Bytes(1500));
  const double start = hw::MonotonicSeconds();
  int checks = 0;
  while (InputReady()) {
    ReadByte();
    for (int i = 0; i < 50; ++i) checks += CarrierLost() == 0;
  }
  EXPECT_EQ(checks, 1500 * 50);
  EXPECT_EQ(hw::MonotonicSeconds(), start) << "a drain of the ring slept";
  hw::PortIn(0x2FE);  // COM2's MSR with no cable: no CTS
  EXPECT_GT(hw::MonotonicSeconds(), start);
}

TEST_F(SerialReceive, FlowControlBytesAreConsumedOnlyWithXonXoff) {
  Open(1);
  hw::testing::CallerSends(1,
                           "a\x13"
                           "b\x11"
                           "c");
  EXPECT_EQ(ReadAll(), "abc");
  ClosePort();
  ResetSerialPort();
  Open(2);
  hw::testing::CallerSends(1,
                           "a\x13"
                           "b\x11"
                           "c");
  EXPECT_EQ(ReadAll(),
            "a\x13"
            "b\x11"
            "c");
  EXPECT_EQ(TransmitPausedNow(), 0);
}

// The door is busy (sending, computing) while the caller pastes a megabyte.
TEST_F(SerialReceive, MegabyteBurstWhileTheDoorIsBusyArrivesCompleteAndInOrder) {
  Open(2);
  std::string burst;
  for (int i = 0; i < 1 << 20; ++i) burst += static_cast<char>((i * 7 + i / 256) & 0xFF);
  hw::testing::CallerSends(1, burst);
  SendString("busy");
  std::string got;
  got.reserve(burst.size());
  while (InputReady()) got += static_cast<char>(ReadByte());
  EXPECT_EQ(got.size(), burst.size());
  EXPECT_TRUE(got == burst);
  EXPECT_EQ(RingOverrunsNow(), 0);
}

TEST_F(SerialReceive, WithoutFlowControlAFullRingNeverOverwritesUnreadBytes) {
  Open(0);
  std::string burst = Bytes(3000);
  hw::testing::CallerSends(1, burst);
  EXPECT_EQ(RingCountNow(), 2047);
  EXPECT_EQ(RingOverrunsNow(), 3000 - 2047);
  EXPECT_EQ(ReadAll(), burst.substr(0, 2047));
}

TEST_F(SerialReceive, FlushInputEmptiesTheRing) {
  Open(3);
  hw::testing::CallerSends(1, "abc");
  FlushInput();
  EXPECT_EQ(InputReady(), 0);
  EXPECT_EQ(RingCountNow(), 0);
  hw::testing::CallerSends(1, "d");
  EXPECT_EQ(ReadAll(), "d");
}

int gCarrierNotices = 0;
void CountCarrierNotice() { ++gCarrierNotices; }

TEST_F(SerialReceive, CarrierDropsOnlyOnceEveryHeldByteIsRead) {
  Open(2);
  SetCarrierMode(1);
  hw::testing::CallerSends(1, Bytes(2000));
  hw::testing::DropCarrier(1);
  EXPECT_EQ(CarrierLost(), 0) << "bytes still wait on the wire";
  EXPECT_EQ(ReadAll().size(), 2000u);
  EXPECT_EQ(CarrierLost(), 1);
}

TEST_F(SerialReceive, ModeTwoInputPollReportsNothingAndNotifiesOnALostCarrier) {
  gCarrierNotices = 0;
  CarrierLostHook = CountCarrierNotice;
  Open(0);
  hw::testing::DropCarrier(1);
  EXPECT_EQ(InputReady(), 0);
  EXPECT_EQ(gCarrierNotices, 1);
  SetCarrierMode(1);
  EXPECT_EQ(InputReady(), 0);
  EXPECT_EQ(gCarrierNotices, 1);
}

}  // namespace
