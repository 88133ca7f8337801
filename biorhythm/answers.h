// How the application reads the caller's answers.
#pragma once

#include <string>

// The upper-cased Answer equals the text (menu letters, yes/no answers).
bool AnswerIs(const std::string& upperText);

// Once the session is ending, input returns at once with the previous answer; a loop that asks
// again would then spin, so it leaves through the closing path instead.
void LeaveIfEnding();

// Whole number of days from a typed count: fractions are cut off, and anything that is not a
// count of one or more (negative, empty, not a number) gives 0.
long long DayCountAnswer();
