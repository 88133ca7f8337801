// The virtual 8250's register file as a driver sees it at COM1 (0x3F8): power-up state, the
// divisor latch, IIR priorities, the side effects of reads, OUT2 gating and receive gating.
#include "driver/hardware/devices/uart8250.h"
#include "driver/hardware/caller_line.h"
#include "driver/hardware/short_stretch.h"
#include "line_test_fixture.h"

namespace {

using line_test::LineTest;
using line_test::Trace;

constexpr std::uint16_t kRbr = 0x3F8, kIer = 0x3F9, kIir = 0x3FA, kLcr = 0x3FB, kMcr = 0x3FC,
                        kLsr = 0x3FD, kMsr = 0x3FE;
constexpr std::uint8_t kLoopOut2RtsDtr = 0x1B;
constexpr std::uint16_t kComBases[] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};

class Uart : public LineTest {};

TEST_F(Uart, PowersUpAsABbsLeavesThePort) {
  EXPECT_EQ(hw::PortIn(kMcr), 0x0B);  // DTR, RTS, OUT2
  EXPECT_EQ(hw::PortIn(kLsr), 0x60);  // THRE, TEMT
  EXPECT_EQ(hw::PortIn(kIir), 0x01);
  EXPECT_EQ(hw::PortIn(kIer), 0x00);
  EXPECT_EQ(hw::PortIn(kLcr), 0x03);
}

TEST_F(Uart, DivisorLatchSitsBehindLcrBit7) {
  hw::testing::AttachMemoryWire(1);
  hw::PortOut(kIer, 0x05);
  hw::PortOut(kLcr, 0x83);
  hw::PortOut(kRbr, 0x0C);
  hw::PortOut(kIer, 0x01);
  EXPECT_EQ(hw::PortIn(kRbr), 0x0C);
  EXPECT_EQ(hw::PortIn(kIer), 0x01);
  hw::PortOut(kLcr, 0x03);
  EXPECT_EQ(hw::PortIn(kIer), 0x05);  // IER kept through the latch writes
  EXPECT_EQ(hw::testing::TakeSentBytes(1), "");  // DLL writes are not THR writes
  hw::PortOut(kRbr, 'x');
  EXPECT_EQ(hw::testing::TakeSentBytes(1), "x");
}

struct IirCase {
  const char* name;
  std::uint8_t ier;
  bool dataReady, overrun, modemDelta;
  std::uint8_t iir;
};

// Priorities: line status > received data > THRE > modem status.
const IirCase kIirCases[] = {
    {"nothing enabled", 0x00, true, true, true, 0x01},
    {"received data", 0x01, true, false, false, 0x04},
    {"received data enabled, none waiting", 0x01, false, false, true, 0x01},
    {"THRE on enable", 0x02, false, false, false, 0x02},
    {"modem status", 0x08, false, false, true, 0x00},
    {"line status over all", 0x0F, true, true, true, 0x06},
    {"line status not enabled", 0x0B, true, true, true, 0x04},
    {"received data over THRE", 0x03, true, false, false, 0x04},
    {"THRE over modem status", 0x0A, false, false, true, 0x02},
};

TEST_F(Uart, IirShowsTheHighestEnabledSource) {
  for (const IirCase& c : kIirCases) {
    SCOPED_TRACE(c.name);
    hw::ResetLineHardware();
    hw::PortOut(kMcr, kLoopOut2RtsDtr);
    hw::PortIn(kMsr);
    if (c.dataReady) hw::PortOut(kRbr, 'a');
    if (c.overrun) hw::PortOut(kRbr, 'b');
    if (c.modemDelta) hw::PortOut(kMcr, kLoopOut2RtsDtr & ~0x02);  // RTS -> CTS changes
    hw::PortOut(kIer, c.ier);
    EXPECT_EQ(hw::PortIn(kIir), c.iir);
  }
}

