// SerialPort: the door's 8250 driver, at the level of UART and interrupt-controller registers.
// Receiving is interrupt driven into a 2048-byte ring with XON/XOFF and RTS/CTS flow control
// towards the caller; sending polls the UART a byte at a time.
#include "driver/serial_port.h"

#include <atomic>
#include <cassert>
#include <cstdint>

#include "driver/hardware/hardware.h"
#include "driver/hardware/short_stretch.h"
#include "driver/machine.h"

CarrierLostNotice CarrierLostHook = nullptr;
SendWaitBreaker SendWaitBreakHook = nullptr;

namespace {

constexpr int kRingSize = 2048;
constexpr int kFlowStopAbove = 1536;  // more waiting than this holds the caller back
constexpr int kFlowResumeBelow = 512;  // fewer waiting than this lets the caller go on

constexpr std::uint8_t kXon = 0x11, kXoff = 0x13;
// The caller's XON, a key, a signal or a line event ends the halt at once; the time checks of a
// way out are seconds-grained.
constexpr double kXonWaitSeconds = 1.0;
constexpr std::uint16_t kPicCommand = 0x20, kPicMask = 0x21;
constexpr std::uint8_t kEndOfInterrupt = 0x20;

constexpr std::uint8_t kIerReceived = 0x01;
constexpr std::uint8_t kLcrDlab = 0x80;
constexpr std::uint8_t kMcrDtr = 0x01, kMcrRts = 0x02, kMcrOut2 = 0x08;
constexpr std::uint8_t kLsrThre = 0x20;
constexpr std::uint8_t kMsrCts = 0x10, kMsrDcd = 0x80;

struct StandardPort {
  std::uint16_t base;
  int irq;
};
constexpr StandardPort kStandardPorts[] = {{0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}, {0x2E8, 3}};

struct Registers {
  std::uint16_t rbr, thr, dll, ier, dlm, iir, lcr, mcr, lsr, msr;
};

struct Driver {
  SerialPortState fields;
  // Shared with ReceiveInterrupt: each side writes only its own position; the count and the
  // flags are changed by both, so they are atomics.
  std::atomic<int> transmitPaused{0};
  std::atomic<int> xoffSent{0};
  std::atomic<int> ringCount{0};
  std::atomic<int> writePos{0};
  std::atomic<int> readPos{0};
  std::atomic<int> overruns{0};
  std::uint8_t ring[kRingSize] = {};

