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

// One COM port's registers as the short path may touch them; lsr is null while the port is not
// served (a tap watches the bus).
struct Com {
  std::uint8_t* lsr = nullptr;
  const std::uint8_t* msr = nullptr;
  std::uint8_t* thr = nullptr;
  bool* thrEmptyPending = nullptr;
  const bool* thrAppends = nullptr;      // no DLAB, no loopback, no THRE interrupt, a wire
  WireSendEnd* const* sendEnd = nullptr;  // the plugged wire's, or null
};

struct Bus {
  Com com[4];
  int disableDepth = 0;          // CLI sections, counted
  bool inHandler = false;        // an interrupt handler runs: the CPU takes no other
  bool picMayInterrupt = false;  // an unmasked request waits and none is in service
};
extern Bus gBus;

// Status bits the short path looks at (the 8250's LSR and MSR).
constexpr std::uint8_t kLsrThre = 0x20, kLsrErrors = 0x1E, kLsrTemt = 0x40;
constexpr std::uint8_t kMsrCts = 0x10, kMsrDeltas = 0x0F;

inline const Com* ComAt(std::uint16_t port) {
  int index;
  switch (port & 0xFFF8) {
    case 0x3F8: index = 0; break;
    case 0x2F8: index = 1; break;
    case 0x3E8: index = 2; break;
    case 0x2E8: index = 3; break;
    default: return nullptr;
  }
  const Com* c = &gBus.com[index];
  return c->lsr ? c : nullptr;
}

// The CPU would take an interrupt now.
inline bool InterruptDue() { return gBus.disableDepth == 0 && !gBus.inHandler && gBus.picMayInterrupt; }

}  // namespace bus_short_path

// The general way of every access.
std::uint8_t PortInGeneral(std::uint16_t port);
void PortOutGeneral(std::uint16_t port, std::uint8_t value);
// Runs the handlers of pending interrupts, if the CPU would take them now.
void DeliverInterrupts();

}  // namespace hw