TEST_F(Uart, ReadingIirClearsTheThreSourceOnly) {
  hw::PortOut(kIer, 0x02);
  EXPECT_EQ(hw::PortIn(kIir), 0x02);
  EXPECT_EQ(hw::PortIn(kIir), 0x01);
  hw::PortOut(kMcr, kLoopOut2RtsDtr);
  hw::PortOut(kRbr, 'a');  // THR empties again at once
  hw::PortOut(kIer, 0x03);
  EXPECT_EQ(hw::PortIn(kIir), 0x04);
  EXPECT_EQ(hw::PortIn(kIir), 0x04);  // received data stays until RBR is read
  hw::PortIn(kRbr);
  EXPECT_EQ(hw::PortIn(kIir), 0x02);
}

TEST_F(Uart, ReadsClearTheirOwnStatus) {
  hw::PortOut(kMcr, kLoopOut2RtsDtr);
  EXPECT_NE(hw::PortIn(kMsr) & 0x0F, 0);  // loopback changed the inputs
  EXPECT_EQ(hw::PortIn(kMsr) & 0x0F, 0);  // reading MSR cleared the deltas
  hw::PortOut(kRbr, 'a');
  hw::PortOut(kRbr, 'b');
  EXPECT_EQ(hw::PortIn(kLsr) & 0x03, 0x03);  // DR and OE
  EXPECT_EQ(hw::PortIn(kLsr) & 0x03, 0x01);  // reading LSR cleared OE
  EXPECT_EQ(hw::PortIn(kRbr), 'b');
  EXPECT_EQ(hw::PortIn(kLsr) & 0x01, 0x00);  // reading RBR cleared DR
}

TEST_F(Uart, LoopbackTurnsModemOutputsIntoInputs) {
  hw::PortOut(kMcr, 0x1F);
  EXPECT_EQ(hw::PortIn(kMsr) & 0xF0, 0xF0);
  hw::PortOut(kMcr, 0x10);
  EXPECT_EQ(hw::PortIn(kMsr), 0x0F);  // all off: DCTS, DDSR, DDCD and the RI trailing edge
}

// One output at a time, so that no input can follow the wrong output unseen: DTR to DSR, RTS to
// CTS, OUT1 to RI, OUT2 to DCD, each with its own delta bit.
TEST_F(Uart, LoopbackTurnsEachModemOutputIntoItsOwnInput) {
  const struct {
    const char* output;
    std::uint8_t mcr, msr, risingDelta, fallingDelta;
  } cases[] = {
      {"DTR", 0x01, 0x20, 0x02, 0x02},
      {"RTS", 0x02, 0x10, 0x01, 0x01},
      {"OUT1", 0x04, 0x40, 0x00, 0x04},  // RI marks its trailing edge only
      {"OUT2", 0x08, 0x80, 0x08, 0x08},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    hw::PortOut(kMcr, 0x10);
    hw::PortIn(kMsr);  // no delta left from before
    hw::PortOut(kMcr, static_cast<std::uint8_t>(0x10 | c.mcr));
    EXPECT_EQ(hw::PortIn(kMsr), c.msr | c.risingDelta);
    hw::PortOut(kMcr, 0x10);
    EXPECT_EQ(hw::PortIn(kMsr), c.fallingDelta);
  }
}

int gInterrupts = 0;
void CountAndClear() {
  ++gInterrupts;
  hw::PortOut(0x20, 0x20);
  hw::PortIn(kRbr);
}

TEST_F(Uart, Out2GatesTheInterruptOntoThePic) {
  gInterrupts = 0;
  hw::SetVector(12, CountAndClear);
  hw::PortOut(0x21, 0xEF);
  hw::PortOut(kIer, 0x01);
  hw::PortOut(kMcr, 0x13);  // loopback without OUT2
  hw::PortOut(kRbr, 'a');
  EXPECT_EQ(gInterrupts, 0);
  hw::PortOut(kMcr, 0x1B);
  EXPECT_EQ(gInterrupts, 1);
  EXPECT_EQ(hw::PortIn(kLsr) & 0x01, 0);
}

