// The special-day lines above the graph's rows: which days get which lines, in which order and
// colour.
#include <string>
#include <vector>

#include "biorhythm/banners.h"
#include "biorhythm_fixture.h"

namespace {

// WeekdayIndex values: 0 is Wednesday.
constexpr int kWednesday = 0, kThursday = 1, kFriday = 2, kSunday = 4, kMonday = 5, kTuesday = 6;

using Banners = BiorhythmScreen;

TEST_F(Banners, EachDayGetsItsLinesInOrder) {
  struct Case {
    DateTriple row;
    int weekday;
    DateTriple reference;
    std::vector<std::string> lines;
  } cases[] = {
      {{5, 13, 1994}, kFriday, {3, 4, 1962}, {" Friday The 13th"}},
      {{5, 13, 1994}, kFriday, {5, 13, 1960}, {" Friday The 13th", " Happy Birthday To You!"}},
      {{9, 13, 1994}, kTuesday, {3, 4, 1962}, {}},
      {{5, 20, 1994}, kFriday, {3, 4, 1962}, {}},
      {{3, 4, 1994}, kFriday, {3, 4, 1962}, {" Happy Birthday To You!"}},
      {{12, 25, 1994},
       kSunday,
       {12, 25, 1960},
       {" Happy Birthday To You!", " Merry Christmas To You And Yours!"}},
      {{10, 31, 1994}, kMonday, {3, 4, 1962}, {" Trick Or Treat, Its Halloween!"}},
      {{2, 14, 1994}, kMonday, {3, 4, 1962}, {" Happy Valentines Day"}},
      {{2, 29, 1996}, kThursday, {2, 29, 1960}, {" Happy Birthday To You!"}},
      {{3, 1, 1995}, kWednesday, {2, 29, 1960}, {}},
  };
  for (const Case& c : cases) {
    SetUp();
    SpecialDayBanners(c.row, c.weekday, c.reference);
    std::vector<std::string> expected = c.lines;
    expected.push_back("");
    EXPECT_EQ(Rows(1, static_cast<int>(expected.size())), expected)
        << c.row.month << "/" << c.row.day << "/" << c.row.year;
  }
}

TEST_F(Banners, ColoursReachTheClosingBlank) {
  SpecialDayBanners({5, 13, 1994}, kFriday, {5, 13, 1960});
  EXPECT_EQ(Attr(1, 1), kWhiteOnBlueAttr);
  EXPECT_EQ(Attr(1, 17), kWhiteOnBlueAttr);  // " Friday The 13th " ends in a blank
  EXPECT_EQ(Attr(2, 24), kYellowAttr);
  NewYearBanner();
  EXPECT_EQ(Row(3), " A New Year Is Beginning");
  EXPECT_EQ(Attr(3, 25), kGreenAttr);
}

}  // namespace