  std::uint16_t base = 0;
  Registers reg{};
  std::uint8_t irq = 0, maskBit = 0, vector = 0;
  std::uint32_t rate = 0;
  std::uint8_t lineControl = 0;
  hw::InterruptHandler savedVector = nullptr;
  // OpenPort set the registers up. Sending polls the UART, so it still works once ClosePort has
  // put vector, mask and UART back: the door's last words go out that way.
  bool registersSet = false;
  std::uint8_t savedMcr = 0, savedIer = 0, savedLcr = 0, savedDll = 0, savedDlm = 0;
};

Driver gPort;

bool PortReady() { return gPort.fields.PortEnabled && gPort.fields.PortOpen; }
// Sending needs only a UART to poll: before any OpenPort there is none, and nothing is sent.
bool CanSend() { return gPort.fields.PortEnabled && gPort.registersSet; }

bool CarrierPresent() { return (hw::PortIn(gPort.reg.msr) & kMsrDcd) != 0; }

// Inside every line wait: a lost carrier abandons it unless carrier mode 0. So do the BBS asking
// the door to end (SIGTERM) and any other way out the door has due: a caller holding XOFF must
// not keep it from closing.
bool LineWaitAbandoned() {
  return (!CarrierPresent() && gPort.fields.CarrierMode != 0) || TerminationRequested() ||
         (SendWaitBreakHook && SendWaitBreakHook());
}

void RaiseCarrierLost() {
  if (CarrierLostHook) CarrierLostHook();
}

void SetRegisterAddresses(std::uint16_t base) {
  gPort.base = base;
  auto at = [base](int offset) { return static_cast<std::uint16_t>(base + offset); };
  gPort.reg = {at(0), at(0), at(0), at(1), at(1), at(2), at(3), at(4), at(5), at(6)};
}

// Parity code 2 is even (bits 3 and 4); any other code goes into bits 3-5 as it is.
std::uint8_t ParityBits(int parity) {
  if (parity == 2) return 0x18;
  return static_cast<std::uint8_t>((parity << 3) & 0x38);
}

void ProgramLine(int dataBits, int parity, std::uint32_t rate) {
  gPort.rate = rate;
  gPort.savedLcr = hw::PortIn(gPort.reg.lcr);
  std::uint8_t value = ParityBits(parity);  // bit 2 clear: one stop bit; bit 6 clear
  value |= static_cast<std::uint8_t>((dataBits - 1) & 3);
  value |= kLcrDlab;
  gPort.lineControl = value;
  hw::PortOut(gPort.reg.lcr, value);  // divisor latch visible
  gPort.savedDll = hw::PortIn(gPort.reg.dll);
  gPort.savedDlm = hw::PortIn(gPort.reg.dlm);
  std::uint16_t divisor = BaudDivisor(rate);
  hw::PortOut(gPort.reg.dll, static_cast<std::uint8_t>(divisor & 0xFF));
  hw::PortOut(gPort.reg.dlm, static_cast<std::uint8_t>(divisor >> 8));
  gPort.lineControl = static_cast<std::uint8_t>(value & ~kLcrDlab);
  hw::PortOut(gPort.reg.lcr, gPort.lineControl);
}

void SetMaskBit(bool masked) {
  hw::DisableInterrupts();
  std::uint8_t mask = hw::PortIn(kPicMask);
  mask = masked ? static_cast<std::uint8_t>(mask | gPort.maskBit)
                : static_cast<std::uint8_t>(mask & ~gPort.maskBit);
  hw::PortOut(kPicMask, mask);
  hw::EnableInterrupts();
}

void StoreReceived(std::uint8_t c) {
  // Equal positions mean an empty ring, so it holds at most one byte less than its size; a
  // byte that finds it full is never written over unread data.
  if (gPort.ringCount.load(std::memory_order_relaxed) >= kRingSize - 1) {
    gPort.overruns.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  // The end of the ring wraps to the start just before the position is used. Wrapping it for a
  // byte that is not stored would make a ring read to its very end look full of old bytes.
  int w = gPort.writePos.load(std::memory_order_relaxed);
  if (w == kRingSize) w = 0;
  gPort.ring[w] = c;
  gPort.writePos.store(w + 1, std::memory_order_release);
  gPort.ringCount.fetch_add(1, std::memory_order_acq_rel);
}

// Sets or clears one MCR bit only when it is not already so.
void SetMcrBit(std::uint8_t bit, bool on) {
  std::uint8_t mcr = hw::PortIn(gPort.reg.mcr);
  if (((mcr & bit) != 0) == on) return;
  hw::PortOut(gPort.reg.mcr,
              on ? static_cast<std::uint8_t>(mcr | bit) : static_cast<std::uint8_t>(mcr & ~bit));
}

}  // namespace

namespace {

// The ring emptied; true when the door owes the caller an XON (it had sent XOFF).
bool EmptyRing() {
  hw::DisableInterrupts();  // the fields change together as far as the handler can see
  gPort.readPos.store(0);
  gPort.writePos.store(0);
  gPort.ringCount.store(0);
  const bool owedXon = gPort.xoffSent.exchange(0) != 0;
  hw::EnableInterrupts();
  return owedXon;
}

// XON or XOFF straight into THR once it is empty; false when a way out came first.
bool SendFlowControlByte(std::uint8_t b) {
  while (!(hw::PortIn(gPort.reg.lsr) & kLsrThre))
    if (LineWaitAbandoned()) return false;
  hw::PortOut(gPort.reg.thr, b);
  return true;
}

}  // namespace

int StandardIrq(int port) { return port >= 1 && port <= 4 ? kStandardPorts[port - 1].irq : 0; }

std::uint16_t BaudDivisor(std::uint32_t rate) {
  if (rate == 0) return 0;  // no rate: no division
  std::uint32_t q = 115200u / rate;
  return q > 0xFFFF ? 0xFFFF
                    : static_cast<std::uint16_t>(q);  // rate 1: the slowest the latch holds
}

int OpenPort(int port, int irq, int dataBits, int parity, std::uint32_t rate, int flow) {
  if (port == 0) {
    gPort.fields.PortEnabled = 0;
    return 0;
  }
  if (flow != 0 && flow != 2) gPort.fields.XonXoffFlow = 1;
  if (FlowUsesRtsCts(flow)) gPort.fields.RtsCtsFlow = 1;
  std::uint16_t base = static_cast<std::uint16_t>(port);
  if (port >= 1 && port <= 4) {
    base = kStandardPorts[port - 1].base;
    if (irq == 0) irq = kStandardPorts[port - 1].irq;
  }
  SetRegisterAddresses(base);
  gPort.registersSet = true;
  gPort.irq = static_cast<std::uint8_t>(irq);
  gPort.maskBit =
      static_cast<std::uint8_t>(irq >= 0 && irq < 8 ? 1u << irq : 0u);  // only the first PIC
  gPort.vector = static_cast<std::uint8_t>((irq + 8) & 0xFF);
  gPort.rate = 0;
  if (rate != 0) ProgramLine(dataBits, parity, rate);

  gPort.savedVector = hw::GetVector(gPort.vector);
  hw::SetVector(gPort.vector, ReceiveInterrupt);
  gPort.fields.PortOpen = true;

  gPort.savedMcr = hw::PortIn(gPort.reg.mcr);
  hw::PortOut(gPort.reg.mcr,
              static_cast<std::uint8_t>(gPort.savedMcr | kMcrDtr | kMcrRts | kMcrOut2));
  SetMaskBit(false);
  gPort.savedIer = hw::PortIn(gPort.reg.ier);
  hw::PortOut(gPort.reg.ier, kIerReceived);
  hw::PortOut(kPicCommand, kEndOfInterrupt);  // a request already pending cannot block the line

  // Stale received byte and stale status go.
  hw::PortIn(gPort.reg.rbr);
  hw::PortIn(gPort.reg.iir);
  hw::PortIn(gPort.reg.lsr);
  return hw::PortIn(gPort.reg.msr);
}

void ClosePort() {
  if (!gPort.fields.PortOpen) return;
  hw::SetVector(gPort.vector, gPort.savedVector);
  SetMaskBit(true);  // left masked whatever it was before
  hw::PortOut(gPort.reg.ier, gPort.savedIer);
  hw::PortOut(gPort.reg.mcr, gPort.savedMcr);
  if (gPort.rate != 0) {
    hw::PortOut(gPort.reg.lcr, kLcrDlab);
    hw::PortOut(gPort.reg.dll, gPort.savedDll);
    hw::PortOut(gPort.reg.dlm, gPort.savedDlm);
    hw::PortOut(gPort.reg.lcr, gPort.savedLcr);
  }
  gPort.fields.PortOpen = false;
}

void ReceiveInterrupt() {
  hw::PortOut(kPicCommand, kEndOfInterrupt);
  std::uint8_t c = hw::PortIn(gPort.reg.rbr);  // exactly one byte per interrupt
  bool control = false;
  if (gPort.fields.XonXoffFlow) {
    if (c == kXoff) {
      gPort.transmitPaused.store(1);
      control = true;
    } else if (c == kXon) {
      gPort.transmitPaused.store(0);
      control = true;
    }
  }
  if (!control) StoreReceived(c);
  int waiting = gPort.ringCount.load();
  if (gPort.fields.XonXoffFlow && !gPort.xoffSent.load() && waiting > kFlowStopAbove) {
    if (SendFlowControlByte(kXoff)) gPort.xoffSent.store(1);
  }
  if (gPort.fields.RtsCtsFlow && waiting > kFlowStopAbove) SetMcrBit(kMcrRts, false);
}

int ReadByte() {
  int r = gPort.readPos.load(std::memory_order_relaxed);
  if (r == gPort.writePos.load(std::memory_order_acquire)) return 0;
  if (r == kRingSize) r = 0;
  int waiting = gPort.ringCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (gPort.fields.PortOpen) {
    if (gPort.xoffSent.load() && waiting < kFlowResumeBelow) {
      gPort.xoffSent.store(0);
      SendByte(kXon);
    }
    if (gPort.fields.RtsCtsFlow && waiting < kFlowResumeBelow) SetMcrBit(kMcrRts, true);
  }
  std::uint8_t b = gPort.ring[r];
  gPort.readPos.store(r + 1, std::memory_order_release);
  return b;
}

int InputReady() {
  if (gPort.fields.PortOpen && gPort.fields.CarrierMode == 2 && !CarrierPresent()) {
    RaiseCarrierLost();
    return 0;
  }
  return gPort.readPos.load(std::memory_order_relaxed) !=
                 gPort.writePos.load(std::memory_order_acquire)
             ? 1
             : 0;
}

// An empty ring holds nobody back: a hold left in place here would wait for a read that never
// comes, and the door would not hear the caller again.
void FlushInput() {
  const bool owedXon = EmptyRing() && gPort.fields.PortOpen;
  if (!gPort.fields.PortOpen) return;
  if (owedXon) SendByte(kXon);
  if (gPort.fields.RtsCtsFlow) SetMcrBit(kMcrRts, true);
}

namespace {

// A caller who sent XOFF and then more than the ring holds: RTS (or the door's own XOFF) now holds
// the rest back, the caller's XON with it, and the send would wait for ever. The bytes typed
// ahead are let go, as a prompt's flush lets them go, so that the XON can come through.
void ReleaseCallerWhileHeld() {
  if (gPort.ringCount.load() <= kFlowStopAbove) return;
  // A flow-control byte goes out even while the caller holds the door's output.
  if (EmptyRing()) SendFlowControlByte(kXon);
  if (gPort.fields.RtsCtsFlow) SetMcrBit(kMcrRts, true);
}

// How one step of a byte's send ended.
enum class Step {
  Sent,  // the byte went (and, where checked, the carrier is there)
  GaveUp,  // a wait was given up for a way out: the byte did not go
  Declined,  // the short way could not take the byte; nothing changed, it goes again
  SentLeftShort,  // the byte went; the short way could not look at the carrier (it ended at
  // its STI, or MSR holds a change to clear): that check goes the general way
  NoCarrier,  // the byte went, and the carrier is gone
};

// What a wait turn does when a check finds the line not ready.
enum class Turn { Again, GaveUp, Declined };

// The send protocol, once for both ways of reaching the bus: CTS (with RTS/CTS flow), the
// caller's XON, then THRE and the THR write with no interrupt between them (the handler's XOFF
// must not slip in).
template <class Way>
Step WriteByteVia(Way& way, std::uint8_t b) {
  std::uint8_t status;
  if (way.CtsFlow())
    for (;;) {
      if (!way.ReadMsr(status)) return Step::Declined;
      if (status & kMsrCts) break;
      if (const Turn t = way.LineWaitTurn(); t != Turn::Again)
        return t == Turn::GaveUp ? Step::GaveUp : Step::Declined;
    }
  // Cleared by the handler when the caller sends XON.
  while (way.CallerHoldsSend())
    if (const Turn t = way.XonWaitTurn(); t != Turn::Again)
      return t == Turn::GaveUp ? Step::GaveUp : Step::Declined;
  for (;;) {
    way.Cli();
    if (!way.ReadLsr(status)) {
      way.Sti();  // nothing was done: nothing can be due
      return Step::Declined;
    }
    if (status & kLsrThre) {
      if (!way.WriteThr(b)) {
        way.Sti();
        return Step::Declined;
      }
      return way.Sti() ? Step::Sent : Step::SentLeftShort;
    }
    way.Sti();
    if (const Turn t = way.LineWaitTurn(); t != Turn::Again)
      return t == Turn::GaveUp ? Step::GaveUp : Step::Declined;
  }
}

// After a byte of a string went: is the carrier still there?
template <class Way>
Step CarrierVia(Way& way) {
  std::uint8_t status;
  if (!way.ReadMsr(status)) return Step::SentLeftShort;
  return (status & kMsrDcd) ? Step::Sent : Step::NoCarrier;
}

template <class Way>
Step SendStringByteVia(Way& way, std::uint8_t b) {
  const Step step = WriteByteVia(way, b);
  return step == Step::Sent ? CarrierVia(way) : step;
}

// Every access through the bus's services; every wait waits, until it is given up for a way out.
class GeneralWay {
 public:
  bool CtsFlow() const { return gPort.fields.RtsCtsFlow != 0; }
  bool CallerHoldsSend() const { return gPort.transmitPaused.load(std::memory_order_relaxed) != 0; }
  bool ReadMsr(std::uint8_t& value) const {
    value = hw::PortIn(gPort.reg.msr);
    return true;
  }
  bool ReadLsr(std::uint8_t& value) const {
    value = hw::PortIn(gPort.reg.lsr);
    return true;
  }
  bool WriteThr(std::uint8_t b) const {
    hw::PortOut(gPort.reg.thr, b);
    return true;
  }
  void Cli() const { hw::DisableInterrupts(); }
  bool Sti() const {
    hw::EnableInterrupts();
    return true;
  }
  // A status read that shows the line not ready has already waited for it in the bus.
  Turn LineWaitTurn() const { return LineWaitAbandoned() ? Turn::GaveUp : Turn::Again; }
  // The UART shows nothing of the XON wait, so the CPU halts until the next interrupt or event.
  Turn XonWaitTurn() const {
    if (LineWaitAbandoned()) return Turn::GaveUp;
    ReleaseCallerWhileHeld();
    if (CallerHoldsSend()) hw::Halt(kXonWaitSeconds);
    return Turn::Again;
  }
};

// The accesses the bus answers inline, for a run of bytes: the three ports looked up once, the
// compiler keeps them in registers, and nothing is waited for. The XON flag, which only the
// receive handler changes, is read once: no handler runs inside the run but at its last STI.
template <bool kCtsFlow>
class ShortWay {
 public:
  ShortWay()
      : msr_(gPort.reg.msr),
        lsr_(gPort.reg.lsr),
        thr_(gPort.reg.thr),
        held_(gPort.transmitPaused.load(std::memory_order_relaxed) != 0) {}
  // Whether a THR write can be taken inline at all: no interrupt due, a wire with room.
  bool Open() const { return bus_.Open() && bus_.Appends(thr_); }

