// Compatibility percentages against the door's own table of figures by remainder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "biorhythm/compatibility.h"
#include "common/number_text.h"

namespace {

struct CycleTable {
  int period;
  float factor;
  std::vector<const char*> byRemainder;  // r = 0, 1, 2, ...
};

// The figures as the door shows them (mirror images written out).
const CycleTable kTables[] = {
    {23, kPhysicalFactor,
     {"100", "91.304", "82.608", "73.913", "65.217", "56.521", "47.826", "39.13", "30.434",
      "21.739", "13.043", "4.347", "4.347", "13.043", "21.739", "30.434", "39.13", "47.826",
      "56.521", "65.217", "73.913", "82.608", "91.304"}},
    {28, kEmotionalFactor,
     {"100", "92.857", "85.714", "78.571", "71.428", "64.285", "57.142", "50", "42.857",
      "35.714", "28.571", "21.428", "14.285", "7.142", "0", "7.142", "14.285", "21.428",
      "28.571", "35.714", "42.857", "49.999", "57.142", "64.285", "71.428", "78.571", "85.714",
      "92.857"}},
    {33, kIntellectualFactor,
     {"100", "93.939", "87.878", "81.818", "75.757", "69.696", "63.636", "57.575", "51.515",
      "45.454", "39.393", "33.333", "27.272", "21.212", "15.151", "9.09", "3.03", "3.03",
      "9.09", "15.151", "21.212", "27.272", "33.333", "39.393", "45.454", "51.515", "57.575",
      "63.636", "69.696", "75.757", "81.818", "87.878", "93.939"}},
};

TEST(CompatibilityPercent, EveryRemainderOfEveryCycleShowsTheTabledFigure) {
  for (const CycleTable& table : kTables) {
    ASSERT_EQ(table.byRemainder.size(), static_cast<size_t>(table.period));
    for (int r = 0; r < table.period; ++r) {
      SCOPED_TRACE("period " + std::to_string(table.period) + " r " + std::to_string(r));
      // A whole number of periods on top changes nothing.
      for (DayCount difference : {DayCount{r}, DayCount{r} + 21252 * 3})
        EXPECT_EQ(NumberText(CompatibilityPercent(difference, table.period, table.factor)),
                  std::string(" ") + table.byRemainder[r]);
    }
  }
}

TEST(CompatibilityPercent, FiveDaysApartAverageToSevenDigits) {
  const double sum = CompatibilityPercent(5, 23, kPhysicalFactor) +
                     CompatibilityPercent(5, 28, kEmotionalFactor) +
                     CompatibilityPercent(5, 33, kIntellectualFactor);
  EXPECT_EQ(NumberText(sum / 3), " 63.50067");
}

}  // namespace
