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
// hand, as an assembly driver keeps its port in DX. The bus changes its short ways (and a UART
// what its THR does) only inside a general access, so a lookup holds until the next one.
class ShortPort {
 public:
  explicit ShortPort(std::uint16_t port) {
    const bus_short_path::PortLatch* p = bus_short_path::LatchAt(port);
    if (!p) return;
    status_ = p->status;
    mask_ = p->mask;
    expect_ = p->expect;
    uart_ = p->thr;
    if (uart_->thrAppends) {
      end_ = uart_->sendEnd;
      data_ = end_->data;
      limit_ = end_->limit;
    }
  }

  // True with the value when the read needs nothing but the latch; false, having done nothing,
  // when it must go the general way.
  bool In(std::uint8_t& value) const { return InNoneDue(value) && !bus_short_path::InterruptDue(); }

  // True when the byte joined the wire's buffer; false, having done nothing, when it must go the
  // general way.
  bool Out(std::uint8_t value) const {
    return Appends() && !bus_short_path::InterruptDue() && OutNoneDue(value);
  }

  // A THR write joins the wire's buffer while it has room.
  bool Appends() const { return end_ != nullptr; }

  // The same for a loop that saw no interrupt due when it began and runs no handler, so that
  // none becomes due but at its own STI, which it checks: the gate need not be looked at.
  bool InNoneDue(std::uint8_t& value) const {
    value = *status_;
    return (value & mask_) == expect_;
  }
  bool OutNoneDue(std::uint8_t value) const {  // only where Appends()
    const std::size_t length = end_->length;
    if (length >= limit_) return false;
    data_[length] = value;
    end_->length = length + 1;
    uart_->lsr = static_cast<LatchByte>(uart_->lsr & ~bus_short_path::kLsrTemt);  // THRE stays
    uart_->thrEmptyPending = true;
    return true;
  }

 private:
  const LatchByte* status_ = &bus_short_path::kNoStatus;
  std::uint8_t mask_ = 0, expect_ = 1;  // matches no status: every read goes the general way
  UartLatches* uart_ = nullptr;
  WireSendEnd* end_ = nullptr;          // null unless a THR write only appends
  LatchByte* data_ = nullptr;
  std::size_t limit_ = 0;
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
inline void DisableInterrupts() { bus_short_path::gBus.gate += bus_short_path::kGateSection; }

// The CPU would take an interrupt now (the flag is set and a request waits for it).
inline bool InterruptDueNow() { return bus_short_path::InterruptDue(); }

// STI without running a handler: true when none is due now. Otherwise the caller runs
// DeliverInterrupts() before its next access, as EnableInterrupts does.
inline bool EnableInterruptsShort() {
  using namespace bus_short_path;
  if (gBus.gate >= kGateSection) gBus.gate -= kGateSection;
  return !InterruptDue();
}
// The STI that closes the CLI section the caller opened itself: the same as EnableInterruptsShort
// there, and the compiler sees that the pair leaves the gate as it was.
inline bool EnableInterruptsClosingShort() {
  bus_short_path::gBus.gate -= bus_short_path::kGateSection;
  return !bus_short_path::InterruptDue();
}
inline void EnableInterrupts() {
  if (!EnableInterruptsShort()) DeliverInterrupts();
}

// The CPU's HLT: waits until an interrupt or another machine event (a key, a signal, a line
// event), or until maxSeconds have passed; with interrupts enabled.
void Halt(double maxSeconds);

}  // namespace hw
