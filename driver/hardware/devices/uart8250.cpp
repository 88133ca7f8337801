// The virtual 8250/16450. Where it departs from the chip, it says so:
//  - no FIFO (a write to base+2 is ignored, as on a 16450);
//  - no baud-rate timing: a byte written to THR moves into the wire's buffer at once, so THRE
//    stays set while that buffer has room and clears only when the transport is backed up;
//  - a byte written to THR while THRE is clear is still kept by the wire (the chip would write
//    it over the byte it holds), so no byte the driver sends is lost;
//  - a received byte leaves the wire only when RBR is free and RTS is high, so the receiver
//    never overruns; OE can only be seen in loopback;
//  - no parity, framing or break errors and no ring indicator from a wire;
//  - in loopback the interrupt output is still gated by the MCR's OUT2 bit (on a PC the OUT2 pin
//    is forced inactive in loopback);
//  - the scratch register at base+7 is present (16450);
//  - while the THRE interrupt is disabled its source is not followed: enabling it raises it when
//    THR is empty, as the chip does.
#include "driver/hardware/devices/uart8250.h"

#include "driver/hardware/devices/io_bus.h"
#include "driver/hardware/devices/pic8259.h"
#include "driver/hardware/line/wire.h"

namespace hw {
using namespace uart;

namespace {

bool Dlab(const Uart8250& u) { return (u.lcr & kLcrDlab) != 0; }
bool Loopback(const Uart8250& u) { return (u.mcr & kMcrLoop) != 0; }

// The modem inputs as the chip's pins see them now: the wire's lines, or in loopback the MCR's
// own outputs (RTS -> CTS, DTR -> DSR, OUT1 -> RI, OUT2 -> DCD).
std::uint8_t ModemInputBits(const Uart8250& u) {
  if (Loopback(u)) {
    std::uint8_t bits = 0;
    if (u.mcr & kMcrRts) bits |= kMsrCts;
    if (u.mcr & kMcrDtr) bits |= kMsrDsr;
    if (u.mcr & kMcrOut1) bits |= kMsrRi;
    if (u.mcr & kMcrOut2) bits |= kMsrDcd;
    return bits;
  }
  if (!u.wire) return 0;
  ModemInputs lines = u.wire->Modem();
  std::uint8_t bits = 0;
  if (lines.cts) bits |= kMsrCts;
  if (lines.dsr) bits |= kMsrDsr;
  // Carrier stays up until the door has read every byte the caller sent before leaving.
  bool open = !u.wire->HungUp() || u.wire->HasInput() || (u.lsr & kLsrDr);
  if (lines.dcd && open) bits |= kMsrDcd;
  return bits;
}

// Latches the delta bits for every input that changed since the last look.
void FollowModemInputs(Uart8250& u) {
  std::uint8_t now = ModemInputBits(u);
  std::uint8_t before = u.msr & 0xF0;
  std::uint8_t changed = now ^ before;
  std::uint8_t deltas = u.msr & kMsrDeltas;
  if (changed & kMsrCts) deltas |= kMsrDcts;
  if (changed & kMsrDsr) deltas |= kMsrDdsr;
  if ((before & kMsrRi) && !(now & kMsrRi)) deltas |= kMsrTeri;  // trailing edge only
  if (changed & kMsrDcd) deltas |= kMsrDdcd;
  u.msr = static_cast<std::uint8_t>(now | deltas);
}

// THRE and TEMT from the wire: THRE while its buffer has room, TEMT once everything left.
void FollowTransmitter(Uart8250& u) {
  bool wasEmpty = (u.lsr & kLsrThre) != 0;
  bool room = Loopback(u) || !u.wire || u.wire->CanTransmit();
  bool drained = Loopback(u) || !u.wire || u.wire->Drained();
  u.lsr = static_cast<std::uint8_t>(u.lsr & ~(kLsrThre | kLsrTemt));
  if (room) u.lsr |= kLsrThre;
  if (room && drained) u.lsr |= kLsrTemt;
  if (room && !wasEmpty) u.thrEmptyPending = true;  // THR emptied: the THRE source fires
}

// RBR free and RTS high: the wire hands over its next byte.
void TakeFromWire(Uart8250& u) {
  if ((u.lsr & kLsrDr) || !(u.mcr & kMcrRts) || Loopback(u) || !u.wire || !u.wire->HasInput())
    return;
  u.rbr = u.wire->TakeInput();
  u.lsr |= kLsrDr;
}

void ApplyLineSettings(Uart8250& u) {
  if (Dlab(u) || !u.wire) return;
  std::uint16_t divisor = static_cast<std::uint16_t>(u.dll | (u.dlm << 8));
  std::uint8_t format = u.lcr & 0x7F;
  if (divisor == u.appliedDivisor && format == u.appliedLcr) return;
  u.appliedDivisor = divisor;
  u.appliedLcr = format;
  u.wire->SetLineSettings(divisor, format);
}

void WriteThr(Uart8250& u, std::uint8_t value) {
  u.thrEmptyPending = false;
  if (Loopback(u)) {
    if (u.lsr & kLsrDr) u.lsr |= kLsrOe;  // the looped byte lands on an unread one
    u.rbr = value;
    u.lsr |= kLsrDr;
    u.thrEmptyPending = true;
  } else if (u.wire) {
    u.wire->Transmit(value);
    u.lsr &= static_cast<std::uint8_t>(~kLsrThre);
    FollowTransmitter(u);
  } else {
    u.thrEmptyPending = true;  // nothing plugged in: the byte leaves into the void
  }
}

void WriteMcr(Uart8250& u, std::uint8_t value) {
  std::uint8_t before = u.mcr;
  u.mcr = value & 0x1F;  // bits 5-7 are not there on an 8250
  if (u.wire && !Loopback(u) && ((before ^ u.mcr) & (kMcrDtr | kMcrRts | kMcrLoop)))
    u.wire->SetModemOutputs(u.mcr & kMcrDtr, u.mcr & kMcrRts);
  FollowTransmitter(u);
  FollowModemInputs(u);
  TakeFromWire(u);  // RTS raised again: the caller's held bytes may come
}

std::uint8_t ReadRbr(Uart8250& u) {
  std::uint8_t value = u.rbr;
  // 8250: reading RBR clears data-ready, so the next byte may raise the line again.
  u.lsr &= static_cast<std::uint8_t>(~kLsrDr);
  UartUpdateInterrupt(u);  // the line falls before the next byte can raise it: a new edge
  TakeFromWire(u);
  FollowModemInputs(u);
  return value;
}

std::uint8_t ReadIir(Uart8250& u) {
  UartUpdateInterrupt(u);
  std::uint8_t value = u.iir;
  // Reading IIR while THRE is the source clears that source.
  if (value == kIirThre) u.thrEmptyPending = false;
  return value;
}

// What the bus may answer by itself. A read of LSR while THRE is set, TEMT clear and no error
// latched; TEMT may be stale after an append there (an append changes nothing of the UART's),
// so a TEMT still set goes the general way, which asks the wire. A read of MSR while CTS is on
// and no delta latched. A THR write while it only appends to the wire's buffer: no DLAB, no
// loopback, no THRE interrupt to raise, a wire plugged in.
void Publish(const Uart8250& u) {
  UartShortEntries entries;
  entries.lsr = &u.lsr;
  entries.lsrMask = kLsrThre | kLsrTemt | kLsrErrors;
  entries.lsrExpect = kLsrThre;
  entries.msr = &u.msr;
  entries.msrMask = kMsrCts | kMsrDeltas;
  entries.msrExpect = kMsrCts;
  if (u.thrAppends) {
    WireSendEnd* end = u.wire->SendEnd();
    entries.sendData = end->data;
    entries.sendLength = &end->length;
    entries.sendLimit = &end->limit;
  }
  PublishShortEntries(u, entries);
}

void FollowThrPath(Uart8250& u, bool republish = false) {
  const bool appends = !Dlab(u) && !Loopback(u) && !(u.ier & kIerThre) && u.wire;
  if (appends == u.thrAppends && !republish) return;
  u.thrAppends = appends;
  Publish(u);
}

}  // namespace

void UartReset(Uart8250& u, int irq) {
  Wire* wire = u.wire;
  u = Uart8250{};
  u.irq = irq;
  u.wire = wire;
  FollowModemInputs(u);
  u.msr &= static_cast<std::uint8_t>(~kMsrDeltas);
  FollowThrPath(u, true);
}

void UartSetIrq(Uart8250& u, int irq) {
  if (irq == u.irq) return;
  if (u.interruptLine) {
    PicSetInput(u.irq, false);
    PicSetInput(irq, true);
  }
  u.irq = irq;
}

void UartPlugWire(Uart8250& u, Wire* wire) {
  std::uint16_t divisor = 0;
  std::uint8_t lcr = 0;
  if (wire->CurrentLineSettings(divisor, lcr)) {  // the UART starts as the device is set
    u.dll = static_cast<std::uint8_t>(divisor & 0xFF);
    u.dlm = static_cast<std::uint8_t>(divisor >> 8);
    u.lcr = lcr;
    u.appliedDivisor = divisor;
    u.appliedLcr = lcr;
  }
  u.wire = wire;
  FollowThrPath(u, true);
  wire->SetModemOutputs(u.mcr & kMcrDtr, u.mcr & kMcrRts);
}

void UartUnplugWire(Uart8250& u) {
  u.wire = nullptr;
  FollowThrPath(u, true);  // THR writes stop going to that wire's buffer
  UartWireChanged(u);
}

void UartUpdateInterrupt(Uart8250& u) {
  FollowThrPath(u);
  if ((u.ier & kIerLine) && (u.lsr & kLsrErrors))
    u.iir = kIirLine;
  else if ((u.ier & kIerReceived) && (u.lsr & kLsrDr))
    u.iir = kIirReceived;
  else if ((u.ier & kIerThre) && u.thrEmptyPending)
    u.iir = kIirThre;
  else if ((u.ier & kIerModem) && (u.msr & kMsrDeltas))
    u.iir = kIirModem;
  else
    u.iir = kIirNone;
  // On a PC the UART's interrupt reaches the bus only through the OUT2 gate.
  bool line = (u.mcr & kMcrOut2) && u.iir != kIirNone;
  if (line != u.interruptLine) {
    u.interruptLine = line;
    PicSetInput(u.irq, line);
  }
}

void UartWireChanged(Uart8250& u) {
  FollowTransmitter(u);
  TakeFromWire(u);
  FollowModemInputs(u);
  UartUpdateInterrupt(u);
}

std::uint8_t UartRead(Uart8250& u, int offset) {
  std::uint8_t value = 0xFF;
  switch (offset) {
    case kRbrThr:
      if (Dlab(u)) return u.dll;
      value = ReadRbr(u);
      break;
    case kIer: return Dlab(u) ? u.dlm : u.ier;
    case kIir: value = ReadIir(u); break;
    case kLcr: return u.lcr;
    case kMcr: return u.mcr;
    case kLsr:
      FollowTransmitter(u);  // TEMT as the wire has it now
      value = u.lsr;
      if (!(value & kLsrErrors)) return value;  // nothing to clear: nothing changes
      u.lsr &= static_cast<std::uint8_t>(~kLsrErrors);  // reading LSR clears OE, PE, FE, BI
      break;
    case kMsr:
      value = u.msr;
      if (!(value & kMsrDeltas)) return value;
      u.msr &= static_cast<std::uint8_t>(~kMsrDeltas);  // reading MSR clears the deltas
      break;
    case kScr: return u.scr;
    default: return value;
  }
  UartUpdateInterrupt(u);
  return value;
}

void UartWrite(Uart8250& u, int offset, std::uint8_t value) {
  switch (offset) {
    case kRbrThr:
      if (Dlab(u)) u.dll = value; else WriteThr(u, value);
      break;
    case kIer:
      if (Dlab(u)) {
        u.dlm = value;
      } else {
        // Enabling the THRE interrupt raises it at once while THR is empty, and not otherwise.
        if (!(u.ier & kIerThre) && (value & kIerThre)) u.thrEmptyPending = (u.lsr & kLsrThre) != 0;
        u.ier = value & 0x0F;
      }
      break;
    case kIir: break;  // FCR on a 16550; this UART has no FIFO
    case kLcr:
      u.lcr = value;
      ApplyLineSettings(u);
      break;
    case kMcr: WriteMcr(u, value); break;
    case kScr: u.scr = value; break;
    default: break;  // LSR and MSR writes are the chip's factory test: ignored
  }
  UartUpdateInterrupt(u);
}

}  // namespace hw
