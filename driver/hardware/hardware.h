// The PC the driver talks to, as narrow as a bus: I/O ports, interrupt vectors, the interrupt
// flag. On Linux these are served by the virtual PC (8259A at 0x20/0x21, 8250 UARTs at the four
// COM bases). Only files in driver/ include this header.
#pragma once

#include <cstdint>

#include "driver/hardware/bus_short_path.h"

namespace hw {

using InterruptHandler = void (*)();

// A status read that would change nothing, and a THR write that only joins the wire's buffer,
// are answered here; every other access goes the general way.
inline std::uint8_t PortIn(std::uint16_t port) {
  using namespace bus_short_path;
  if (const PortLatch* p = LatchAt(port)) {
    const std::uint8_t value = *p->status;
    if ((value & p->mask) == p->expect && !InterruptDue()) return value;
  }
  return PortInGeneral(port);
}

inline void PortOut(std::uint16_t port, std::uint8_t value) {
  using namespace bus_short_path;
  if (const PortLatch* p = LatchAt(port); p && p->thr->thrAppends && !InterruptDue()) {
    UartLatches* u = p->thr;
    WireSendEnd* end = u->sendEnd;
    if (end->length < end->limit) {
      end->data[end->length++] = value;
      u->lsr = static_cast<std::uint8_t>(u->lsr & ~kLsrTemt);  // THRE stays: the byte moved on
      u->thrEmptyPending = true;
      return;
    }
  }
  PortOutGeneral(port, value);
}

InterruptHandler GetVector(std::uint8_t vector);
void SetVector(std::uint8_t vector, InterruptHandler handler);

// CLI/STI: while disabled, no interrupt handler runs; a request raised meanwhile is delivered at
// the enable. Sections nest like a counter so that a handler-side helper may use them too.
inline void DisableInterrupts() {
  ++bus_short_path::gBus.disableDepth;
  bus_short_path::gBus.due = false;
}
inline void EnableInterrupts() {
  if (bus_short_path::gBus.disableDepth > 0) --bus_short_path::gBus.disableDepth;
  bus_short_path::NoteInterruptGate();
  if (bus_short_path::InterruptDue()) DeliverInterrupts();
}

// The CPU's HLT: waits until an interrupt or another machine event (a key, a signal, a line
// event), or until maxSeconds have passed; with interrupts enabled.
void Halt(double maxSeconds);

}  // namespace hw
