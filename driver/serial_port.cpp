// SerialPort: the door's 8250 driver, at the level of UART and interrupt-controller registers.
// Receiving is interrupt driven into a 2048-byte ring with XON/XOFF and RTS/CTS flow control
// towards the caller; sending polls the UART a byte at a time.
#include "driver/serial_port.h"

#include <atomic>
#include <cstdint>

#include "driver/hardware/hardware.h"
#include "driver/hardware/pc_power.h"

CarrierLostNotice CarrierLostHook = nullptr;
SendWaitBreaker SendWaitBreakHook = nullptr;

namespace {

constexpr int kRingSize = 2048;
constexpr int kFlowStopAbove = 1536;   // more waiting than this holds the caller back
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
// The UART's autoflow bit (an 8250 ignores it): with hardware flow, CTS also gates every byte
// after the driver's own check, on its way out of the port.
constexpr std::uint8_t kMcrAutoflow = 0x20;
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
  std::uint8_t savedMcr = 0, savedIer = 0, savedLcr = 0, savedDll = 0, savedDlm = 0;
};

Driver gPort;

bool PortReady() { return gPort.fields.PortEnabled && gPort.fields.PortOpen; }

bool CarrierPresent() { return (hw::PortIn(gPort.reg.msr) & kMsrDcd) != 0; }

// Inside every line wait: a lost carrier abandons it unless carrier mode 0. So do the BBS asking
// the door to end (SIGTERM) and any other way out the door has due: a caller holding XOFF must
// not keep it from closing.
bool LineWaitAbandoned() {
  return (!CarrierPresent() && gPort.fields.CarrierMode != 0) || hw::TerminationRequested() ||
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
  std::uint8_t value = ParityBits(parity);             // bit 2 clear: one stop bit; bit 6 clear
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
  hw::PortOut(gPort.reg.mcr, on ? static_cast<std::uint8_t>(mcr | bit) : static_cast<std::uint8_t>(mcr & ~bit));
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
  return q > 0xFFFF ? 0xFFFF : static_cast<std::uint16_t>(q);  // rate 1: the slowest the latch holds
}

int OpenPort(int port, int irq, int dataBits, int parity, std::uint32_t rate, int flow) {
  if (port == 0) {
    gPort.fields.PortEnabled = 0;
    return 0;
  }
  if (flow == 1) {
    gPort.fields.XonXoffFlow = 1;
  } else if (flow == 2) {
    gPort.fields.RtsCtsFlow = 1;
  } else if (flow != 0) {
    gPort.fields.XonXoffFlow = 1;
    gPort.fields.RtsCtsFlow = 1;
  }
  std::uint16_t base = static_cast<std::uint16_t>(port);
  if (port >= 1 && port <= 4) {
    base = kStandardPorts[port - 1].base;
    if (irq == 0) irq = kStandardPorts[port - 1].irq;
  }
  SetRegisterAddresses(base);
  gPort.irq = static_cast<std::uint8_t>(irq);
  gPort.maskBit = static_cast<std::uint8_t>(irq >= 0 && irq < 8 ? 1u << irq : 0u);  // only the first PIC
  gPort.vector = static_cast<std::uint8_t>((irq + 8) & 0xFF);
  gPort.rate = 0;
  if (rate != 0) ProgramLine(dataBits, parity, rate);

  gPort.savedVector = hw::GetVector(gPort.vector);
  hw::SetVector(gPort.vector, ReceiveInterrupt);
  gPort.fields.PortOpen = true;

  gPort.savedMcr = hw::PortIn(gPort.reg.mcr);
  const std::uint8_t autoflow = gPort.fields.RtsCtsFlow ? kMcrAutoflow : 0;
  hw::PortOut(gPort.reg.mcr, static_cast<std::uint8_t>(gPort.savedMcr | kMcrDtr | kMcrRts | kMcrOut2 | autoflow));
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
  return gPort.readPos.load(std::memory_order_relaxed) != gPort.writePos.load(std::memory_order_acquire) ? 1 : 0;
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

// THRE and the write belong together: the handler's XOFF must not slip in between.
inline bool WriteIfThrEmpty(std::uint8_t b) {
  hw::DisableInterrupts();
  if (hw::PortIn(gPort.reg.lsr) & kLsrThre) {
    hw::PortOut(gPort.reg.thr, b);
    hw::EnableInterrupts();
    return true;
  }
  hw::EnableInterrupts();
  return false;
}

// A byte whose CTS, the caller's XON or THRE is not there yet: each check waits its turn.
[[gnu::noinline]] int SendByteWaiting(std::uint8_t b) {
  if (gPort.fields.RtsCtsFlow) {
    while (!(hw::PortIn(gPort.reg.msr) & kMsrCts))
      if (LineWaitAbandoned()) return 0;
  }
  // Cleared by the handler when the caller sends XON. The UART shows nothing of this wait, so
  // the CPU halts until the next interrupt or event.
  while (gPort.transmitPaused.load()) {
    if (LineWaitAbandoned()) return 0;
    ReleaseCallerWhileHeld();
    if (!gPort.transmitPaused.load()) break;
    hw::Halt(kXonWaitSeconds);
  }
  while (!WriteIfThrEmpty(b))
    if (LineWaitAbandoned()) return 0;
  return 1;
}

// The same checks in the same order, once each, for the byte that goes at once: CTS, the
// caller's XON, THRE, then THR. For SendByte, and for the byte a short run of SendString
// stops at.
inline int SendByteNow(std::uint8_t b) {
  if (gPort.fields.RtsCtsFlow && !(hw::PortIn(gPort.reg.msr) & kMsrCts)) return SendByteWaiting(b);
  if (gPort.transmitPaused.load(std::memory_order_relaxed)) return SendByteWaiting(b);
  return WriteIfThrEmpty(b) ? 1 : SendByteWaiting(b);
}

}  // namespace

