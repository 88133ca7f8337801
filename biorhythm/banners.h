// The greeting lines the graph prints above the rows of special days.
#pragma once

#include "biorhythm/calendar.h"

void NewYearBanner();
// Friday the 13th, the reference date's birthday, Halloween, Christmas and Valentine's Day, in
// that order; every one that holds for the row gets its line.
void SpecialDayBanners(const DateTriple& row, int rowWeekday, const DateTriple& reference);
