// Placeholder until the number routines land.
#include "common/number_text.h"
#include <cstdlib>
double NumberValue(const std::string& text) { return std::atof(text.c_str()); }
std::string NumberText(double number) { return (number < 0 ? "" : " ") + std::to_string(number); }
