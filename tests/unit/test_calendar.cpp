// Day numbers and weekdays against a calendar worked out independently (Python's datetime:
// (date - date(1800, 1, 1)).days and weekday()).
#include <gtest/gtest.h>

#include <string>

#include "biorhythm/calendar.h"

namespace {

struct KnownDay {
  int month, day, year;
  long long dayNumber;
  const char* weekday;
};

const KnownDay kCalendar[] = {
    {1, 1, 1800, 0, "Wednesday"},       {12, 31, 1800, 364, "Wednesday"},
    {1, 1, 1801, 365, "Thursday"},      {2, 28, 1800, 58, "Friday"},
    {3, 1, 1800, 59, "Saturday"},       {2, 29, 1804, 1519, "Wednesday"},
    {3, 1, 1804, 1520, "Thursday"},     {12, 31, 1899, 36523, "Sunday"},
    {2, 28, 1900, 36582, "Wednesday"},  {3, 1, 1900, 36583, "Thursday"},
    {12, 31, 1900, 36888, "Monday"},    {1, 1, 1901, 36889, "Tuesday"},
    {8, 15, 1960, 58665, "Monday"},     {3, 4, 1962, 59231, "Sunday"},
    {8, 1, 1994, 71069, "Monday"},      {8, 15, 1994, 71083, "Monday"},
    {5, 13, 1994, 70989, "Friday"},     {1, 13, 1995, 71234, "Friday"},
    {10, 13, 1995, 71507, "Friday"},    {12, 31, 1999, 73047, "Friday"},
    {1, 1, 2000, 73048, "Saturday"},    {2, 29, 2000, 73107, "Tuesday"},
    {3, 1, 2000, 73108, "Wednesday"},   {2, 29, 2024, 81873, "Thursday"},
    {12, 23, 2026, 82901, "Wednesday"}, {2, 28, 2100, 109631, "Sunday"},
    {3, 1, 2100, 109632, "Monday"},     {2, 29, 2400, 219204, "Tuesday"},
    {12, 31, 2400, 219510, "Sunday"},   {12, 31, 9999, 2994987, "Friday"},
};

TEST(Calendar, DayNumbersAndWeekdaysMatchAnIndependentCalendar) {
  for (const KnownDay& known : kCalendar) {
    const DayAndWeekday got = DayNumberOf({known.month, known.day, known.year});
    SCOPED_TRACE(std::to_string(known.month) + "/" + std::to_string(known.day) + "/" +
                 std::to_string(known.year));
    EXPECT_EQ(got.dayNumber, known.dayNumber);
    EXPECT_STREQ(WeekdayNames[got.weekday], known.weekday);
  }
}

TEST(Calendar, AgeOfTheWorkedExample) {
  // 4 March 1962 to 1 August 1994.
  EXPECT_EQ(DayNumberOf({8, 1, 1994}).dayNumber - DayNumberOf({3, 4, 1962}).dayNumber, 11838);
}

TEST(Calendar, MonthLengthsFollowTheGregorianLeapRule) {
  EXPECT_EQ(DaysInMonth(2, 1900), 28);
  EXPECT_EQ(DaysInMonth(2, 2100), 28);
  EXPECT_EQ(DaysInMonth(2, 2000), 29);
  EXPECT_EQ(DaysInMonth(2, 1996), 29);
  EXPECT_EQ(DaysInMonth(2, 1995), 28);
  EXPECT_EQ(DaysInMonth(4, 1995), 30);
  EXPECT_EQ(DaysInMonth(12, 1995), 31);
}

TEST(Calendar, TheSixthMonthIsShownAsJun) {
  EXPECT_STREQ(MonthNames[6], "Jun");
  EXPECT_STREQ(MonthNames[1], "January");
  EXPECT_STREQ(MonthNames[12], "December");
}

}  // namespace
