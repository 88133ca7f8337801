// The door's dates and times as texts, from the wall clock (ClockSeconds is the PC clock's own).
#include "driver/door_clock.h"

#include <cstdio>

#include "driver/hardware/pc_clock.h"

CalendarDate TodayDate() {
  const hw::LocalTime now = hw::WallClock();
  return {now.month, now.day, now.year};
}

std::string DateText() {
  const hw::LocalTime now = hw::WallClock();
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", now.month, now.day, now.year);
  return text;
}

std::string TimeText() {
  const hw::LocalTime now = hw::WallClock();
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", now.hour, now.minute, now.second);
  return text;
}
