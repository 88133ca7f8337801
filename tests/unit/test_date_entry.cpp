// Entering dates by typed keys: range checks, the decided rejections (days a month does not have,
// fractions), two-digit years, the MM;DD;YYYY type-ahead, and the graph's date dialog.
#include <string>
#include <vector>

#include "biorhythm/date_entry.h"
#include "biorhythm_fixture.h"

namespace {

using DateEntry = BiorhythmScreen;

struct EntryCase {
  const char* keys;
  bool accepted;
  DateTriple date;  // when accepted
};

TEST_F(DateEntry, AnswersAreCheckedAndTwoDigitYearsAreOfThe1900s) {
  const EntryCase cases[] = {
      {"8;15;1994\r", true, {8, 15, 1994}},
      {"8\r15\r94\r", true, {8, 15, 1994}},
      {"1;1;0\r", true, {1, 1, 1900}},
      {"1;1;\r", true, {1, 1, 1900}},
      {"12;31;5\r", true, {12, 31, 1905}},
      {"1;1;1800\r", true, {1, 1, 1800}},
      {"1;1;99999\r", true, {1, 1, 99999}},
      {"2;29;1996\r", true, {2, 29, 1996}},
      {"2;29;2000\r", true, {2, 29, 2000}},
      {"1;1;1799\r", false, {}},
      {"13;1;1994\r", false, {}},
      {"0;1;1994\r", false, {}},
      {"\r", false, {}},
      {"1;32;1994\r", false, {}},
      {"1;0;1994\r", false, {}},
      {"4;31;1995\r", false, {}},  // April has 30 days
      {"2;29;1995\r", false, {}},  // not a leap year
      {"2;29;1900\r", false, {}},  // a century year, not a leap year
      {"8.5;15;1994\r", false, {}},
      {"8;15.5;1994\r", false, {}},
      {"8;15;1994.5\r", false, {}},
      {"1;1;10000000\r", false, {}},  // beyond the years the door can write out
  };
  for (const EntryCase& c : cases) {
    SetUp();
    Type(c.keys);
    DateTriple date{7, 7, 1977};
    const bool accepted = EnterDate(DatePrompts::Birth, date);
    SCOPED_TRACE(c.keys);
    EXPECT_EQ(accepted, c.accepted);
    if (accepted) {
      EXPECT_EQ(date.month, c.date.month);
      EXPECT_EQ(date.day, c.date.day);
      EXPECT_EQ(date.year, c.date.year);
    }
    EXPECT_TRUE(KeysAllTaken());
  }
}

TEST_F(DateEntry, TypeAheadAnswersAllThreePromptsOnScreen) {
  Type("8;15;1960\r");
  DateTriple date;
  ASSERT_TRUE(EnterDate(DatePrompts::Birth, date));
  EXPECT_EQ(Rows(1, 9), (std::vector<std::string>{
                            "Entry can be in form of MM;DD;YYYY",
                            "Month (1 - 12) 8;15;1960",
                            "",
                            "Day (1 - 31) 15",
                            "",
                            "Year (####) 1960",
                            "",
                            "Using Date -=>  8 15 1960",
                            "",
                        }));
  EXPECT_EQ(Attr(1, 1), kCyanAttr);
  EXPECT_EQ(Attr(2, 1), kRedAttr);
  EXPECT_EQ(Attr(2, 16), kWhiteAttr);  // the echo
  EXPECT_EQ(Attr(8, 1), kMagentaAttr);
  EXPECT_EQ(Attr(8, 17), kYellowAttr);
}

TEST_F(DateEntry, AMonthOutOfRangeIsRejectedBeforeTheDayIsAsked) {
  Type("13;15;1960\r");
  DateTriple date;
  EXPECT_FALSE(EnterDate(DatePrompts::Birth, date));
  EXPECT_EQ(Rows(1, 5), (std::vector<std::string>{
                            "Entry can be in form of MM;DD;YYYY",
                            "Month (1 - 12) 13;15;1960",
                            "",
                            "Date Not Acceptable, Please Renter",
                            "",
                        }));
  EXPECT_EQ(Attr(4, 1), kYellowAttr);
  // The answers still queued are kept for the repeated entry.
  EXPECT_EQ(Session.TypeAhead, "15\r1960\r");
}

TEST_F(DateEntry, ADayTheMonthLacksIsRejectedAfterTheYear) {
  Type("4;31;1995\r");
  DateTriple date;
  EXPECT_FALSE(EnterDate(DatePrompts::Start, date));
  EXPECT_EQ(Rows(1, 8), (std::vector<std::string>{
                            "Entry can be in form of MM;DD;YYYY",
                            "Enter Month you wish to start  4;31;1995",
                            "",
                            "Enter Day you wish to start  31",
                            "",
                            "Enter Year you wish to start  1995",
                            "",
                            "Date Not Acceptable, Please Renter",
                        }));
  EXPECT_EQ(Attr(2, 1), kGreenAttr);
}

TEST_F(DateEntry, GraphDialogDefaultsToThisMonth) {
  for (const char* answer : {"\r", "y\r", "no\r", "maybe\r"}) {
    SetUp();
    hw::testing::UseManualClock({2026, 12, 23, 12, 0, 0});  // the dialog's month below
    Type(answer);
    Type("3;4;1962\r");
    GraphDates dates;
    AskGraphDates(dates);
    SCOPED_TRACE(answer);
    EXPECT_EQ(dates.start.month, 12);
    EXPECT_EQ(dates.start.day, 1);
    EXPECT_EQ(dates.start.year, 2026);
    EXPECT_EQ(dates.age, 23648);  // 4 March 1962 to 1 December 2026
    EXPECT_EQ(dates.referenceWeekday, 4);  // Sunday
    EXPECT_EQ(Row(1), "Graph Start Date:");
    EXPECT_EQ(Row(4), "Using Date -=>  12 1 2026");
    EXPECT_TRUE(KeysAllTaken());
  }
}

TEST_F(DateEntry, GraphDialogRestartsAStartDateAtTheHintLine) {
  Type("n\r13\r8;1;1994\r3;4;1962\r");
  GraphDates dates;
  AskGraphDates(dates);
  EXPECT_EQ(dates.start.month, 8);
  EXPECT_EQ(dates.start.year, 1994);
  EXPECT_EQ(dates.age, 11838);
  EXPECT_EQ(dates.referenceWeekday, 4);  // Sunday
  // Two lines have scrolled off the 23-row window by the end.
  EXPECT_EQ(Rows(1, 23), (std::vector<std::string>{
                             "",
                             "Entry can be in form of MM;DD;YYYY",
                             "Enter Month you wish to start  13",
                             "",
                             "Date Not Acceptable, Please Renter",
                             "Entry can be in form of MM;DD;YYYY",
                             "Enter Month you wish to start  8;1;1994",
                             "",
                             "Enter Day you wish to start  1",
                             "",
                             "Enter Year you wish to start  1994",
                             "",
                             "Using Date -=>  8 1 1994",
                             "Birth / Reference Date:",
                             "Entry can be in form of MM;DD;YYYY",
                             "Month (1 - 12) 3;4;1962",
                             "",
                             "Day (1 - 31) 4",
                             "",
                             "Year (####) 1962",
                             "",
                             "Using Date -=>  3 4 1962",
                             "",
                         }));
  EXPECT_EQ(Attr(14, 1), kCyanOnBlueAttr);
}

TEST_F(DateEntry, AReferenceAfterTheStartBringsANewDialog) {
  Type("n\r8;1;1994\r9;1;1994\r\r");  // refused, then Enter at the press-Enter prompt
  Type("n\r8;1;1994\r8;1;1994\r");  // the same day: age 0
  GraphDates dates;
  AskGraphDates(dates);
  EXPECT_EQ(dates.age, 0);
  EXPECT_EQ(dates.referenceWeekday, 5);  // Monday
  EXPECT_EQ(Row(1), "Graph Start Date:");  // the dialog began again from a clear screen
  EXPECT_TRUE(KeysAllTaken());
}

TEST_F(DateEntry, RejectedReferenceAsksForItAgain) {
  Type("\r2;30;1960\r2;28;1960\r");
  GraphDates dates;
  AskGraphDates(dates);
  EXPECT_EQ(dates.reference.month, 2);
  EXPECT_EQ(dates.reference.day, 28);
  EXPECT_TRUE(KeysAllTaken());
}

}  // namespace