  static constexpr bool CtsFlow() { return kCtsFlow; }
  bool CallerHoldsSend() const {
    assert(held_ == (gPort.transmitPaused.load(std::memory_order_relaxed) != 0));
    return held_;
  }
  bool ReadMsr(std::uint8_t& value) const { return bus_.In(msr_, value); }
  bool ReadLsr(std::uint8_t& value) const { return bus_.In(lsr_, value); }
  bool WriteThr(std::uint8_t b) const { return bus_.Out(thr_, b); }
  void Cli() const { bus_.Cli(); }
  bool Sti() const { return bus_.Sti(); }
  static Turn LineWaitTurn() { return Turn::Declined; }
  static Turn XonWaitTurn() { return Turn::Declined; }

 private:
  const hw::ShortStretch bus_;
  const hw::ShortPort msr_, lsr_, thr_;
  const bool held_;
};

// Where a run of bytes sent the short way stopped, and how its last byte ended (Sent when the
// run reached the end).
struct ShortRun {
  const char* next;  // the first byte still to send
  Step last;
};

template <bool kCtsFlow>
ShortRun SendShortRunWith(const char* at, const char* end) {
  const ShortWay<kCtsFlow> way;
  if (!way.Open()) return {at, Step::Declined};
  for (; at < end; ++at) {
    const Step step = SendStringByteVia(way, static_cast<std::uint8_t>(*at));
    if (step != Step::Sent) return {step == Step::Declined ? at : at + 1, step};
  }
  return {at, Step::Sent};
}

[[gnu::noinline]] ShortRun SendShortRun(const char* at, const char* end) {
  return gPort.fields.RtsCtsFlow ? SendShortRunWith<true>(at, end)
                                 : SendShortRunWith<false>(at, end);
}

// A byte given up, or sent without carrier: false when the string ends here (carrier mode 2).
bool GoOnWithoutCarrier() {
  if (gPort.fields.CarrierMode == 2) {
    RaiseCarrierLost();
    return false;
  }
  return true;
}

}  // namespace

int SendByte(std::uint8_t b) {
  if (!CanSend()) return 1;  // local, or no port set up yet: nothing to send on
  const GeneralWay way;
  return WriteByteVia(way, b) == Step::Sent ? 1 : 0;
}

void SendString(const std::string& text) {
  if (!CanSend()) return;
  const char* at = text.data();
  const char* const end = at + text.size();
  while (at < end) {
    const ShortRun run = SendShortRun(at, end);
    at = run.next;
    Step step = run.last;
    const GeneralWay way;
    if (step == Step::Declined) {
      if (at == end) return;
      step = SendStringByteVia(way, static_cast<std::uint8_t>(*at++));
    } else if (step == Step::SentLeftShort) {
      step = CarrierVia(way);
    }
    if (step != Step::Sent && !GoOnWithoutCarrier()) return;
  }
}

void SetCarrierMode(int mode) { gPort.fields.CarrierMode = mode; }

int CarrierLost() {
  if (!PortReady()) return 0;
  return CarrierPresent() ? 0 : 1;
}

namespace {

// DTR or RTS by the caller's wish, kept in the MCR restored at close too; OUT2 stays on.
void SetModemControl(std::uint8_t bit, int on) {
  if (!gPort.fields.PortOpen) return;
  std::uint8_t mcr = hw::PortIn(gPort.reg.mcr);
  if (on) {
    gPort.savedMcr |= bit;
    hw::PortOut(gPort.reg.mcr, static_cast<std::uint8_t>(mcr | bit | kMcrOut2));
  } else {
    gPort.savedMcr = static_cast<std::uint8_t>(gPort.savedMcr & ~bit);
    hw::PortOut(gPort.reg.mcr, static_cast<std::uint8_t>((mcr & ~bit) | kMcrOut2));
  }
}

}  // namespace

void SetDtr(int on) { SetModemControl(kMcrDtr, on); }
void SetRts(int on) { SetModemControl(kMcrRts, on); }

const SerialPortState& SerialPortFields() { return gPort.fields; }
int RingCountNow() { return gPort.ringCount.load(); }
int XoffSentNow() { return gPort.xoffSent.load(); }
int TransmitPausedNow() { return gPort.transmitPaused.load(); }
int RingOverrunsNow() { return gPort.overruns.load(); }

void ResetSerialPort() {
  gPort.fields = SerialPortState{};
  gPort.transmitPaused.store(0);
  gPort.xoffSent.store(0);
  gPort.ringCount.store(0);
  gPort.writePos.store(0);
  gPort.readPos.store(0);
  gPort.overruns.store(0);
  gPort.rate = 0;
  gPort.savedVector = nullptr;
  gPort.registersSet = false;
}
