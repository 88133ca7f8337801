// The graph's arithmetic: cycle positions, the day-by-day stepping of the rows and the ending
// date of the heading.
#include <gtest/gtest.h>

#include <vector>

#include "biorhythm/graph.h"

namespace {

TEST(CyclePosition, OneFullPhysicalPeriod) {
  const std::vector<int> expected = {50, 56, 63, 68, 72, 74, 75, 73, 70, 65, 60, 53,
                                     46, 39, 34, 29, 26, 24, 25, 27, 31, 36, 43};
  for (int day = 0; day < 23; ++day) {
    EXPECT_EQ(CyclePosition(day, 23), expected[day]) << "phase day " << day;
    EXPECT_EQ(CyclePosition(day + 23 * 500, 23), expected[day]) << "phase day " << day;
  }
}

TEST(CyclePosition, EmotionalAndIntellectualTurningPoints) {
  EXPECT_EQ(CyclePosition(7, 28), 75);
  EXPECT_EQ(CyclePosition(14, 28), 50);
  EXPECT_EQ(CyclePosition(21, 28), 24);
  EXPECT_EQ(CyclePosition(8, 33), 75);
  EXPECT_EQ(CyclePosition(25, 33), 24);
}

int RowsInMonth(int month, int year) {
  DateTriple row{month, 1, year};
  int rows = 1;
  for (StepRowDate(row); row.month == month; StepRowDate(row)) ++rows;
  return rows;
}

TEST(RowStepping, FebruaryHasItsGregorianNumberOfRows) {
  EXPECT_EQ(RowsInMonth(2, 1900), 28);
  EXPECT_EQ(RowsInMonth(2, 2100), 28);
  EXPECT_EQ(RowsInMonth(2, 2000), 29);
  EXPECT_EQ(RowsInMonth(2, 1996), 29);
  EXPECT_EQ(RowsInMonth(2, 1995), 28);
  EXPECT_EQ(RowsInMonth(9, 1994), 30);
}

TEST(RowStepping, DecemberThirtyFirstStepsIntoMonthThirteenUntilTheYearTurns) {
  DateTriple row{12, 31, 1994};
  StepRowDate(row);
  EXPECT_EQ(row.month, 13);
  EXPECT_EQ(row.day, 1);
  TurnYearOver(row);
  EXPECT_EQ(row.month, 1);
  EXPECT_EQ(row.year, 1995);
}

// Dates from an independent calendar: start + (count - 1) days.
TEST(GraphEndingDate, KnownEndings) {
  struct Case {
    DateTriple start;
    long long count;
    DateTriple end;
  } cases[] = {
      {{8, 1, 1994}, 1, {8, 1, 1994}},        {{8, 1, 1994}, 31, {8, 31, 1994}},
      {{8, 1, 1994}, 32, {9, 1, 1994}},       {{8, 1, 1994}, 365, {7, 31, 1995}},
      {{2, 1, 1900}, 29, {3, 1, 1900}},       {{2, 1, 2000}, 29, {2, 29, 2000}},
      {{12, 1, 1999}, 100, {3, 9, 2000}},     {{1, 1, 1800}, 400000, {2, 28, 2895}},
      {{3, 1, 2100}, 1000000, {1, 25, 4838}},
  };
  for (const Case& c : cases) {
    const DateTriple end = GraphEndingDate(c.start, c.count);
    EXPECT_EQ(end.month, c.end.month) << c.count;
    EXPECT_EQ(end.day, c.end.day) << c.count;
    EXPECT_EQ(end.year, c.end.year) << c.count;
  }
}

TEST(GraphEndingDate, EqualsTheLastRowForEveryCount) {
  for (const DateTriple start :
       {DateTriple{8, 1, 1994}, DateTriple{1, 1, 1896}, DateTriple{11, 1, 2399}}) {
    DateTriple row = start;
    for (long long count = 1; count <= 1200; ++count) {
      if (count > 1) {
        StepRowDate(row);
        if (row.month == 13) TurnYearOver(row);
      }
      const DateTriple end = GraphEndingDate(start, count);
      ASSERT_TRUE(end.month == row.month && end.day == row.day && end.year == row.year)
          << "count " << count << " from " << start.year;
    }
  }
}

}  // namespace
