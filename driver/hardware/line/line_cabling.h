// Which wire is plugged into which COM port. Internal to driver/hardware.
#pragma once

#include <memory>

#include "driver/hardware/line/wire.h"

namespace hw {

// Replaces whatever wire COM port comNumber (1..4) had; the old one is released.
void PlugWire(int comNumber, std::unique_ptr<Wire> wire);
void UnplugWire(int comNumber);
Wire* ComWire(int comNumber);  // null when nothing is plugged in
// Writes out and reads in every wire once, without the machine loop (for tests and the way out).
void ServiceLinesNow();

}  // namespace hw
