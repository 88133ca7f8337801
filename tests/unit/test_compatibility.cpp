// Compatibility percentages against the door's own table of figures by remainder, and the
// analysis screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "biorhythm/compatibility.h"
#include "biorhythm_fixture.h"
#include "common/number_text.h"

namespace {

struct CycleTable {
  int period;
  float factor;
  std::vector<const char*> byRemainder;  // r = 0, 1, 2, ...
};

// The figures as the door shows them (mirror images written out).
const CycleTable kTables[] = {
    {23, kPhysicalFactor, {"100",    "91.304", "82.608", "73.913", "65.217", "56.521",
                           "47.826", "39.13",  "30.434", "21.739", "13.043", "4.347",
                           "4.347",  "13.043", "21.739", "30.434", "39.13",  "47.826",
                           "56.521", "65.217", "73.913", "82.608", "91.304"}},
    {28, kEmotionalFactor, {"100",    "92.857", "85.714", "78.571", "71.428", "64.285", "57.142",
                            "50",     "42.857", "35.714", "28.571", "21.428", "14.285", "7.142",
                            "0",      "7.142",  "14.285", "21.428", "28.571", "35.714", "42.857",
                            "49.999", "57.142", "64.285", "71.428", "78.571", "85.714", "92.857"}},
    {33, kIntellectualFactor, {"100",    "93.939", "87.878", "81.818", "75.757", "69.696", "63.636",
                               "57.575", "51.515", "45.454", "39.393", "33.333", "27.272", "21.212",
                               "15.151", "9.09",   "3.03",   "3.03",   "9.09",   "15.151", "21.212",
                               "27.272", "33.333", "39.393", "45.454", "51.515", "57.575", "63.636",
                               "69.696", "75.757", "81.818", "87.878", "93.939"}},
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

namespace {

using CompatibilityScreen = BiorhythmScreen;

TEST_F(CompatibilityScreen, GoldenAnalysisAfterARejectedSecondEntry) {
  Type("8;15;1994\r");
  Type("13\r");  // person 2's month is refused: only person 2 is asked again
  Type("8;20;94\r");
  Type("\r");  // no other analysis
  CompatibilityAnalysis();
  const std::vector<std::string> expected = {
      "",
      "",
      "",
      "Analysis Of Compatability For:",
      "",
      "Person 1",
      "Date -=> Monday August 15, 1994",
      "",
      "Person 2",
      "Date -=> Saturday August 20, 1994",
      "",
      "Compatability:",
      "Physical     (23 - Day) 56.521%",
      "Emotional    (28 - Day) 64.285%",
      "Intellectual (33 - Day) 69.696%",
      "            Average -=> 63.50067%",
      "",
      "",
      "Do Another (y/N)",
      "",
      "",
  };
  EXPECT_EQ(Rows(1, 21), expected);
  EXPECT_EQ(Attr(4, 1), kGreenAttr);
  EXPECT_EQ(Attr(6, 1), kCyanAttr);
  EXPECT_EQ(Attr(7, 10), kYellowAttr);
  EXPECT_EQ(Attr(12, 1), kCyanAttr);
  EXPECT_EQ(Attr(13, 1), kGreenAttr);
  EXPECT_EQ(Attr(13, 25), kYellowAttr);
  EXPECT_EQ(Attr(16, 13), kMagentaAttr);
  EXPECT_TRUE(KeysAllTaken());
}

TEST_F(CompatibilityScreen, FiguresForKnownDistancesInEitherOrder) {
  struct Case {
    const char* keys;
    std::vector<std::string> figures;
  } cases[] = {
      {"8;15;1994\r8;15;1994\r",
       {"Physical     (23 - Day) 100%", "Emotional    (28 - Day) 100%",
        "Intellectual (33 - Day) 100%", "            Average -=> 100%"}},
      {"8;20;1994\r8;15;1994\r",
       {"Physical     (23 - Day) 56.521%", "Emotional    (28 - Day) 64.285%",
        "Intellectual (33 - Day) 69.696%", "            Average -=> 63.50067%"}},
      {"1;1;1900\r1;22;1900\r",  // 21 days
       {"Physical     (23 - Day) 82.608%", "Emotional    (28 - Day) 49.999%",
        "Intellectual (33 - Day) 27.272%", "            Average -=> 53.293%"}},
      {"1;1;1900\r3;10;1958\r",  // 21252 days: every cycle in step again
       {"Physical     (23 - Day) 100%", "Emotional    (28 - Day) 100%",
        "Intellectual (33 - Day) 100%", "            Average -=> 100%"}},
  };
  for (const Case& c : cases) {
    SetUp();
    Type(c.keys);
    Type("\r");
    SCOPED_TRACE(c.keys);
    CompatibilityAnalysis();
    EXPECT_EQ(Rows(13, 16), c.figures);
  }
}

TEST_F(CompatibilityScreen, DoAnotherAsksForBothDatesAgain) {
  Type("8;15;1994\r8;20;1994\ry\r");
  Type("1;1;1900\r1;15;1900\rn\r");  // 14 days apart
  CompatibilityAnalysis();
  EXPECT_EQ(Row(7), "Date -=> Monday January 1, 1900");
  EXPECT_EQ(Row(14), "Emotional    (28 - Day) 0%");
  EXPECT_TRUE(KeysAllTaken());
}

}  // namespace
