// Time as the door uses it. ClockSeconds is "now" for every limit: seconds since the midnight of
// the day the door started, on the monotonic clock, so it keeps growing past midnight and ignores
// clock changes. Dates and times shown or logged come from the wall clock.
#pragma once

#include <string>

struct CalendarDate {
  int month, day, year;
};

double ClockSeconds();
CalendarDate TodayDate();
std::string DateText();  // MM-DD-YYYY
std::string TimeText();  // HH:MM:SS, 24-hour
