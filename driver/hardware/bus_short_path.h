// The port accesses a byte sent costs (a status read, a THR write, CLI and STI), taken inline by
// the driver when the bus would do nothing more than read a latch or append the byte to the
// wire's send buffer. Whatever else an access would do (clear a latched error or delta, wait for
// the line, deliver an interrupt, anything a tap watches) goes the general way, so the driver sees
// the same registers either way. The bus keeps this record current; only hardware.h includes it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hw {

// The end of a wire's send buffer: a THR write appends while length < limit (0 when the wire
// is dead, so nothing is taken there).
struct WireSendEnd {
  std::uint8_t* data = nullptr;
  std::size_t length = 0;
  std::size_t limit = 0;
};

namespace bus_short_path {

// Status bits the short path looks at (the 8250's LSR and MSR).
constexpr std::uint8_t kLsrThre = 0x20, kLsrErrors = 0x1E, kLsrTemt = 0x40;
constexpr std::uint8_t kMsrCts = 0x10, kMsrDeltas = 0x0F;

}  // namespace bus_short_path

// The part of a UART's register file the short path touches; the UART is built on it.
struct UartLatches {
  std::uint8_t lsr = bus_short_path::kLsrThre | bus_short_path::kLsrTemt;
  std::uint8_t msr = 0;
  bool thrEmptyPending = false;   // the THRE interrupt source: set when THR empties
  bool thrAppends = false;        // a THR write only joins the wire's buffer: no DLAB, no
                                  // loopback, no THRE interrupt, a wire plugged in
  WireSendEnd* sendEnd = nullptr;  // the plugged wire's send buffer
};

namespace bus_short_path {

// A PC decodes ten address lines for I/O: the short path's UARTs by port / 8 below 0x400.
constexpr std::uint16_t kIoPorts = 0x400;

struct Bus {
  // The UART at each 8-port block, or null: no UART there, or the general way (a tap watches).
  UartLatches* byBlock[kIoPorts / 8] = {};
  int disableDepth = 0;          // CLI sections, counted
  bool inHandler = false;        // an interrupt handler runs: the CPU takes no other
  bool picMayInterrupt = false;  // an unmasked request waits and none is in service
  bool due = false;              // all three allow an interrupt now (kept by NoteInterruptGate)
};
extern Bus gBus;

// After any change of the interrupt flag, the handler state or the PIC.
inline void NoteInterruptGate() {
  gBus.due = gBus.disableDepth == 0 && !gBus.inHandler && gBus.picMayInterrupt;
}

inline UartLatches* ComAt(std::uint16_t port) { return port < kIoPorts ? gBus.byBlock[port >> 3] : nullptr; }

// The CPU would take an interrupt now.
inline bool InterruptDue() { return gBus.due; }

}  // namespace bus_short_path

// The general way of every access.
std::uint8_t PortInGeneral(std::uint16_t port);
void PortOutGeneral(std::uint16_t port, std::uint8_t value);
// Runs the handlers of pending interrupts, if the CPU would take them now.
void DeliverInterrupts();

}  // namespace hw
