// The virtual PC's clocks. Only driver/ includes this.
#pragma once

namespace hw {

struct LocalTime {
  int year, month, day;     // 1-based month and day
  int hour, minute, second;
};

LocalTime WallClock();        // local date and time, for display and logs
double MonotonicSeconds();    // never jumps; limits are measured on it
// Seconds since the midnight of the day the clock started (power-on), counted on the monotonic
// clock: it passes 86400 after midnight and ignores changes of the wall clock.
double SecondsSinceStartMidnight();

}  // namespace hw
