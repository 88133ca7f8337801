// The biorhythm graph: one row per day with the physical, emotional and intellectual cycles on a
// scale from the low end (column 24) through the middle line (column 50) to the high end (75).
#pragma once

#include "biorhythm/calendar.h"
#include "biorhythm/date_entry.h"

constexpr int kMiddleColumn = 50;
constexpr int kFieldFirstColumn = 19;
constexpr int kFieldLastColumn = 78;

// Code page 437 line drawing, sent as single bytes.
constexpr char kVerticalLine = '\xB3';  // 179
constexpr char kTeeDown = '\xC2';  // 194
constexpr char kHorizontalLine = '\xC4';  // 196

// The whole feature, from the date dialog to "Do Another (y/N)".
void BiorhythmGraph();

// The column 24..75 where a cycle of this period stands at this age.
int CyclePosition(DayCount age, int period);

// The row's text up to its last symbol, without a line end. The month label shows on the first
// row of a month and on the 15th; lastMonthShown (0 = none yet) remembers the month it named.
void DrawGraphRow(const DateTriple& row, int rowWeekday, DayCount age, int& lastMonthShown);

// The two heading lines of the graph field: (-) (0) (+) over the rule with its branch at 50.
void ScaleHeader();

// Advances the row date by one day under the Gregorian calendar. Past December 31 the month
// becomes 13, so that the caller can greet the new year before it turns the year over.
void StepRowDate(DateTriple& row);
void TurnYearOver(DateTriple& row);  // month 13 of a year -> January of the next

// The date the last of count rows shows, for the heading.
DateTriple GraphEndingDate(const DateTriple& start, long long count);

// The legend and the heading block above the rows.
void GraphLegend();
void GraphHeading(const GraphDates& dates, long long count);

// The rows with their month prompts, pauses and banners; Q at a month prompt ends them early.
void GraphRows(const GraphDates& dates, long long count, bool nonStop);