int SendByte(std::uint8_t b) {
  if (!PortReady()) return 1;  // local, or no port set up yet: nothing to send on
  return SendByteNow(b);
}

namespace {

// Where a run of bytes sent the short way stopped.
struct ShortRun {
  const char* next;       // the first byte not sent
  bool carrierOwed;       // the byte before `next` went out; its carrier check is still to come
  bool interruptDue;      // ... and an interrupt waits for the CPU before that check
};

// The bytes from `at` whose every access the bus takes the short way, with the checks of
// SendByteNow in its order (CTS, the caller's XON, THRE, THR) and then the carrier. Nothing
// here calls out (kept out of line, away from the general way's calls), so the compiler keeps
// the port's registers at hand as an assembly driver keeps its port in DX. A byte that stops
// before its THR write has changed nothing (a short read clears nothing, and the CLI is undone
// with nothing due), so that byte goes again the general way.
template <bool kCtsFlow>
ShortRun SendShortRunWith(const char* at, const char* end) {
  // Only the receive handler sets or clears the caller's XOFF, and no handler runs inside the
  // run: every byte's XON check would read what this one reads.
  if (gPort.transmitPaused.load(std::memory_order_relaxed)) return {at, false, false};
  const hw::ShortPort msr(gPort.reg.msr), lsr(gPort.reg.lsr), thr(gPort.reg.thr);
  // An interrupt due now goes the general way, which takes it; inside the run one can only
  // become due at the run's own STI, and the run ends there.
  if (!thr.Appends() || hw::InterruptDueNow()) return {at, false, false};
  for (; at < end; ++at) {
    std::uint8_t status;
    if (kCtsFlow && !(msr.InNoneDue(status) && (status & kMsrCts))) break;
    hw::DisableInterrupts();
    if (!(lsr.InNoneDue(status) && (status & kLsrThre)) ||
        !thr.OutNoneDue(static_cast<std::uint8_t>(*at))) {
      hw::EnableInterruptsClosingShort();
      break;
    }
    if (!hw::EnableInterruptsClosingShort()) return {at + 1, true, true};
    if (!(msr.InNoneDue(status) && (status & kMsrDcd))) return {at + 1, true, false};
  }
  return {at, false, false};
}

[[gnu::noinline]] ShortRun SendShortRun(const char* at, const char* end) {
  return gPort.fields.RtsCtsFlow ? SendShortRunWith<true>(at, end) : SendShortRunWith<false>(at, end);
}

// After a byte: false when the string ends here (carrier mode 2 without carrier, or a way out
// closed the port).
bool GoOnAfterByte(int sent) {
  if (sent && CarrierPresent()) return true;
  if (gPort.fields.CarrierMode == 2) {
    RaiseCarrierLost();
    return false;
  }
  // Only a byte given up or sent without carrier may have run a way out that closed the port.
  return PortReady();
}

}  // namespace

void SendString(const std::string& text) {
  if (!PortReady()) return;
  const char* at = text.data();
  const char* const end = at + text.size();
  while (at < end) {
    const ShortRun run = SendShortRun(at, end);
    at = run.next;
    if (run.carrierOwed) {
      if (run.interruptDue) hw::DeliverInterrupts();
      if (!GoOnAfterByte(1)) return;
      continue;
    }
    if (at == end) return;
    if (!GoOnAfterByte(SendByteNow(static_cast<std::uint8_t>(*at++)))) return;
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
}
