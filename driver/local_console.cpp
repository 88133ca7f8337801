// The console's pauses, for the layers above the driver: they watch the carrier, which is the
// driver's. Everything else of driver/local_console.h is the PC's console room's own.
#include "driver/local_console.h"

#include "driver/hardware/console.h"
#include "driver/hardware/pc_clock.h"
#include "driver/serial_port.h"

// Slept in slices of at most a second, so a caller who hangs up during a pause (the closing
// banner's five seconds) is noticed within one: the pause ends early, and the carrier watch of
// the next prompt or counted line takes the door out.
void PauseSeconds(double seconds) {
  constexpr double kCarrierCheckSeconds = 1.0;
  const double until = hw::MonotonicSeconds() + seconds;
  for (double left = seconds; left > 0 && !CarrierLost(); left = until - hw::MonotonicSeconds()) {
    hw::IdleSeconds(left < kCarrierCheckSeconds ? left : kCarrierCheckSeconds);
  }
}
