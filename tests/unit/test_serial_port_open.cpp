// OpenPort and ClosePort at register level: which ports, in which order, and what comes back.
#include <algorithm>

#include "line_test_fixture.h"

namespace {

using line_test::In;
using line_test::LineTest;
using line_test::Out;
using line_test::Trace;

class SerialOpen : public LineTest {
 protected:
  // The accesses without the values read, which depend on the line's state.
  static Trace WithoutReadValues(Trace trace) {
    for (auto& access : trace)
      if (!access.write) access.value = 0;
    return trace;
  }
  static bool Touches(const Trace& trace, std::uint16_t port) {
    return std::any_of(trace.begin(), trace.end(),
                       [port](const hw::BusAccess& a) { return a.port == port; });
  }
  Trace trace_;
};

TEST_F(SerialOpen, Port2At19200WithBothFlowControlsFollowsTheRegisterOrder) {
  hw::testing::AttachMemoryWire(2);
  hw::TraceBus(&trace_);
  OpenPort(2, 0, 8, 0, 19200, 3);
  hw::TraceBus(nullptr);
  const Trace expected = {
      In(0x2FB, 0),     Out(0x2FB, 0x83),  // save LCR, divisor latch visible
      In(0x2F8, 0),     In(0x2F9, 0),  // save the divisor
      Out(0x2F8, 6),    Out(0x2F9, 0),  // 115200 / 19200
      Out(0x2FB, 0x03),  // 8 data bits, no parity, one stop bit
      In(0x2FC, 0),     Out(0x2FC, 0x0B),  // DTR, RTS, OUT2
      In(0x21, 0),      Out(0x21, 0xF8 & ~0x08),
      In(0x2F9, 0),     Out(0x2F9, 0x01),  // received-data interrupt only
      Out(0x20, 0x20),  In(0x2F8, 0),
      In(0x2FA, 0),     In(0x2FD, 0),
      In(0x2FE, 0),
  };
  EXPECT_EQ(WithoutReadValues(trace_), expected);
  EXPECT_EQ(hw::GetVector(11), &ReceiveInterrupt);
  EXPECT_EQ(SerialPortFields().XonXoffFlow, 1);
  EXPECT_EQ(SerialPortFields().RtsCtsFlow, 1);
  EXPECT_TRUE(SerialPortFields().PortOpen);
}

TEST_F(SerialOpen, ClosePutsVectorMaskIerMcrAndLineSettingsBack) {
  // The port as some other program left it: 7E1 at 300 bit/s, DTR only, IER 0x0A, IRQ 4 unmasked.
  auto previous = [] {};
  hw::SetVector(12, previous);
  hw::PortOut(0x21, 0xE8);
  hw::PortOut(0x3FB, 0x9A);
  hw::PortOut(0x3F8, 0x80);
  hw::PortOut(0x3F9, 0x01);
  hw::PortOut(0x3FB, 0x1A);
  hw::PortOut(0x3F9, 0x0A);
  hw::PortOut(0x3FC, 0x01);

  OpenPort(1, 0, 8, 0, 2400, 3);
  EXPECT_EQ(hw::PortIn(0x3FB), 0x03);
  hw::TraceBus(&trace_);
  ClosePort();
  hw::TraceBus(nullptr);
  const Trace expected = {
      In(0x21, 0xE8),   Out(0x21, 0xF8),  // left masked
      Out(0x3F9, 0x0A), Out(0x3FC, 0x01), Out(0x3FB, 0x80),
      Out(0x3F8, 0x80), Out(0x3F9, 0x01), Out(0x3FB, 0x1A),
  };
  EXPECT_EQ(trace_, expected);
  EXPECT_EQ(hw::GetVector(12), static_cast<hw::InterruptHandler>(previous));
  EXPECT_FALSE(SerialPortFields().PortOpen);
}

TEST_F(SerialOpen, RateZeroLeavesTheLineSettingsAlone) {
  hw::TraceBus(&trace_);
  OpenPort(1, 0, 8, 0, 0, 0);
  ClosePort();
  hw::TraceBus(nullptr);
  EXPECT_FALSE(Touches(trace_, 0x3FB));
  EXPECT_EQ(std::count_if(trace_.begin(), trace_.end(),
                          [](const hw::BusAccess& a) { return a.port == 0x3F8; }),
            1)
      << "only the stale-byte read of RBR";
}

struct PortCase {
  int port, irq;
  std::uint16_t base;
  std::uint8_t vector, maskBit;
};

TEST_F(SerialOpen, PortNumberOrBaseAddressPicksBaseIrqVectorAndMaskBit) {
  const PortCase cases[] = {
      {1, 0, 0x3F8, 12, 0x10},     {2, 0, 0x2F8, 11, 0x08},     {3, 0, 0x3E8, 12, 0x10},
      {4, 0, 0x2E8, 11, 0x08},     {3, 5, 0x3E8, 13, 0x20},  // a given IRQ wins over the default
      {0x3E8, 5, 0x3E8, 13, 0x20}, {0x2F8, 3, 0x2F8, 11, 0x08},
  };
  for (const PortCase& c : cases) {
    SCOPED_TRACE(c.port);
    hw::ResetLineHardware();
    ResetSerialPort();
    OpenPort(c.port, c.irq, 8, 0, 2400, 0);
    EXPECT_EQ(hw::GetVector(c.vector), &ReceiveInterrupt);
    EXPECT_EQ(hw::PortIn(0x21) & c.maskBit, 0);
    EXPECT_EQ(hw::PortIn(static_cast<std::uint16_t>(c.base + 1)), 0x01);
    EXPECT_EQ(hw::PortIn(static_cast<std::uint16_t>(c.base + 3)), 0x03);
    ClosePort();
    EXPECT_EQ(hw::PortIn(0x21) & c.maskBit, c.maskBit);
  }
}

TEST_F(SerialOpen, DataBitsAndParityCodeMakeTheLineControlValue) {
  const struct {
    int dataBits, parity;
    std::uint8_t lcr;
  } cases[] = {
      {8, 0, 0x03}, {8, 1, 0x0B}, {8, 2, 0x1B}, {7, 2, 0x1A}, {8, 3, 0x1B},
      {8, 4, 0x23}, {8, 5, 0x2B}, {8, 6, 0x33}, {8, 7, 0x3B}, {5, 0, 0x00},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dataBits << " bits, parity " << c.parity);
    hw::ResetLineHardware();
    ResetSerialPort();
    OpenPort(1, 0, c.dataBits, c.parity, 9600, 0);
    EXPECT_EQ(hw::PortIn(0x3FB), c.lcr);
    ClosePort();
  }
}

