// The devices of the virtual PC live in this folder: the I/O bus, its 8259A interrupt controller,
// the four 8250 UARTs with the port each reaches its line through (uart_port.h), and the bus's
// own fast-path records (bus_short_path.h). The wires behind the UARTs, what they run over and
// the line's waits are in ../line/. This header is its centre: the bus as the devices see it
// from inside, the four UARTs and interrupt delivery. Internal to driver/hardware.
#pragma once

#include "driver/hardware/devices/uart8250.h"

#include <cstdint>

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

// The UART's short-way record (u.published) changed: the bus serves it from now on.
void PublishShortEntries(const Uart8250& u);
// The PIC's INTR output to the CPU: an unmasked request waits and none is in service.
void SetIntr(bool requesting);
// Puts UARTs, PIC, vectors and the interrupt flag back to power-on state.
void ResetBus();

}  // namespace hw
