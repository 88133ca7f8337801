// The lines behind the UARTs live in this folder: the wire behind each COM port, the transports
// a wire runs over (stdio, fd:, tcp:, listen:, serial devices), telnet, the caller's character
// set and the caller's keys. The UARTs themselves are in ../devices/. This header is its centre:
// which wire is plugged into which COM port. Internal to driver/hardware.
#pragma once

#include <memory>

#include "driver/hardware/line/wire.h"

namespace hw {

// Replaces whatever wire COM port comNumber (1..4) had; the old one is released.
void PlugWire(int comNumber, std::unique_ptr<Wire> wire);
void UnplugWire(int comNumber);
Wire* ComWire(int comNumber);  // null when nothing is plugged in
Wire* CallerWire();  // the wire of the caller's COM port (the last ConnectLine's), or null
// Writes out and reads in every wire once, without the machine loop (for tests and the way out).
void ServiceLinesNow();

}  // namespace hw
