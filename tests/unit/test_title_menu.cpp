// The title screen with today's date, the main menu and its answers.
#include <string>
#include <vector>

#include "biorhythm/compatibility.h"
#include "biorhythm/graph.h"
#include "biorhythm/title_menu.h"
#include "biorhythm_fixture.h"
#include "session/session_state.h"
#include "terminal/centre_indent.h"

namespace {

using TitleMenu = BiorhythmScreen;

std::string Spaces(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

TEST_F(TitleMenu, GoldenTitleScreen) {
  Type("\r");
  TitleScreen();
  const std::vector<std::string> expected = {
      Spaces(40) + "*" + Spaces(10) + "*" + Spaces(10) + "*",
      Spaces(36) + "*" + Spaces(8) + "*" + Spaces(8) + "*",
      Spaces(32) + "*" + Spaces(7) + "*" + Spaces(7) + "*",
      Spaces(28) + "*" + Spaces(6) + "*" + Spaces(6) + "*",
      Spaces(24) + "*" + Spaces(5) + "*" + Spaces(5) + "*",
      Spaces(20) + "*" + Spaces(4) + "*" + Spaces(4) + "*",
      Spaces(16) + "*" + Spaces(3) + "*" + Spaces(3) + "*",
      Spaces(12) + "*  *  *    Wednesday    December     23rd     2026",
      Spaces(8) + "* * *",
      Spaces(4) + "***",
      "*" + std::string(77, '\xC4'),
      "",
      Spaces(29) + "Cyclescope Ver. 1.0e",
      "",
      Spaces(35) + "TEST BBS",
      "",
      "",
      "",
      Spaces(25) + "Press [Enter] to continue...",
      "",
      "",
      "",
      "",
  };
  EXPECT_EQ(Rows(1, 23), expected);
  EXPECT_EQ(Attr(1, 41), kYellowAttr);
  EXPECT_EQ(Attr(1, 52), kRedAttr);
  EXPECT_EQ(Attr(1, 63), kBlueAttr);
  EXPECT_EQ(Attr(8, 24), kWhiteAttr);  // Wednesday
  EXPECT_EQ(Attr(8, 37), kRedAttr);  // December
  EXPECT_EQ(Attr(8, 50), kCyanAttr);  // 23
  EXPECT_EQ(Attr(8, 53), kCyanAttr);  // rd
  EXPECT_EQ(Attr(8, 59), kBlueAttr);  // 2026
  EXPECT_EQ(Attr(11, 1), kWhiteOnBlueAttr);
  EXPECT_EQ(Attr(11, 78), kWhiteOnBlueAttr);
  EXPECT_EQ(Attr(13, 30), kRedAttr);
  EXPECT_EQ(Attr(15, 36), kGreenAttr);
  EXPECT_TRUE(KeysAllTaken());
}

TEST_F(TitleMenu, TitleDateTakesItsOrdinalAndWeekday) {
  struct Case {
    int day;
    const char* dateText;  // weekdays of December 2026 from an independent calendar
  } cases[] = {
      {1, "    Tuesday    December     1st     2026"},
      {2, "    Wednesday    December     2nd     2026"},
      {3, "    Thursday    December     3rd     2026"},
      {11, "    Friday    December     11th     2026"},
      {12, "    Saturday    December     12th     2026"},
      {13, "    Sunday    December     13th     2026"},
      {21, "    Monday    December     21st     2026"},
      {22, "    Tuesday    December     22nd     2026"},
      {31, "    Thursday    December     31st     2026"},
  };
  for (const Case& c : cases) {
    SetUp();
    hw::testing::UseManualClock({2026, 12, c.day, 9, 0, 0});
    Session.EndTime = 9 * 3600 + 3600;
    Type("\r");
    TitleScreen();
    EXPECT_EQ(Row(8), Spaces(12) + "*  *  *" + c.dateText) << c.day;
  }
}

TEST_F(TitleMenu, TitleOfAnEmptyBbsNameAndOfAJunMonth) {
  Setting(BbsName).clear();
  hw::testing::UseManualClock({1994, 6, 15, 9, 0, 0});
  Session.EndTime = 9 * 3600 + 3600;
  Type("\r");
  TitleScreen();
  EXPECT_EQ(hw::testing::ScreenRowText(15), Spaces(80));  // 39 blanks and nothing after
  EXPECT_EQ(Row(8), Spaces(12) + "*  *  *    Wednesday    Jun     15th     1994");
}

TEST_F(TitleMenu, CentreIndentCentresOnSeventyNineColumns) {
  struct Case {
    std::size_t length;
    int column;  // where the text would start
  } cases[] = {{0, 40}, {1, 40}, {13, 34}, {20, 30}, {78, 1}, {79, 1}, {80, 1}, {300, 1}};
  for (const Case& c : cases) {
    SetUp();
    CentreIndent(std::string(c.length, 'x'));
    EXPECT_EQ(LocalCursorColumn(), c.column) << c.length;
    if (c.column > 1) { EXPECT_EQ(Attr(1, 1), kWhiteAttr); }
  }
}

std::vector<std::string> MenuRows() {
  return {
      "",
      "",
      "",
      "",
      "",
      Spaces(33) + "*************",
      Spaces(33) + "* Biorhythm *",
      Spaces(33) + "*************",
      "",
      Spaces(32) + "<B>iorhythm",
      Spaces(32) + "<C>ompatability",
      Spaces(32) + "<I>nstructions",
      Spaces(32) + "<Q>uit to BBS",
  };
}

TEST_F(TitleMenu, GoldenMenuAndQuit) {
  Type("BI\r\rq\r");  // neither BI nor an empty answer selects anything
  EXPECT_THROW(MainMenu(), DoorExited);
  std::vector<std::string> expected = MenuRows();
  expected.insert(expected.end(), {
                                      Spaces(33) + "Selection -=> q",
                                      "",
                                      "",
                                      "Closing the Cyclescope door . . .",
                                      "Returning to TEST BBS.",
                                      "Please wait for the BBS to reload . . .",
                                  });
  EXPECT_EQ(Rows(1, 19), expected);
  EXPECT_EQ(Attr(6, 34), kRedAttr);
  EXPECT_EQ(Attr(7, 34), kWhiteAttr);
  EXPECT_EQ(Attr(8, 34), kBlueAttr);
  EXPECT_EQ(Attr(10, 33), kGreenAttr);  // "<" in column 33
  EXPECT_EQ(Attr(10, 34), kYellowAttr);
  EXPECT_EQ(Attr(10, 35), kGreenAttr);
  EXPECT_EQ(Attr(14, 34), kRedAttr);
  EXPECT_TRUE(KeysAllTaken());
}

// Once the session is ending, input returns at once without an answer; the menu must take the
// way out rather than redraw itself for ever.
TEST_F(TitleMenu, AnEndingSessionLeavesInsteadOfAskingAgain) {
  for (void (*feature)() : {MainMenu, BiorhythmGraph, CompatibilityAnalysis}) {
    SetUp();
    Session.SessionEnding = 1;
    Session.Answer = "13";  // a month that would be refused again and again
    EXPECT_THROW(feature(), DoorExited);
    EXPECT_EQ(Row(1), "");
  }
}

TEST_F(TitleMenu, MenuLettersAreTrimmedAndUpperCased) {
  for (const char* answer : {"b\r", "B\r", "  b  \r"}) {
    SetUp();
    Type(answer);  // then nothing more: the graph's first question waits and idles out
    EXPECT_THROW(MainMenu(), DoorExited);
    EXPECT_EQ(Row(1), "Graph Start Date:") << answer;
  }
  SetUp();
  Type("c\r");
  EXPECT_THROW(MainMenu(), DoorExited);
  EXPECT_EQ(Row(4), "Birth Date Of Person #1:");
}

}  // namespace
