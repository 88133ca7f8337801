// NumberValue and NumberText: the door keeps its numbers in single precision, so a number read
// from text is held to the single-precision range and a number written shows 7 significant digits.
#include "common/number_text.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace {

constexpr double kLargest = FLT_MAX;  // beyond this a single-precision number overflows
constexpr double kSmallest = FLT_MIN;  // below this it is taken as 0

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Holds a magnitude to what a single-precision number can keep; NaN becomes 0.
double ToSingleRange(double value) {
  if (std::isnan(value)) return 0;
  double magnitude = std::fabs(value);
  if (magnitude < kSmallest) return 0;
  if (magnitude > kLargest) return value < 0 ? -kLargest : kLargest;
  return value;
}

// The plain digits of a number text, after the sign: "56.521", ".01", "1994".
std::string UnsignedDigits(double magnitude) {
  if (magnitude == 0) return "0";
  // Whole numbers of up to 7 digits (days, years, minutes: most of what the door writes) are
  // their own digits; the scientific form below would give the same.
  if (magnitude < 1e7 && magnitude == std::floor(magnitude)) {
    char whole[8];
    auto end = std::to_chars(whole, whole + sizeof whole, static_cast<long>(magnitude)).ptr;
    return std::string(whole, end);
  }
  // Scientific form with 7 significant digits does the rounding: "d.ddddddE+xx".
  char buffer[64];
  auto result =
      std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, 6);
  std::string scientific(buffer, result.ptr);
  std::size_t e = scientific.find('e');
  int exponent = std::atoi(scientific.c_str() + e + 1);
  std::string digits = scientific.substr(0, 1) + scientific.substr(2, e - 2);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  int digitCount = static_cast<int>(digits.size());
  if (exponent < 0) return "." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  if (digitCount <= exponent + 1)
    return digits + std::string(static_cast<std::size_t>(exponent + 1 - digitCount), '0');
  return digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
         digits.substr(static_cast<std::size_t>(exponent + 1));
}

}  // namespace

double NumberValue(const std::string& text) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';

  // Digits with at most one decimal point; whatever follows is not part of the number.
  std::string number;
  bool point = false, anyDigit = false, nonZeroBeforePoint = false;
  for (; at < text.size(); ++at) {
    char c = text[at];
    if (IsDigit(c)) {
      anyDigit = true;
      if (!point && c != '0') nonZeroBeforePoint = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
    number += c;
  }
  if (!anyDigit) return 0;

  double value = 0;
  auto result = std::from_chars(number.data(), number.data() + number.size(), value,
                                std::chars_format::fixed);
  if (result.ec == std::errc::result_out_of_range) value = nonZeroBeforePoint ? kLargest : 0;
  return ToSingleRange(negative ? -value : value);
}

std::string NumberText(double number) {
  number = ToSingleRange(number);
  std::string digits = UnsignedDigits(std::fabs(number));
  // A value that rounds to 0 is written as a non-negative 0.
  return (number < 0 && digits != "0" ? "-" : " ") + digits;
}
