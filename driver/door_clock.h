// Time as the door uses it. ClockSeconds is "now" for every limit: seconds since the midnight of
// the day the door started, on the monotonic clock, so it keeps growing past midnight and ignores
// clock changes. Dates and times shown or logged come from the wall clock.
#pragma once

#include <string>

struct CalendarDate {
  int month, day, year;
};

// Implemented by the virtual PC's clock (driver/hardware/mainboard/pc_clock.cpp): counted on the
// monotonic clock from the midnight of the day the clock started (power-on), so it passes 86400
// after midnight and ignores changes of the wall clock.
double ClockSeconds();
CalendarDate TodayDate();
std::string DateText();  // MM-DD-YYYY
std::string TimeText();  // HH:MM:SS, 24-hour
