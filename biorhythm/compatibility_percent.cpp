// The percentage of one cycle.
#include <cmath>

#include "biorhythm/compatibility.h"

float CompatibilityPercent(DayCount dayDifference, int period, float factor) {
  const DayCount remainder = dayDifference % period;
  // The operands are single precision, but the expression is carried wider until its result is
  // stored, as the maths coprocessor does: narrowing 2 r K to a float first would turn the
  // 49.9999986 of 21 days at 28 into 50.
  const double distance = std::fabs(100.0 - 2.0 * static_cast<double>(remainder) * factor);
  return static_cast<float>(std::floor(distance * 1000.0) / 1000.0);
}
