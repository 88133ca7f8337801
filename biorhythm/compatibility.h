// Compatibility of two birth dates: one percentage per cycle and their average.
#pragma once

#include "biorhythm/calendar.h"

// 100 / period to single precision; these exact values decide the last digit of some figures
// (21 days apart give 49.999 emotionally, 7 days apart 50).
constexpr float kPhysicalFactor = 4.347826f;
constexpr float kEmotionalFactor = 3.5714285f;
constexpr float kIntellectualFactor = 3.030303f;

// |100 - 2 r K| cut down (not rounded) to three decimals, r = dayDifference mod period.
float CompatibilityPercent(DayCount dayDifference, int period, float factor);

// The whole feature, from the two date entries to "Do Another (y/N)".
void CompatibilityAnalysis();
