// The console's limits on the door's clock, for the layers above the driver: the PC's console
// room counts them on the monotonic clock, so a time of ClockSeconds is turned into one here.
#include "driver/local_console.h"

#include <algorithm>

#include "driver/hardware/console.h"
#include "driver/hardware/pc_clock.h"
#include "driver/door_clock.h"
#include "driver/serial_port.h"

LocalLineEnd LocalReadLineUntil(std::string& line, double until) {
  return hw::ConsoleReadLineUntil(line, hw::MonotonicSeconds() + std::max(until - ClockSeconds(), 0.001));
}
void WakeAtClock(double clockSeconds) {
  hw::KeyReadDeadline(hw::MonotonicSeconds() + (clockSeconds - ClockSeconds()));
}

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
