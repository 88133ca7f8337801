// The PC the driver talks to, as narrow as a bus: I/O ports, interrupt vectors, the interrupt
// flag. On Linux these are served by the virtual PC (8259A at 0x20/0x21, 8250 UARTs at the four
// COM bases). Only files in driver/ include this header.
#pragma once

#include <cassert>
#include <cstdint>

#include "driver/hardware/bus_short_path.h"

namespace hw {

using InterruptHandler = void (*)();

// A status read that would change nothing, and a THR write that only joins the wire's buffer,
// are answered inline; every other access goes the general way. The driver sees the same
// registers either way.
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

// One port looked up once for a ShortStretch, as an assembly driver keeps its port in DX.
class ShortPort {
 public:
  explicit ShortPort(std::uint16_t port) : at_(port) {}

 private:
  friend class ShortStretch;
  bus_short_path::Lookup at_;
};

// A stretch of a driver loop whose accesses the bus answers inline. Each access is answered, or
// declined having done nothing, where the general way would do more than read a latch or append
// to the wire; the loop then leaves the stretch and goes the general way. It opens only when no
// interrupt is due, so none can become due inside it but at its own STI, which ends it. No
// general access may come between the lookups and their use (debug builds check both rules).
class ShortStretch {
 public:
  bool Open() const { return open_; }
  bool In(const ShortPort& port, std::uint8_t& value) const {
    assert(!bus_short_path::InterruptDue());
    return port.at_.Read(value);
  }
  // Whether a THR write at the port can be taken inline at all (a wire with room to spare).
  bool Appends(const ShortPort& port) const { return port.at_.Appends(); }
  bool Out(const ShortPort& port, std::uint8_t value) const {
    assert(!bus_short_path::InterruptDue());
    return port.at_.Append(value);
  }
  void Cli() const { bus_short_path::gBus.gate += bus_short_path::kGateSection; }
  // The STI that closes the stretch's own CLI. False when an interrupt fell due at it: the bus
  // has taken it, and the stretch is over.
  bool Sti() const {
    bus_short_path::gBus.gate -= bus_short_path::kGateSection;
    if (!bus_short_path::InterruptDue()) return true;
    DeliverInterrupts();
    return false;
  }

 private:
  bool open_ = !bus_short_path::InterruptDue();
};

}  // namespace hw
