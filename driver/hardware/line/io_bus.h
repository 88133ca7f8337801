// The line half of the virtual PC lives in this folder: the bus with its 8259A and four 8250
// UARTs, the wire behind each UART, the transports a wire runs over (stdio, fd:, tcp:, listen:,
// serial devices), telnet, and the caller's character set. This header is its centre: the bus as
// the line half sees it from inside, the four UARTs, interrupt delivery, and the pacing of status
// reads that repeat with nothing changing. Internal to driver/hardware.
#pragma once

#include "driver/hardware/line/uart8250.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hw {

// A probe on the bus, like a logic analyser's: it sees every port access while attached. The
// short path of status reads and THR writes is off meanwhile, so nothing goes past it.
class BusTap {
 public:
  virtual ~BusTap() = default;
  virtual void Access(bool write, std::uint16_t port, std::uint8_t value) = 0;
};
void AttachBusTap(BusTap* tap);  // null: none

constexpr int kComPorts = 4;

// COM port 1..4.
Uart8250& ComUart(int comNumber);
// Runs the handlers of pending interrupts, if the CPU would take them now.
void DeliverInterrupts();

// What a UART lets the bus answer by itself, so that a byte sent costs a latch read and an
// append: a read of LSR or MSR while (latch & mask) == expect, and a THR write while it only
// joins the wire's send buffer (sendData[*sendLength] while *sendLength < *sendLimit; no
// sendData when a THR write does more). The UART publishes them whenever they change; the
// bus changes nothing of the UART's.
struct UartShortEntries {
  const char8_t* lsr = nullptr;
  std::uint8_t lsrMask = 0, lsrExpect = 1;
  const char8_t* msr = nullptr;
  std::uint8_t msrMask = 0, msrExpect = 1;
  char8_t* sendData = nullptr;
  std::size_t* sendLength = nullptr;
  const std::size_t* sendLimit = nullptr;
};
void PublishShortEntries(const Uart8250& u, const UartShortEntries& entries);
// The PIC's INTR output to the CPU: an unmasked request waits and none is in service.
void SetIntr(bool requesting);
// Something on a line changed. `forTheDoor`: bytes arrived or the carrier or a modem line changed, so the door's next empty keyboard read
// must not sleep (output merely leaving the wire is not such news).
void LineProgress(bool forTheDoor);
// Puts UARTs, PIC, vectors and the interrupt flag back to power-on state.
void ResetBus();
// Registers the line's before-sleep and after-events hooks with the machine loop (once).
void HookLineIntoLoop();

}  // namespace hw
