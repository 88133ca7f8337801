// The graph feature as the caller goes through it: the day count, the non-stop question, the
// legend and heading block, and "Do Another (y/N)".
#include <string>
#include <vector>

#include "biorhythm/graph.h"
#include "biorhythm_fixture.h"
#include "driver/serial_port.h"

namespace {

using GraphFeature = BiorhythmScreen;

const char* const kDates = "n\r8;1;1994\r3;4;1962\r";

TEST_F(GraphFeature, GoldenLegendAndHeadingBlock) {
  Type(kDates);
  Type("31\r\r");  // 31 days, paged
  Type("q");  // quit at August's prompt, with the legend and heading still on screen
  Type("\r");  // no other graph
  BiorhythmGraph();
  // Two lines have scrolled off: the two blank lines above the legend.
  const std::vector<std::string> expected = {
      "The MIDDLE line (0) is your mid or critical point and is",
      "When accidents are more likely to occur.",
      "The HIGH end (+) is when you may have more energy in that area.",
      "The LOW end (-) is when you may have less energy in that area.",
      "Regard the lows as a time to relax.",
      "",
      "Symbols Used in the Graph:",
      "<P> Physical Cycle      (23-Day)",
      "<E> Emotional Cycle     (28-Day)",
      "<I> Intellectual Cycle  (33-Day)",
      "<*> Indicates a Double or Triple, High, Low or Critical Day",
      "",
      "",
      "Birth / Reference Date -=> Sunday  March 4, 1962",
      "       Date Statistics -=> 32.43 Years or 11838 days ago.",
      "Here is the graph for Jane Doe",
      "Starting on ---=> August 1 1994",
      "And ending on -=> August 31 1994",
      "",
      "",  // the month prompt, rubbed out
      "Do Another (y/N)",
      "",
      "",
  };
  EXPECT_EQ(Rows(1, 23), expected);
  EXPECT_EQ(Attr(1, 1), kGreenAttr);
  EXPECT_EQ(Attr(1, 5), kYellowAttr);  // MIDDLE
  EXPECT_EQ(Attr(7, 1), kCyanAttr);  // Symbols Used ...
  EXPECT_EQ(Attr(8, 2), kYellowAttr);  // the P of <P>
  EXPECT_EQ(Attr(14, 1), kCyanAttr);
  EXPECT_EQ(Attr(14, 28), kYellowAttr);  // Sunday
  EXPECT_EQ(Attr(15, 28), kYellowAttr);  // 32.43
  EXPECT_EQ(Attr(15, 34), kGreenAttr);  // Years or
  EXPECT_EQ(Attr(16, 23), kYellowAttr);  // the caller's name
  EXPECT_EQ(Attr(21, 1), kWhiteAttr);
  EXPECT_TRUE(KeysAllTaken());
}

TEST_F(GraphFeature, DayCountsThatAreNoGraphReturnAtOnce) {
  for (const char* count : {"0\r", "\r", "abc\r", "-5\r", "0.9\r"}) {
    SetUp();
    Type(kDates);
    Type(count);
    SCOPED_TRACE(count);
    BiorhythmGraph();
    EXPECT_TRUE(KeysAllTaken());
  }
}

TEST_F(GraphFeature, AFractionalCountIsCutToWholeDays) {
  Type(kDates);
  Type("2.7\rY\r\r");  // 2 days, non-stop, no other graph
  BiorhythmGraph();
  // Non-stop display clears nothing: the heading, the scale and both rows end the screen.
  EXPECT_EQ(Row(14), "And ending on -=> August 2 1994");
  EXPECT_EQ(Row(16).substr(0, 11), "       DATE");
  EXPECT_EQ(Row(18).substr(0, 18), "Aug   1, 1994  Mon");
  EXPECT_EQ(Row(19).substr(0, 18), "      2, 1994  Tue");
  EXPECT_EQ(Row(21), "Do Another (y/N)");
  EXPECT_TRUE(KeysAllTaken());
}

TEST_F(GraphFeature, LocalSessionsHaveNoDayLimit) {
  Type(kDates);
  Type("400\ry\r\r");
  BiorhythmGraph();
  EXPECT_EQ(Row(19).substr(0, 18), "      4, 1995  Mon");
  EXPECT_EQ(Row(21), "Do Another (y/N)");
  EXPECT_TRUE(KeysAllTaken());
}

TEST_F(GraphFeature, ARemoteCallerIsHeldTo365Days) {
  hw::testing::AttachMemoryWire(1);
  OpenPort(1, 0, 8, 0, 2400, 3);
  Session.LocalOnly = 0;
  Type(kDates);  // the sysop answers for the caller
  Type("400\r\r");  // the limit's press-Enter prompt
  Type("y\r\r");
  BiorhythmGraph();
  EXPECT_EQ(Row(19).substr(0, 18), "     31, 1995  Mon");  // 365 rows from 1 August 1994
  EXPECT_TRUE(KeysAllTaken());
  ClosePort();
}

// The limit is on more than 365 days: exactly 365 are drawn as asked, with no message.
TEST_F(GraphFeature, ARemoteCallersLimitStartsAbove365Days) {
  struct Case {
    const char* answer;  // with the limit's press-Enter prompt answered where it comes
    bool limited;
    const char* lastRow;
  } cases[] = {{"364\r", false, "     30, 1995  Sun"},
               {"365\r", false, "     31, 1995  Mon"},
               {"366\r\r", true, "     31, 1995  Mon"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    TearDown();
    SetUp();
    hw::testing::AttachMemoryWire(1);
    OpenPort(1, 0, 8, 0, 2400, 3);
    Session.LocalOnly = 0;
    Type(kDates);
    Type(c.answer);
    Type("y\r\r");
    BiorhythmGraph();
    const bool toldLimited = hw::testing::TakeSentBytes(1).find(
                                 "Sorry you are limited to 365 days") != std::string::npos;
    EXPECT_EQ(toldLimited, c.limited);
    EXPECT_EQ(Row(19).substr(0, 18), c.lastRow);
    EXPECT_TRUE(KeysAllTaken());
    ClosePort();
  }
}

TEST_F(GraphFeature, DoAnotherStartsAFreshDialog) {
  hw::testing::UseManualClock({2026, 12, 23, 12, 0, 0});  // "this month" is December 2026
  Type(kDates);
  Type("1\ry\rY\r");  // one row, non-stop, another graph
  Type("\r3;4;1962\r0\r");  // from this month, which is not wanted after all
  BiorhythmGraph();
  EXPECT_EQ(Row(1), "Graph Start Date:");  // on a clear screen
  EXPECT_EQ(Row(4), "Using Date -=>  12 1 2026");
  EXPECT_EQ(Row(16), "How many days do you want Graphed (0 - 365)? 0");
  EXPECT_TRUE(KeysAllTaken());
}

}  // namespace
