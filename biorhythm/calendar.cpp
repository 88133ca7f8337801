// Day numbers, weekdays and the calendar tables.
#include "biorhythm/calendar.h"

#include "driver/door_clock.h"

const std::array<const char*, 13> MonthNames = {
    "",     "January", "February",  "March",   "April",    "May",     "Jun",
    "July", "August",  "September", "October", "November", "December"};
const std::array<int, 13> MonthStarts = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
const std::array<int, 13> MonthLengths = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
const std::array<const char*, 7> WeekdayNames = {"Wednesday", "Thursday", "Friday", "Saturday",
                                                 "Sunday",    "Monday",   "Tuesday"};

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int month, int year) {
  return MonthLengths[month] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

namespace {
// Floor division for the non-negative counts used here, kept explicit for the reader.
DayCount FloorDiv(DayCount a, DayCount b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
}  // namespace

int WeekdayIndex(DayCount dayNumber) {
  return static_cast<int>(dayNumber - 7 * FloorDiv(dayNumber, 7));
}

DayAndWeekday DayNumberOf(const DateTriple& date) {
  const DayCount years = DayCount{date.year} - 1800;
  const DayCount fourths = FloorDiv(years, 4);
  const DayCount centuries = FloorDiv(fourths, 25);
  const DayCount fourCenturies = FloorDiv(years + 200, 400);
  // fourths - centuries + fourCenturies leap years from 1801 to the year itself, inclusive.
  DayCount day =
      365 * years + fourths - centuries + fourCenturies + MonthStarts[date.month] + date.day - 1;
  if (IsLeapYear(date.year) && date.month <= 2) day -= 1;  // its own leap day is still to come
  return {day, WeekdayIndex(day)};
}

DateTriple CurrentMonthStart() {
  const CalendarDate today = TodayDate();
  return {today.month, 1, today.year};
}

std::string ShortName(const char* name) { return std::string(name).substr(0, 3); }
