// The PC the driver talks to, as narrow as a bus: I/O ports, interrupt vectors, the interrupt
// flag. On Linux these are served by the virtual PC (8259A at 0x20/0x21, 8250 UARTs at the four
// COM bases). Only files in driver/ include this header.
#pragma once

#include <cstdint>

#include "driver/hardware/bus_short_path.h"

namespace hw {

using InterruptHandler = void (*)();

// A status read that would change nothing, and a THR write that only joins the wire's buffer,
// are answered by the short way; every other access goes the general way.

// One port's short way, looked up once: for a driver loop that keeps its port's registers at
// hand, as an assembly driver keeps its port in DX. The bus changes its short ways only inside
// a general access, so a lookup holds while every access of the loop goes short.
class ShortPort {
 public:
  explicit ShortPort(std::uint16_t port) {
    if (const bus_short_path::PortLatch* p = bus_short_path::LatchAt(port)) latch_ = *p;
  }

  // True with the value when the read needs nothing but the latch; false, having done nothing,
  // when it must go the general way.
  bool In(std::uint8_t& value) const {
    value = *latch_.status;
    return (value & latch_.mask) == latch_.expect && !bus_short_path::InterruptDue();
  }

  // True when the byte joined the wire's buffer; false, having done nothing, when it must go the
  // general way.
  bool Out(std::uint8_t value) const {
    UartLatches* u = latch_.thr;
    if (!u->thrAppends || bus_short_path::InterruptDue()) return false;
    WireSendEnd* end = u->sendEnd;
    if (end->length >= end->limit) return false;
    end->data[end->length++] = value;
    u->lsr = static_cast<LatchByte>(u->lsr & ~bus_short_path::kLsrTemt);  // THRE stays: the byte moved on
    u->thrEmptyPending = true;
    return true;
  }

 private:
  bus_short_path::PortLatch latch_;
};

inline std::uint8_t PortIn(std::uint16_t port) {
  std::uint8_t value;
  return ShortPort(port).In(value) ? value : PortInGeneral(port);
}

inline void PortOut(std::uint16_t port, std::uint8_t value) {
  if (!ShortPort(port).Out(value)) PortOutGeneral(port, value);
}

InterruptHandler GetVector(std::uint8_t vector);
void SetVector(std::uint8_t vector, InterruptHandler handler);

// CLI/STI: while disabled, no interrupt handler runs; a request raised meanwhile is delivered at
// the enable. Sections nest like a counter so that a handler-side helper may use them too.
inline void DisableInterrupts() {
  ++bus_short_path::gBus.disableDepth;
  bus_short_path::gBus.due = false;
}
// STI without running a handler: true when none is due now. Otherwise the caller runs
// DeliverInterrupts() before its next access, as EnableInterrupts does.
inline bool EnableInterruptsShort() {
  if (bus_short_path::gBus.disableDepth > 0) --bus_short_path::gBus.disableDepth;
  bus_short_path::NoteInterruptGate();
  return !bus_short_path::InterruptDue();
}
inline void EnableInterrupts() {
  if (!EnableInterruptsShort()) DeliverInterrupts();
}

// The CPU's HLT: waits until an interrupt or another machine event (a key, a signal, a line
// event), or until maxSeconds have passed; with interrupts enabled.
void Halt(double maxSeconds);

}  // namespace hw