TEST_F(Uart, AByteLeavesTheWireOnlyIntoAFreeRbrWithRtsHigh) {
  hw::testing::AttachMemoryWire(1);
  hw::PortOut(kMcr, 0x09);  // RTS low
  hw::testing::CallerSends(1, "xy");
  EXPECT_EQ(hw::PortIn(kLsr) & 0x01, 0);
  hw::PortOut(kMcr, 0x0B);
  EXPECT_EQ(hw::PortIn(kLsr) & 0x01, 1);
  EXPECT_EQ(hw::PortIn(kRbr), 'x');
  EXPECT_EQ(hw::PortIn(kLsr) & 0x01, 1);  // the next byte came at once
  EXPECT_EQ(hw::PortIn(kRbr), 'y');
  EXPECT_EQ(hw::PortIn(kLsr) & 0x01, 0);
}

TEST_F(Uart, CarrierDropsOnlyAfterTheLastReceivedByteIsRead) {
  hw::testing::AttachMemoryWire(1);
  EXPECT_EQ(hw::PortIn(kMsr) & 0xB0, 0xB0);  // DCD, DSR, CTS
  hw::testing::CallerSends(1, "ab");
  hw::testing::DropCarrier(1);
  EXPECT_EQ(hw::PortIn(kMsr) & 0x88, 0x80);
  hw::PortIn(kRbr);
  EXPECT_EQ(hw::PortIn(kMsr) & 0x88, 0x80);
  hw::PortIn(kRbr);
  EXPECT_EQ(hw::PortIn(kMsr) & 0x88, 0x08);  // DCD off, its delta latched
}

TEST_F(Uart, ComPortsSitAtTheirBasesWithTheirIrqLines) {
  const struct {
    int com;
    std::uint16_t base;
    int vector;
    std::uint8_t unmask;
  } ports[] = {
      {1, 0x3F8, 12, 0xEF}, {2, 0x2F8, 11, 0xF7}, {3, 0x3E8, 12, 0xEF}, {4, 0x2E8, 11, 0xF7}};
  for (const auto& p : ports) {
    SCOPED_TRACE(p.com);
    hw::ResetLineHardware();
    gInterrupts = 0;
    hw::SetVector(static_cast<std::uint8_t>(p.vector), CountAndClear);
    hw::PortOut(0x21, p.unmask);
    hw::testing::AttachMemoryWire(p.com);
    hw::PortOut(static_cast<std::uint16_t>(p.base + 1), 0x01);
    hw::testing::CallerSends(p.com, "z");
    EXPECT_EQ(gInterrupts, 1);
  }
}

int gOnIrq3 = 0, gOnIrq4 = 0;
// Reading IIR clears the THRE source, so the UART's output falls before the EOI.
void CountIrq3() {
  ++gOnIrq3;
  hw::PortIn(kIir);
  hw::PortOut(0x20, 0x20);
}
void CountIrq4() {
  ++gOnIrq4;
  hw::PortIn(kIir);
  hw::PortOut(0x20, 0x20);
}

// Moving the jumper while the UART's output is high pulls the request off the old line and
// raises it on the new one: the old IRQ's handler never runs for it, the new one's does.
TEST_F(Uart, JumperMovedWhileTheOutputIsHighTakesTheRequestAlong) {
  auto requests = [] {
    hw::PortOut(0x20, 0x0A);  // OCW3: read the request register
    return hw::PortIn(0x20) & 0x18;
  };
  gOnIrq3 = gOnIrq4 = 0;
  hw::SetVector(11, CountIrq3);
  hw::SetVector(12, CountIrq4);
  hw::testing::AttachMemoryWire(1);
  hw::PortOut(0x21, 0xFF);
  hw::PortOut(kIer, 0x02);  // THR is empty: the THRE source fires at once
  ASSERT_EQ(requests(), 0x10);
  hw::SetComIrqJumper(1, 3);
  EXPECT_EQ(requests(), 0x08);
  hw::PortOut(0x21, 0xE7);
  EXPECT_EQ(gOnIrq3, 1);
  EXPECT_EQ(gOnIrq4, 0);
  // Moved back while the output is low, the next request goes to IRQ 4 alone.
  hw::SetComIrqJumper(1, 4);
  hw::PortOut(kIer, 0x00);
  hw::PortOut(kIer, 0x02);
  EXPECT_EQ(gOnIrq3, 1);
  EXPECT_EQ(gOnIrq4, 1);
}

