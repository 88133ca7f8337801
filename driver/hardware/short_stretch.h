// A stretch of the driver's send loop that the bus answers inline, its ports looked up once:
// the fast path of a string sent a byte at a time. Built on the bus's own records, as the inline
// services of hardware.h are. Only files in driver/ include this header.
#pragma once

#include <cassert>
#include <cstdint>

#include "driver/hardware/hardware.h"

namespace hw {

// One port looked up once for a ShortStretch, as an assembly driver keeps its port in DX.
class ShortPort {
 public:
  explicit ShortPort(std::uint16_t port) : at_(port) {}

 private:
  friend class ShortStretch;
  bus_short_path::Lookup at_;
};

// A stretch of a driver loop whose accesses the bus answers inline. Each access is answered, or
// declined having done nothing, where the general way would do more than read a status or append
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
