// The PC the driver talks to, as narrow as a bus: I/O ports, interrupt vectors, the interrupt
// flag. On Linux these are served by the virtual PC (8259A at 0x20/0x21, 8250 UARTs at the four
// COM bases). Only files in driver/ include this header.
#pragma once

#include <cstdint>

#include "driver/hardware/devices/bus_short_path.h"

namespace hw {

using InterruptHandler = void (*)();

// A status read that would change nothing, and a THR write that only joins the wire's buffer,
// are answered inline; every other access goes the general way. The driver sees the same
// registers either way. A loop that sends a run of bytes can look its ports up once
// (short_stretch.h).
inline std::uint8_t PortIn(std::uint16_t port) {
  std::uint8_t value;
  const bus_short_path::Lookup at(port);
  return at.Read(value) && !bus_short_path::InterruptDue() ? value : PortInGeneral(port);
}

inline void PortOut(std::uint16_t port, std::uint8_t value) {
  const bus_short_path::Lookup at(port);
  if (bus_short_path::InterruptDue() || !at.Append(value)) PortOutGeneral(port, value);
}

InterruptHandler GetVector(std::uint8_t vector);
void SetVector(std::uint8_t vector, InterruptHandler handler);

// CLI/STI: while disabled, no interrupt handler runs; a request raised meanwhile is delivered at
// the enable. Sections nest like a counter so that a handler-side helper may use them too.
inline void DisableInterrupts() { bus_short_path::gBus.gate += bus_short_path::kGateSection; }
inline void EnableInterrupts() {
  using namespace bus_short_path;
  if (gBus.gate >= kGateSection) gBus.gate -= kGateSection;
  if (InterruptDue()) DeliverInterrupts();
}

// The CPU's HLT: waits until an interrupt or another machine event (a key, a signal, a line
// event), or until maxSeconds have passed; with interrupts enabled.
void Halt(double maxSeconds);

}  // namespace hw