// A port of the test's own: what the UART asks of it, and the callbacks it registered.
class TestPort final : public hw::UartPort {
 public:
  void SetHandlers(const hw::UartPortHandlers& h) override {
    handlers = h;
    ++registrations;
  }
  bool HasInput() const override { return !input.empty(); }
  std::uint8_t TakeInput() override {
    const auto b = static_cast<std::uint8_t>(input.front());
    input.erase(0, 1);
    return b;
  }
  bool CanTransmit() const override { return true; }
  void Transmit(std::uint8_t b) override { sent += static_cast<char>(b); }
  bool Drained() const override { return true; }
  hw::PortSendEnd* SendEnd() override { return &end; }
  hw::ModemInputs Modem() const override { return lines; }
  bool HungUp() const override { return false; }
  void SetModemOutputs(bool, bool) override {}
  void SetLineSettings(std::uint16_t, std::uint8_t) override {}
  bool CurrentLineSettings(std::uint16_t&, std::uint8_t&) override { return false; }

  void Arrive(const std::string& bytes) {
    input += bytes;
    handlers.received(handlers.opaque);
  }
  void LinesBecome(hw::ModemInputs now) {
    lines = now;
    handlers.changed(handlers.opaque);
  }

  hw::UartPortHandlers handlers;
  int registrations = 0;
  std::string input, sent;
  hw::ModemInputs lines;
  hw::PortSendEnd end;
};

// A UART off the bus behind the test's own port: it registers its callbacks when plugged in,
// follows what they tell it, and lets go of them when pulled out. Nothing else joins them.
TEST_F(Uart, MeetsItsLineOnlyThroughThePortItRegistersWith) {
  namespace r = hw::uart;  // offsets and bits, not the port addresses above
  TestPort port;
  hw::Uart8250 u;
  hw::UartReset(u, 5);  // a line nothing else uses
  hw::UartPlug(u, &port);
  ASSERT_EQ(port.registrations, 1);
  ASSERT_TRUE(port.handlers.received && port.handlers.changed);
  hw::UartRead(u, r::kMsr);  // the deltas of the plug-in
  hw::UartWrite(u, r::kIer, r::kIerReceived | r::kIerModem);
  port.Arrive("ab");
  EXPECT_EQ(hw::UartRead(u, r::kIir), r::kIirReceived);
  EXPECT_EQ(hw::UartRead(u, r::kRbrThr), 'a');
  EXPECT_EQ(hw::UartRead(u, r::kRbrThr), 'b');
  EXPECT_EQ(hw::UartRead(u, r::kLsr) & r::kLsrDr, 0);
  port.LinesBecome({false, true, true});  // CTS drops
  EXPECT_EQ(hw::UartRead(u, r::kIir), r::kIirModem);
  EXPECT_EQ(hw::UartRead(u, r::kMsr) & (r::kMsrCts | r::kMsrDcts), r::kMsrDcts);
  hw::UartWrite(u, r::kRbrThr, 'x');
  EXPECT_EQ(port.sent, "x");
  hw::UartUnplug(u);
  EXPECT_EQ(port.registrations, 2);
  EXPECT_FALSE(port.handlers.received || port.handlers.changed);
  EXPECT_EQ(hw::UartRead(u, r::kMsr) & r::kMsrDcd, 0) << "nothing plugged in: no carrier";
}

