// The graph on the screen: single rows, the scale, paging by month and by twenty rows, non-stop
// display, the year end and the mended February, and the golden first page of a paged month.
#include <string>
#include <vector>

#include "biorhythm/graph.h"
#include "biorhythm_fixture.h"
#include "terminal/colour_output.h"

namespace {

using GraphScreen = BiorhythmScreen;

constexpr int kMonday = 5, kSunday = 4;  // WeekdayIndex

std::string Spaces(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

TEST_F(GraphScreen, AgeZeroPutsABlueStarOnTheMiddleLine) {
  int lastMonth = 0;
  DrawGraphRow({8, 1, 1994}, kMonday, 0, lastMonth);
  EXPECT_EQ(Row(1), "Aug   1, 1994  Mon" + Spaces(31) + "*");
  EXPECT_EQ(Attr(1, 50), kBlueAttr);
  EXPECT_EQ(lastMonth, 8);
  EXPECT_EQ(LocalCursorColumn(), 51);  // nothing after the last symbol
  EXPECT_EQ(Attr(1, 1), kCyanAttr);
  EXPECT_EQ(Attr(1, 7), kMagentaAttr);
  EXPECT_EQ(Attr(1, 16), kYellowAttr);
}

TEST_F(GraphScreen, AgeOneShowsTheBarThenIEP) {
  int lastMonth = 8;
  DrawGraphRow({8, 2, 1994}, 6, 1, lastMonth);
  EXPECT_EQ(Row(1), "      2, 1994  Tue" + Spaces(31) + "\xB3   IEP");
  EXPECT_EQ(Attr(1, 50), kWhiteAttr);
  EXPECT_EQ(Attr(1, 54), kGreenAttr);
  EXPECT_EQ(Attr(1, 55), kRedAttr);
  EXPECT_EQ(Attr(1, 56), kBlueAttr);
}

TEST_F(GraphScreen, ACoincidenceTakesTheColourOfTheFirstCycle) {
  // Age 4248: P in column 26, E and I both in 25.
  int lastMonth = 8;
  DrawGraphRow({8, 15, 1994}, kMonday, 4248, lastMonth);
  EXPECT_EQ(Row(1), "Aug  15, 1994  Mon" + Spaces(6) + "*P" + Spaces(23) + "\xB3");
  EXPECT_EQ(Attr(1, 25), kRedAttr);
  EXPECT_EQ(Attr(1, 26), kBlueAttr);
  EXPECT_EQ(LocalCursorColumn(), 51);
}

TEST_F(GraphScreen, ScaleMarksTheLowMiddleAndHighColumns) {
  ScaleHeader();
  const std::string scale = hw::testing::ScreenRowText(1);
  EXPECT_EQ(scale.substr(0, 11), "       DATE");
  EXPECT_EQ(scale[23], '-');
  EXPECT_EQ(scale[49], '0');
  EXPECT_EQ(scale[74], '+');
  EXPECT_EQ(Attr(1, 76), kWhiteOnBlueAttr);
  EXPECT_EQ(Row(2), std::string(49, '\xC4') + "\xC2" + std::string(26, '\xC4'));
  EXPECT_EQ(Attr(2, 50), kWhiteAttr);
}

GraphDates August1994() {
  GraphDates dates;
  dates.start = {8, 1, 1994};
  dates.reference = {3, 4, 1962};
  dates.age = 11838;
  dates.referenceWeekday = kSunday;
  return dates;
}

TEST_F(GraphScreen, GoldenFirstPageOfAPagedMonth) {
  Type("  ");  // the month prompt, then the twenty-row pause
  GraphRows(August1994(), 20, false);
  const std::vector<std::string> expected = {
      "       DATE           (-)                       (0)                      (+)",
      std::string(49, '\xC4') + "\xC2" + std::string(26, '\xC4'),
      "Aug   1, 1994  Mon      *P                       \xB3",
      "      2, 1994  Tue     *  E                      \xB3",
      "      3, 1994  Wed      *    E                   \xB3",
      "      4, 1994  Thu        *      E               \xB3",
      "      5, 1994  Fri          I P       E          \xB3",
      "      6, 1994  Sat             I   P       E     \xB3",
      "      7, 1994  Sun                 I      P      E",
      "      8, 1994  Mon                     I         P    E",
      "      9, 1994  Tue                          I    \xB3     P   E",
      "     10, 1994  Wed                               I            P E",
      "     11, 1994  Thu                               \xB3   I             PE",
      "     12, 1994  Fri                               \xB3        I            *",
      "     13, 1994  Sat                               \xB3            I          *",
      "     14, 1994  Sun                               \xB3                I       *",
      "Aug  15, 1994  Mon                               \xB3                   I  PE",
      "     16, 1994  Tue                               \xB3                   P *",
      "     17, 1994  Wed                               \xB3              P   E    I",
      "     18, 1994  Thu                               \xB3         P    E         I",
      "     19, 1994  Fri                               \xB3  P      E             I",
      "     20, 1994  Sat                           P   \xB3    E                 I",
      "",  // the pause prompt, rubbed out
  };
  EXPECT_EQ(Rows(1, 23), expected);
  EXPECT_EQ(Attr(3, 25), kRedAttr);  // E and I together
  EXPECT_EQ(Attr(3, 26), kBlueAttr);
  EXPECT_EQ(Attr(4, 24), kBlueAttr);  // P with I: "*" in physical blue
  EXPECT_EQ(Attr(10, 40), kGreenAttr);  // "I" on its own
  EXPECT_EQ(Attr(10, 50), kBlueAttr);  // P on the middle line hides the bar
  EXPECT_EQ(Attr(14, 72), kBlueAttr);  // P with E
  EXPECT_EQ(Attr(18, 72), kRedAttr);  // E with I: emotional red
  EXPECT_TRUE(KeysAllTaken());
}

struct PagingCase {
  const char* keys;
  long long days;
  bool nonStop;
};

// Exactly the keys the prompts take: one prompt too many would idle the door out, one too few
// would leave a key behind.
TEST_F(GraphScreen, PromptsComeAtMonthStartsAndAfterTwentyRows) {
  const PagingCase cases[] = {
      {" ", 19, false},  // the month prompt only
      {"  ", 20, false},  // and the pause after row 20
      {"  ", 31, false},  // all of August
      {"   ", 32, false},  // September 1 brings its own prompt
      {"    ", 60, false},  // to September 29: two months, two pauses
      {"N", 60, false},  // N turns paging off for the rest
      {"n", 60, false},    {"", 400, true},  // non-stop: no prompts at all
  };
  for (const PagingCase& c : cases) {
    SetUp();
    Type(c.keys);
    SCOPED_TRACE(std::string(c.keys) + " " + std::to_string(c.days));
    EXPECT_NO_THROW(GraphRows(August1994(), c.days, c.nonStop));
    EXPECT_TRUE(KeysAllTaken());
  }
}

TEST_F(GraphScreen, NonStopKeepsTheLineCountAtZeroAndEndsOnTheHeadingsDate) {
  GraphRows(August1994(), 400, true);
  EXPECT_EQ(Session.LineCount, 0);
  EXPECT_EQ(Row(22).substr(0, 18), "      4, 1995  Mon");
  const DateTriple end = GraphEndingDate({8, 1, 1994}, 400);
  EXPECT_EQ(end.month, 9);
  EXPECT_EQ(end.day, 4);
  EXPECT_EQ(end.year, 1995);
}

TEST_F(GraphScreen, QAtAMonthPromptEndsTheGraphAtOnce) {
  Type("q");
  PrintBrightWhite("before");
  GraphRows(August1994(), 60, false);
  EXPECT_EQ(Row(1), "before");  // not even the screen clear of the first month
  EXPECT_EQ(Row(2), "");
  EXPECT_TRUE(KeysAllTaken());
}

TEST_F(GraphScreen, NAtTheMonthPromptStillPrintsThatMonthsScale) {
  Type("N");
  GraphRows(August1994(), 3, false);
  EXPECT_EQ(Row(1).substr(0, 11), "       DATE");
  EXPECT_EQ(Row(3).substr(0, 18), "Aug   1, 1994  Mon");
  EXPECT_EQ(Row(5).substr(0, 18), "      3, 1994  Wed");
}

TEST_F(GraphScreen, AYearEndGreetsTheNewYearBelowTheMonthPrompt) {
  GraphDates dates = August1994();
  dates.start = {12, 20, 1994};
  dates.age = 11838 + 141;
  dates.referenceWeekday = kSunday;
  Type("  ");  // December's prompt and January's
  GraphRows(dates, 15, false);
  EXPECT_EQ(Row(8), " Merry Christmas To You And Yours!");
  EXPECT_EQ(Row(15).substr(0, 18), "     31, 1994  Sat");
  EXPECT_EQ(Row(16).substr(0, 11), "       DATE");
  EXPECT_EQ(Row(18), " A New Year Is Beginning");
  EXPECT_EQ(Row(19), "Jan   1, 1995  Sun" + Spaces(31) + "\xB3" + Spaces(18) + "IP    E");
  EXPECT_EQ(Row(20).substr(0, 18), "      2, 1995  Mon");
  EXPECT_TRUE(KeysAllTaken());
}

TEST_F(GraphScreen, February1900HasNoTwentyNinth) {
  GraphDates dates;
  dates.start = {2, 27, 1900};
  dates.reference = {2, 1, 1900};
  dates.age = 26;
  dates.referenceWeekday = 1;  // 1 February 1900 was a Thursday
  GraphRows(dates, 3, true);
  EXPECT_EQ(Rows(3, 5),
            (std::vector<std::string>{
                "Feb  27, 1900  Tue      I             E          \xB3                 P",
                "     28, 1900  Wed        I                E     \xB3                     P",
                "Mar   1, 1900  Thu          I                    E                       P",
            }));
}

TEST_F(GraphScreen, ALeapDayBirthdayComesOnlyInLeapYears) {
  GraphDates dates;
  dates.start = {2, 28, 1900};
  dates.reference = {2, 29, 1896};
  dates.age = 1460;
  dates.referenceWeekday = 3;  // 29 February 1896 was a Saturday
  GraphRows(dates, 2, true);
  EXPECT_EQ(Row(3).substr(0, 18), "Feb  28, 1900  Wed");
  EXPECT_EQ(Row(4).substr(0, 18), "Mar   1, 1900  Thu");
  dates.start = {2, 28, 1904};
  dates.age = 2920;
  SetUp();
  GraphRows(dates, 2, true);
  EXPECT_EQ(Row(4), " Happy Birthday To You!");
  EXPECT_EQ(Row(5).substr(0, 18), "     29, 1904  Mon");
}

}  // namespace
