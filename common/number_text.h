// The door's one way of reading a number from text and of writing a number as text.
#pragma once

#include <string>

// The number at the start of a text: optional blanks, an optional sign, digits with at most one
// decimal point; the rest is ignored ("12abc" is 12). No number at the start reads as 0.
double NumberValue(const std::string& text);

// A blank before zero and positive values, "-" before negative ones, then the value rounded to
// at most 7 significant digits, no trailing zeros, no point for whole numbers, no 0 before the
// point of a value below 1: 8 -> " 8", 0.01 -> " .01", -5 -> "-5", 1/3 -> " .3333333".
std::string NumberText(double number);
