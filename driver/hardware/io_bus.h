// The bus of the virtual PC as the line half sees it from inside: the four UARTs, interrupt
// delivery, and the pacing of status reads that repeat with nothing changing. Internal to
// driver/hardware.
#pragma once

#include "driver/hardware/uart8250.h"

#include <cstdint>
#include <vector>

namespace hw {

// One port access, for tests that check the driver's register-level order.
struct BusAccess {
  bool write;
  std::uint16_t port;
  std::uint8_t value;
  bool operator==(const BusAccess&) const = default;
};
// Records every PortIn/PortOut into `trace` until called with null.
void TraceBus(std::vector<BusAccess>* trace);

constexpr int kComPorts = 4;

// COM port 1..4.
Uart8250& ComUart(int comNumber);
// Runs the handlers of pending interrupts, if the CPU would take them now.
void DeliverInterrupts();
// Something on a line changed. `forTheDoor`: bytes arrived or the carrier or a modem line changed, so the door's next empty keyboard read
// must not sleep (output merely leaving the wire is not such news).
void LineProgress(bool forTheDoor);
// Puts UARTs, PIC, vectors and the interrupt flag back to power-on state.
void ResetBus();
// True while an interrupt handler runs.
bool InInterruptHandler();
// Registers the line's before-sleep and after-events hooks with the machine loop (once).
void HookLineIntoLoop();

}  // namespace hw
