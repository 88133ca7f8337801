#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "common/number_text.h"

namespace {

struct ValueCase {
  const char* text;
  double value;
};

TEST(NumberValue, ReadsTheNumberAtTheStartOfAText) {
  const ValueCase cases[] = {
      {"12abc", 12},      {"", 0},          {"abc", 0},       {"  8", 8},
      {"\t 15", 15},      {"-5", -5},       {"+7", 7},        {"- 5", 0},
      {".5", 0.5},        {"5.", 5},        {".", 0},         {"-", 0},
      {"1.2.3", 1.2},     {"1994", 1994},   {"8;15;1960", 8}, {" 56.521", 56.521},
      {"2400 BPS", 2400}, {"COM1", 0},      {"1e5", 1},       {"007", 7},
      {"12 34", 12},      {"19200", 19200}, {"-.25x", -0.25},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(NumberValue(c.text), c.value) << '"' << c.text << '"';
}

TEST(NumberValue, StaysFiniteForDigitStringsOfAnyLength) {
  std::string huge(400, '9');
  EXPECT_EQ(NumberValue(huge), static_cast<double>(FLT_MAX));
  EXPECT_EQ(NumberValue("-" + huge), -static_cast<double>(FLT_MAX));
  EXPECT_EQ(NumberValue("." + std::string(400, '0') + "1"), 0);
  EXPECT_EQ(NumberValue(std::string(400, '0') + "3"), 3);
}

struct TextCase {
  double number;
  const char* text;
};

TEST(NumberText, WritesSevenSignificantDigitsWithASignColumn) {
  const TextCase cases[] = {
      {8, " 8"},
      {1994, " 1994"},
      {56.521, " 56.521"},
      {0.01, " .01"},
      {-5, "-5"},
      {1.0 / 3.0, " .3333333"},
      {0, " 0"},
      {-0.0, " 0"},
      {-1, "-1"},
      {57, " 57"},
      {32.43, " 32.43"},
      {(56.521 + 64.285 + 69.696) / 3, " 63.50067"},  // the compatibility average
      {64.285, " 64.285"},
      {69.696, " 69.696"},
      {100, " 100"},
      {2.0 / 3.0, " .6666667"},
      {-0.5, "-.5"},
      {12345678, " 12345680"},
      {0.99999999, " 1"},
      {1e-5, " .00001"},
      {37740, " 37740"},
      {9999999, " 9999999"},  // the longest whole number written digit for digit
      {10000000, " 10000000"},
      {-1234567, "-1234567"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberText(c.number), c.text) << c.number;
}

TEST(NumberText, SinglePrecisionValuesShowTheirShortForm) {
  // Door numbers are floats: the float nearest 56.521 is 56.52099990844...
  EXPECT_EQ(NumberText(56.521f), " 56.521");
  EXPECT_EQ(NumberText(0.01f), " .01");
  EXPECT_EQ(NumberText((56.521f + 64.285f + 69.696f) / 3.0f), " 63.50067");
  EXPECT_EQ(NumberText(std::floor(11838.0f * 100 / 365) / 100), " 32.43");
}

TEST(NumberText, OutOfRangeValuesStayPlainNumbers) {
  EXPECT_EQ(NumberText(NAN), " 0");
  EXPECT_EQ(NumberText(INFINITY), " 340282300000000000000000000000000000000");
  EXPECT_EQ(NumberText(-1e-300), " 0");
}

TEST(NumberText, ReadsBackAsTheSameText) {
  for (double x : {0.1, 63.500666, -12.5, 1e20, 3e-20, 1234567.4, 0.000123456789}) {
    std::string text = NumberText(x);
    EXPECT_EQ(NumberText(NumberValue(text)), text) << x;
  }
}

}  // namespace
