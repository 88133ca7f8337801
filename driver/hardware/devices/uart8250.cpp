// The virtual 8250/16450. Where it departs from the chip, it says so:
//  - no FIFO (a write to base+2 is ignored, as on a 16450);
//  - no baud-rate timing: a byte written to THR moves into the port's buffer at once, so THRE
//    stays set while that buffer has room and clears only when the transport is backed up;
//  - a byte written to THR while THRE is clear is still kept by the port (the chip would write
//    it over the byte it holds), so no byte the driver sends is lost;
//  - a received byte leaves the port only when RBR is free and RTS is high, so the receiver
//    never overruns; OE can only be seen in loopback;
//  - no parity, framing or break errors and no ring indicator from a port;
//  - in loopback the interrupt output is still gated by the MCR's OUT2 bit (on a PC the OUT2 pin
//    is forced inactive in loopback);
//  - the scratch register at base+7 is present (16450);
//  - while the THRE interrupt is disabled its source is not followed: enabling it raises it when
//    THR is empty, as the chip does.
#include "driver/hardware/devices/uart8250.h"

#include "driver/hardware/devices/io_bus.h"
#include "driver/hardware/devices/pic8259.h"

namespace hw {
using namespace uart;

namespace {

bool Dlab(const Uart8250& u) { return (u.lcr & kLcrDlab) != 0; }
bool Loopback(const Uart8250& u) { return (u.mcr & kMcrLoop) != 0; }

// The modem inputs as the chip's pins see them now: the port's lines, or in loopback the MCR's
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
  if (!u.port) return 0;
  ModemInputs lines = u.port->Modem();
  std::uint8_t bits = 0;
  if (lines.cts) bits |= kMsrCts;
  if (lines.dsr) bits |= kMsrDsr;
  // Carrier stays up until the door has read every byte the caller sent before leaving.
  bool open = !u.port->HungUp() || u.port->HasInput() || (u.lsr & kLsrDr);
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

// THRE and TEMT from the port: THRE while its buffer has room, TEMT once everything left.
void FollowTransmitter(Uart8250& u) {
  bool wasEmpty = (u.lsr & kLsrThre) != 0;
  bool room = Loopback(u) || !u.port || u.port->CanTransmit();
  bool drained = Loopback(u) || !u.port || u.port->Drained();
  u.lsr = static_cast<std::uint8_t>(u.lsr & ~(kLsrThre | kLsrTemt));
  if (room) u.lsr |= kLsrThre;
  if (room && drained) u.lsr |= kLsrTemt;
  if (room && !wasEmpty) u.thrEmptyPending = true;  // THR emptied: the THRE source fires
}

// RBR free and RTS high: the port hands over its next byte.
void TakeFromPort(Uart8250& u) {
  if ((u.lsr & kLsrDr) || !(u.mcr & kMcrRts) || Loopback(u) || !u.port || !u.port->HasInput())
    return;
  u.rbr = u.port->TakeInput();
  u.lsr |= kLsrDr;
}

void ApplyLineSettings(Uart8250& u) {
  if (Dlab(u) || !u.port) return;
  std::uint16_t divisor = static_cast<std::uint16_t>(u.dll | (u.dlm << 8));
  std::uint8_t format = u.lcr & 0x7F;
  if (divisor == u.appliedDivisor && format == u.appliedLcr) return;
  u.appliedDivisor = divisor;
  u.appliedLcr = format;
  u.port->SetLineSettings(divisor, format);
}

void WriteThr(Uart8250& u, std::uint8_t value) {
  u.thrEmptyPending = false;
  if (Loopback(u)) {
    if (u.lsr & kLsrDr) u.lsr |= kLsrOe;  // the looped byte lands on an unread one
    u.rbr = value;
    u.lsr |= kLsrDr;
    u.thrEmptyPending = true;
  } else if (u.port) {
    u.port->Transmit(value);
    u.lsr &= static_cast<std::uint8_t>(~kLsrThre);
    FollowTransmitter(u);
  } else {
    u.thrEmptyPending = true;  // nothing plugged in: the byte leaves into the void
  }
}

void WriteMcr(Uart8250& u, std::uint8_t value) {
  std::uint8_t before = u.mcr;
  u.mcr = value & 0x1F;  // bits 5-7 are not there on an 8250
  if (u.port && !Loopback(u) && ((before ^ u.mcr) & (kMcrDtr | kMcrRts | kMcrLoop)))
    u.port->SetModemOutputs(u.mcr & kMcrDtr, u.mcr & kMcrRts);
  FollowTransmitter(u);
  FollowModemInputs(u);
  TakeFromPort(u);  // RTS raised again: the caller's held bytes may come
}

std::uint8_t ReadRbr(Uart8250& u) {
  std::uint8_t value = u.rbr;
  // 8250: reading RBR clears data-ready, so the next byte may raise the line again.
  u.lsr &= static_cast<std::uint8_t>(~kLsrDr);
  UartUpdateInterrupt(u);  // the line falls before the next byte can raise it: a new edge
  TakeFromPort(u);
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
// so a TEMT still set goes the general way, which asks the port. A read of MSR while CTS is on
// and no delta latched. A THR write while it only appends to the port's buffer: no DLAB, no
// loopback, no THRE interrupt to raise, a port plugged in.
void Publish(Uart8250& u) {
  UartShortEntries& entries = u.published;
  entries = {};
  entries.lsr = &u.lsr;
  entries.lsrMask = kLsrThre | kLsrTemt | kLsrErrors;
  entries.lsrExpect = kLsrThre;
  entries.msr = &u.msr;
  entries.msrMask = kMsrCts | kMsrDeltas;
  entries.msrExpect = kMsrCts;
  if (u.thrAppends) {
    PortSendEnd* end = u.port->SendEnd();
    entries.sendData = end->data;
    entries.sendLength = &end->length;
    entries.sendLimit = &end->limit;
  }
  PublishShortEntries(u);
}

void FollowThrPath(Uart8250& u, bool republish = false) {
  const bool appends = !Dlab(u) && !Loopback(u) && !(u.ier & kIerThre) && u.port;
  if (appends == u.thrAppends && !republish) return;
  u.thrAppends = appends;
  Publish(u);
}

// The port's callbacks. Bytes arrived: the next goes into RBR if it is free, and the carrier,
// held up while bytes wait, is looked at again.
void PortReceived(void* opaque) {
  Uart8250& u = *static_cast<Uart8250*>(opaque);
  TakeFromPort(u);
  FollowModemInputs(u);
  UartUpdateInterrupt(u);
}

// Anything else changed (room to send came back, carrier dropped, a modem line moved).
void PortChanged(void* opaque) {
  Uart8250& u = *static_cast<Uart8250*>(opaque);
  FollowTransmitter(u);
  TakeFromPort(u);
  FollowModemInputs(u);
  UartUpdateInterrupt(u);
}

}  // namespace

void UartReset(Uart8250& u, int irq) {
  UartPort* port = u.port;
  u = Uart8250{};
  u.irq = irq;
  u.port = port;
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

void UartPlug(Uart8250& u, UartPort* port) {
  std::uint16_t divisor = 0;
  std::uint8_t lcr = 0;
  if (port->CurrentLineSettings(divisor, lcr)) {  // the UART starts as the device is set
    u.dll = static_cast<std::uint8_t>(divisor & 0xFF);
    u.dlm = static_cast<std::uint8_t>(divisor >> 8);
    u.lcr = lcr;
    u.appliedDivisor = divisor;
    u.appliedLcr = lcr;
  }
  u.port = port;
  FollowThrPath(u, true);
  port->SetModemOutputs(u.mcr & kMcrDtr, u.mcr & kMcrRts);
  port->SetHandlers({&u, PortReceived, PortChanged});
}

void UartUnplug(Uart8250& u) {
  if (u.port) u.port->SetHandlers({});
  u.port = nullptr;
  FollowThrPath(u, true);  // THR writes stop going to that port's buffer
  PortChanged(&u);
}

void UartUpdateInterrupt(Uart8250& u) {
  FollowThrPath(u);
  if ((u.ier & kIerLine) && (u.lsr & kLsrErrors)) u.iir = kIirLine;
  else if ((u.ier & kIerReceived) && (u.lsr & kLsrDr)) u.iir = kIirReceived;
  else if ((u.ier & kIerThre) && u.thrEmptyPending) u.iir = kIirThre;
  else if ((u.ier & kIerModem) && (u.msr & kMsrDeltas)) u.iir = kIirModem;
  else u.iir = kIirNone;
  // On a PC the UART's interrupt reaches the bus only through the OUT2 gate.
  bool line = (u.mcr & kMcrOut2) && u.iir != kIirNone;
  if (line != u.interruptLine) {
    u.interruptLine = line;
    PicSetInput(u.irq, line);
  }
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
      FollowTransmitter(u);  // TEMT as the port has it now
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
      if (Dlab(u)) u.dll = value;
      else WriteThr(u, value);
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
