// Reading dates from the caller: one date as three typed numbers with range checks, the
// confirmation and rejection lines, and the graph's start and reference dialog.
#pragma once

#include "biorhythm/calendar.h"

enum class DatePrompts { Start, Birth };

// True with an accepted date; false after the rejection line (the caller asks again from its own
// restart point; answers still queued by ";" answer the repeated prompts).
bool EnterDate(DatePrompts prompts, DateTriple& date);
void ConfirmDate(const DateTriple& date);
void RejectDate();

struct GraphDates {
  DateTriple start;
  DateTriple reference;
  DayCount age = 0;  // start minus reference, 0 or more
  int referenceWeekday = 0;  // WeekdayIndex of the reference date
};
void AskGraphDates(GraphDates& dates);

// The largest year the door accepts: years stay whole numbers in the door's own number form and
// every day count stays exact.
constexpr int kLastYear = 9999999;