TEST_F(SerialOpen, BaudDivisorIsTheWholeQuotientOf115200) {
  const struct {
    std::uint32_t rate;
    std::uint16_t divisor;
  } cases[] = {{300, 384}, {2400, 48},  {9600, 12},  {19200, 6},  {38400, 3},
               {57600, 2}, {115200, 1}, {110, 1047}, {230400, 0}, {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(BaudDivisor(c.rate), c.divisor) << c.rate;
}

TEST_F(SerialOpen, FlowCodeSetsTheFlowFlags) {
  const struct {
    int flow, xon, rts;
  } cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {3, 1, 1}, {7, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flow);
    ResetSerialPort();
    OpenPort(1, 0, 8, 0, 0, c.flow);
    EXPECT_EQ(SerialPortFields().XonXoffFlow, c.xon);
    EXPECT_EQ(SerialPortFields().RtsCtsFlow, c.rts);
    ClosePort();
  }
}

TEST_F(SerialOpen, PortZeroTouchesNothingAndSendsNothing) {
  hw::testing::AttachMemoryWire(1);
  hw::TraceBus(&trace_);
  OpenPort(0, 0, 0, 0, 0, 0);
  SendString("hello");
  EXPECT_EQ(SendByte('x'), 1);
  EXPECT_EQ(CarrierLost(), 0);
  ClosePort();
  hw::TraceBus(nullptr);
  EXPECT_TRUE(trace_.empty());
  EXPECT_EQ(SerialPortFields().PortEnabled, 0);
  EXPECT_EQ(hw::testing::TakeSentBytes(1), "");
}

TEST_F(SerialOpen, BeforeAnyOpenNothingIsTouched) {
  hw::TraceBus(&trace_);
  SendString("hello");
  EXPECT_EQ(SendByte('x'), 1);
  EXPECT_EQ(InputReady(), 0);
  EXPECT_EQ(ReadByte(), 0);
  EXPECT_EQ(CarrierLost(), 0);
  SetDtr(0);
  ClosePort();
  hw::TraceBus(nullptr);
  EXPECT_TRUE(trace_.empty());
}

TEST_F(SerialOpen, DtrAndRtsSetWhileOpenStayAfterClose) {
  OpenPort(1, 0, 8, 0, 2400, 0);
  SetDtr(0);
  EXPECT_EQ(hw::PortIn(0x3FC), 0x0A);
  ClosePort();
  EXPECT_EQ(hw::PortIn(0x3FC) & 0x01, 0);
  ResetSerialPort();
  OpenPort(1, 0, 8, 0, 2400, 0);
  SetDtr(1);
  SetRts(0);
  ClosePort();
  EXPECT_EQ(hw::PortIn(0x3FC) & 0x03, 0x01);
}

}  // namespace
