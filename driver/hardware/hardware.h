// The PC the driver talks to, as narrow as a bus: I/O ports, interrupt vectors, the interrupt
// flag. On Linux these are served by the virtual PC (8259A at 0x20/0x21, 8250 UARTs at the four
// COM bases). Only files in driver/ include this header.
#pragma once

#include <cstdint>

namespace hw {

using InterruptHandler = void (*)();

std::uint8_t PortIn(std::uint16_t port);
void PortOut(std::uint16_t port, std::uint8_t value);

InterruptHandler GetVector(std::uint8_t vector);
void SetVector(std::uint8_t vector, InterruptHandler handler);

// CLI/STI: while disabled, no interrupt handler runs; a request raised meanwhile is delivered at
// the enable. Sections nest like a counter so that a handler-side helper may use them too.
void DisableInterrupts();
void EnableInterrupts();

// The CPU's HLT: waits until an interrupt or another machine event (a key, a signal, a line
// event), or until maxSeconds have passed; with interrupts enabled.
void Halt(double maxSeconds);

}  // namespace hw
