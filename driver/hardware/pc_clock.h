// The virtual PC's clocks. Only driver/ includes this.
#pragma once

#include "driver/door_clock.h"

namespace hw {

struct LocalTime {
  int year, month, day;  // 1-based month and day
  int hour, minute, second;
};

LocalTime WallClock();  // local date and time, for display and logs
double MonotonicSeconds();  // never jumps; limits are measured on it
// The monotonic time at which the door's clock (ClockSeconds) reads clockSeconds: the one place
// a time of the door's clock becomes a deadline of the PC's waits.
double MonotonicAtClock(double clockSeconds);
// The door's clock (seconds since the start day's midnight, on the monotonic clock) is
// ClockSeconds in driver/door_clock.h, which this clock implements.

}  // namespace hw
