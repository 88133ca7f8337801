// The port accesses a byte sent costs (a status read, a THR write, CLI and STI), taken inline by
// the driver when the bus would do nothing more than read a latch or append the byte to the
// wire's send buffer. Whatever else an access would do (clear a latched error or delta, wait for
// the line, deliver an interrupt, anything a tap watches) goes the general way, so the driver sees
// the same registers either way. The bus keeps this record current; only hardware.h includes it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hw {

// The byte type of the latches and the send buffer the short path stores to. Unlike uint8_t it
// does not alias every other object, so a THR write does not make the compiler reload the bus's
// fields and the driver's for the next byte.
using LatchByte = char8_t;

// The end of a wire's send buffer: a THR write appends while length < limit (0 when the wire
// is dead, so nothing is taken there).
struct WireSendEnd {
  LatchByte* data = nullptr;
  std::size_t length = 0;
  std::size_t limit = 0;
};

namespace bus_short_path {

// The 8250's LSR bits the short path knows.
constexpr std::uint8_t kLsrThre = 0x20, kLsrTemt = 0x40;

}  // namespace bus_short_path

// The part of a UART's register file the short path touches; the UART is built on it.
struct UartLatches {
  LatchByte lsr = bus_short_path::kLsrThre | bus_short_path::kLsrTemt;
  LatchByte msr = 0;
  bool thrEmptyPending = false;   // the THRE interrupt source: set when THR empties
  bool thrAppends = false;        // a THR write only joins the wire's buffer: no DLAB, no
                                  // loopback, no THRE interrupt, a wire plugged in
  WireSendEnd* sendEnd = nullptr;  // the plugged wire's send buffer
};

namespace bus_short_path {

// The four COM ports' registers lie from 0x2E8 to 0x3FF: the short path has an entry for each
// port there.
constexpr std::uint16_t kFirstComPort = 0x2E8, kComPortSpan = 0x400 - kFirstComPort;

// What a port without a short path points at: a status that never matches, a UART whose THR
// never just appends. So the short path needs no test for "nothing here".
inline constexpr LatchByte kNoStatus = 0;
inline UartLatches gNoUart;

// What the short path may do at one port. A status read returns *status while
// (value & mask) == expect: nothing latched to clear, nothing to wait for. A write to a UART's
// THR (`thr`) joins the wire's buffer while the UART says a THR write only appends.
struct PortLatch {
  const LatchByte* status = &kNoStatus;
  std::uint8_t mask = 0, expect = 1;
  UartLatches* thr = &gNoUart;
};

struct Bus {
  PortLatch ports[kComPortSpan] = {};  // all empty while a tap watches the bus
  bool inHandler = false;        // an interrupt handler runs: the CPU takes no other
  bool picMayInterrupt = false;  // an unmasked request waits and none is in service
  // What holds an interrupt back, in one word so that CLI, STI and the check before an access
  // cost an instruction or two: twice the count of CLI sections, plus 1 while the handler
  // state or the PIC holds one back. An interrupt is due when it is 0.
  unsigned gate = 1;
};
extern Bus gBus;

inline const PortLatch* LatchAt(std::uint16_t port) {
  const unsigned index = static_cast<unsigned>(port) - kFirstComPort;  // below the first: huge
  return index < kComPortSpan ? &gBus.ports[index] : nullptr;
}

constexpr unsigned kGateHeld = 1, kGateSection = 2;

// After any change of the handler state or the PIC.
inline void NoteInterruptGate() {
  const bool held = gBus.inHandler || !gBus.picMayInterrupt;
  gBus.gate = (gBus.gate & ~kGateHeld) | (held ? kGateHeld : 0);
}

// CLI sections open now.
inline unsigned DisableDepth() { return gBus.gate / kGateSection; }

// The CPU would take an interrupt now.
inline bool InterruptDue() { return gBus.gate == 0; }

}  // namespace bus_short_path

// The general way of every access.
std::uint8_t PortInGeneral(std::uint16_t port);
void PortOutGeneral(std::uint16_t port, std::uint8_t value);
// Runs the handlers of pending interrupts, if the CPU would take them now.
void DeliverInterrupts();

}  // namespace hw