// The bus answers status reads and takes THR writes inline when nothing else would happen; a
// bus trace turns that off. A driver's session must look the same either way, in every flow mode
// on every COM port: the values it reads, the bytes on the wire, the interrupts it takes, and
// where the caller's XOFF and CTS held a string in its middle.
std::string Received() {
  std::string s;
  while (InputReady()) s += static_cast<char>(ReadByte());
  return s;
}

constexpr std::size_t kWireBuffer = 16 * 1024;  // bytes reach the caller as the wire's buffer fills

struct Caller {
  int com = 1;
  std::size_t from = 0;  // bytes it had when the string began
  std::string holds;  // where the door waited for it, and for what
};
Caller gCaller;

// Each turn of a wait of the door's: the caller notes where and for what the door waits, and
// lets it go (XON, CTS on, and reading again).
bool CallerLetsGo() {
  const bool xoff = TransmitPausedNow() != 0;
  gCaller.holds += std::string(xoff ? "XOFF" : "line") + " held at " +
                   std::to_string(hw::testing::BytesDoorSent(gCaller.com) - gCaller.from) + " ";
  if (xoff) hw::testing::CallerSends(gCaller.com, "\x11");
  hw::testing::SetModemLines(gCaller.com, true, true, true);
  hw::testing::SetLineDeviceFull(gCaller.com, false);
  return false;
}

std::string DriverSession(int com, int flow, bool traced) {
  hw::testing::ResetMachine();
  hw::testing::UseManualClock({2026, 12, 23, 10, 0, 0});  // the line's waits take no real time
  hw::ResetLineHardware();
  ResetSerialPort();
  Trace trace;
  if (traced) hw::TraceBus(&trace);
  const std::uint16_t base = kComBases[com - 1];
  std::string seen;
  auto note = [&seen](std::uint8_t value) { seen += std::to_string(value) + " "; };
  hw::testing::AttachMemoryWire(com);
  OpenPort(com, 0, 8, 0, 2400, flow);
  SendString("hello");
  note(hw::PortIn(static_cast<std::uint16_t>(base + 5)));
  note(hw::PortIn(static_cast<std::uint16_t>(base + 6)));
  hw::testing::CallerSends(com, "ab");  // taken by the receive interrupt at the next access
  note(hw::PortIn(static_cast<std::uint16_t>(base + 5)));
  seen += "[" + Received() + "] ";
  std::string big(20000, 'x');  // fills the wire's buffer: the byte that fills it flushes
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  SendString(big);
  hw::testing::CallerSends(com, "c");
  SendString("bye");
  seen += "[" + Received() + "] ";

  // Mid-string: halfway through the wire's first buffer of it the caller sends XOFF and stops
  // reading; halfway through the fourth it drops CTS for a second and stops reading again. It
  // lets the door go whenever the door waits. The bytes it has not read keep the wire busy, so
  // that the door's next bytes would go the short way.
  gCaller = {com, hw::testing::BytesReachedCaller(com), ""};
  hw::testing::WhenCallerHas(com, gCaller.from + kWireBuffer / 2, [com] {
    hw::testing::CallerSends(com, "\x13");
    hw::testing::SetLineDeviceFull(com, true);
  });
  hw::testing::WhenCallerHas(com, gCaller.from + 7 * kWireBuffer / 2, [com] {
    hw::testing::DropCallerCts(com, 1.0);
    hw::testing::SetLineDeviceFull(com, true);
  });
  SendWaitBreakHook = CallerLetsGo;
  SendString(std::string(7 * kWireBuffer, '-'));
  SendWaitBreakHook = nullptr;
  hw::testing::SetLineDeviceFull(com, false);
  seen += "[" + Received() + "] " + gCaller.holds;

  hw::DisableInterrupts();
  hw::testing::CallerSends(com, "d");  // held while interrupts are off, taken at the enable
  note(hw::PortIn(static_cast<std::uint16_t>(base + 5)));
  hw::EnableInterrupts();
  seen += "[" + Received() + "] ";
  hw::PortOut(static_cast<std::uint16_t>(base + 3), 0x83);  // DLAB: base+0 is the divisor latch
  hw::PortOut(base, 0x30);
  hw::PortOut(static_cast<std::uint16_t>(base + 3), 0x03);
  hw::PortOut(static_cast<std::uint16_t>(base + 4), 0x1B);  // loopback: THR comes back in RBR
  hw::PortOut(base, 'L');
  note(hw::PortIn(static_cast<std::uint16_t>(base + 5)));
  note(hw::PortIn(base));
  hw::PortOut(static_cast<std::uint16_t>(base + 4), 0x0B);
  SendString("!");
  hw::TraceBus(nullptr);
  ClosePort();
  return seen + "| " + hw::testing::TakeSentBytes(com);
}

