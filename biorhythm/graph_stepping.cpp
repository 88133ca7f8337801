// Stepping the graph's dates one day at a time, and the date its last row will show. Both follow
// the Gregorian rule of the day numbers, so February 1900 and 2100 have 28 rows and every row's
// date stays in step with its age.
#include "biorhythm/graph.h"

void StepRowDate(DateTriple& row) {
  ++row.day;
  if (row.day > DaysInMonth(row.month, row.year)) {
    ++row.month;
    row.day = 1;
  }
}

void TurnYearOver(DateTriple& row) {
  row.month = 1;
  ++row.year;
}

DateTriple GraphEndingDate(const DateTriple& start, long long count) {
  constexpr long long kDaysIn400Years = 146097;  // the Gregorian calendar repeats after these
  long long day = start.day + count - 1;
  DateTriple end = start;
  const long long cycles = day > kDaysIn400Years ? (day - 1) / kDaysIn400Years : 0;
  day -= cycles * kDaysIn400Years;
  end.year += static_cast<int>(cycles * 400);
  for (;;) {
    if (end.month > 12) TurnYearOver(end);
    const int length = DaysInMonth(end.month, end.year);
    if (day <= length) break;
    day -= length;
    ++end.month;
  }
  end.day = static_cast<int>(day);
  return end;
}
