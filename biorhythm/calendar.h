// Calendar arithmetic: day numbers counted from 1 January 1800 under the Gregorian calendar, the
// weekday that falls out of them, and the door's month and weekday tables.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// Month, day and year in the order the caller enters them.
struct DateTriple {
  int month = 1, day = 1, year = 1800;
};

// Day numbers and ages can pass 32 bits for far-future years, so they are kept in 64.
using DayCount = std::int64_t;

struct DayAndWeekday {
  DayCount dayNumber;  // days since 1 January 1800 (day 0)
  int weekday;  // WeekdayIndex: 0 = Wednesday, because 1 January 1800 was one
};

// Index 1..12 (entry 0 is unused) so that a month reads as itself.
extern const std::array<const char*, 13> MonthNames;  // the sixth is "Jun", as the door shows it
extern const std::array<int, 13> MonthStarts;  // days of a common year before the 1st
extern const std::array<int, 13> MonthLengths;  // common year
extern const std::array<const char*, 7> WeekdayNames;  // by WeekdayIndex, from "Wednesday"

bool IsLeapYear(int year);
int DaysInMonth(int month, int year);  // Gregorian: February has 29 days only in leap years

DayAndWeekday DayNumberOf(const DateTriple& date);
int WeekdayIndex(DayCount dayNumber);

DateTriple CurrentMonthStart();  // day 1 of the month the system clock is in

// The first three letters of a name, as the graph's columns show them.
std::string ShortName(const char* name);