// Where the door waits, in bytes of the string it had sent: the caller acts halfway through a
// buffer, when the door has just filled that buffer; a caller that does not read holds the door
// once the wire holds what it did not read of that buffer and one more buffer besides.
std::string HeldAt(const char* what, double buffers) {
  return std::string(what) + " held at " +
         std::to_string(static_cast<std::size_t>(buffers * kWireBuffer)) + " ";
}

TEST(UartShortPath, ADriverSeesTheSameBusWithOrWithoutATrace) {
  const std::string notReading = HeldAt("line", 2) + HeldAt("line", 2);  // a THRE wait, two turns
  const struct {
    int flow;
    std::string midString;  // what the ring got and where the door waited, in the string's middle
  } modes[] = {
      {0, "[\x13] " + notReading + HeldAt("line", 5) + HeldAt("line", 5)},  // XOFF is a key
      {1, "[] " + HeldAt("XOFF", 1) + HeldAt("line", 5) + HeldAt("line", 5)},
      {2, "[\x13] " + notReading + HeldAt("line", 4)},  // CTS: held at once
      {3, "[] " + HeldAt("XOFF", 1) + HeldAt("line", 4)},
  };
  const std::string dashes(7 * kWireBuffer, '-');
  for (const auto& mode : modes)
    for (int com = 1; com <= 4; ++com) {
      SCOPED_TRACE("flow " + std::to_string(mode.flow) + ", COM" + std::to_string(com));
      const std::string general = DriverSession(com, mode.flow, true);
      EXPECT_EQ(DriverSession(com, mode.flow, false), general);
      EXPECT_NE(general.find("[ab]"), std::string::npos) << general.substr(0, 80);
      EXPECT_NE(general.find("[c] " + mode.midString + "97 [d]"), std::string::npos)
          << general.substr(0, general.find("| "));
      EXPECT_NE(general.find("hello"), std::string::npos);
      EXPECT_NE(general.find("bye" + dashes + "!"), std::string::npos) << "the string went whole";
    }
  hw::testing::ResetMachine();
  hw::ResetLineHardware();
  ResetSerialPort();
}

// The short way's rules hold only as far as the driver keeps them; a debug build checks them.
TEST(UartShortPathDeathTest, ALookupHoldsOnlyUntilTheNextGeneralAccess) {
  const struct {
    const char* between;
    void (*act)();
  } cases[] = {
      {"a general access", [] { hw::PortIn(0x3F9); }},
      {"a caller's byte raising an interrupt", [] { hw::testing::CallerSends(1, "x"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.between);
    hw::testing::ResetMachine();
    hw::ResetLineHardware();
    ResetSerialPort();
    hw::testing::AttachMemoryWire(1);
    OpenPort(1, 0, 8, 0, 2400, 0);
    const auto useStaleLookup = [&c] {
      const hw::ShortStretch bus;
      const hw::ShortPort lsr(0x3FD);
      c.act();
      std::uint8_t value = 0;
      if (bus.Open()) bus.In(lsr, value);
    };
    EXPECT_DEBUG_DEATH(useStaleLookup(), "general access");
    ClosePort();
  }
  hw::testing::ResetMachine();
  hw::ResetLineHardware();
  ResetSerialPort();
}

}  // namespace
