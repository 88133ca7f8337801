// Internal to driver/hardware: the power switch back to its state before power-on (tests).
#pragma once

namespace hw {
void ResetPower();
}  // namespace hw
