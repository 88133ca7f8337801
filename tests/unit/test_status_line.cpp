#include <gtest/gtest.h>

#include <string>

#include "driver/door_clock.h"
#include "driver/hardware/testing/testing.h"
#include "driver/local_console.h"
#include "session/session_state.h"
#include "terminal/colour_output.h"
#include "terminal/status_line.h"

namespace {

// Golden rows: '#' stands for the full block (219); the attribute rows use one letter a cell:
// r = 4 (red bar), b = 1 (blue bar), W = 79 (row 24 texts), c = 27 (labels), y = 30 (values).
std::string Cells(std::string golden) {
  for (char& c : golden) {
    if (c == '#') c = static_cast<char>(219);
  }
  return golden;
}

std::string Attributes(int row) {
  std::string letters;
  for (int column = 1; column <= 80; ++column) {
    switch (hw::testing::ScreenAttribute(row, column)) {
      case 4: letters += 'r'; break;
      case 1: letters += 'b'; break;
      case 79: letters += 'W'; break;
      case 27: letters += 'c'; break;
      case 30: letters += 'y'; break;
      default: letters += '?'; break;
    }
  }
  return letters;
}

struct CallerRecord {
  std::string name, baud, ansi, security, dropKind;
  double secondsLeft;  // EndTime - now
};

class StatusLine : public ::testing::Test {
 protected:
  void SetUp() override {
    hw::testing::ResetMachine();
    hw::testing::UseManualClock({2026, 12, 23, 10, 0, 0});
    ResetSessionState();
  }
  void TearDown() override { hw::testing::ResetMachine(); }

  static void Draw(const CallerRecord& c) {
    Caller(UserName) = c.name;
    Caller(ConnectBaud) = c.baud;
    Caller(AnsiFlag) = c.ansi;
    Caller(SecurityLevel) = c.security;
    Setting(DropKind) = c.dropKind;
    Session.EndTime = static_cast<float>(ClockSeconds() + c.secondsLeft);
    Session.OutText = "scratch in use";
    DrawStatusLine(Session.OutText);
  }
};

TEST_F(StatusLine, LocalLogon) {
  // 45 minutes less SetEndTime's one: 44 whole minutes.
  Draw({"Sysop", "0", "TRUE", "N/A", "DOS", 44 * 60});
  EXPECT_EQ(
      hw::testing::ScreenRowText(24),
      Cells("#Sysop######################Cyclescope Ver. 1.0e###########Time left -=>### 44##"));
  EXPECT_EQ(Attributes(24),
            "rWWWWWrrrrrrrrrrrrrrrrrrrrrrWWWWWWWWWWWWWWWWWWWWrrrrrrrrrrrWWWWWWWWWWWWWrrrWWWrr");
  EXPECT_EQ(
      hw::testing::ScreenRowText(25),
      Cells("#<Local> <ANSI>  Sec<N/A>   <F7>=Chat NOT AVAIL.###########<F10>=DOS############"));
  EXPECT_EQ(Attributes(25),
            "bcyyyyycccyyyycccccccyyycccccccccyyyyyyyyyyyyyyybbbbbbbbbbbccccccyyybbbbbbbbbbbb");
}

TEST_F(StatusLine, CallerAt2400WithAnsi) {
  // Half a second after EndTime was set 44 minutes ahead: 43 whole minutes are left.
  Draw({"Ann Caller", "2400", "TRUE", "100", "DOOR.SYS BBS", 44 * 60 - 0.5});
  EXPECT_EQ(
      hw::testing::ScreenRowText(24),
      Cells("#Ann Caller#################Cyclescope Ver. 1.0e###########Time left -=>### 43##"));
  EXPECT_EQ(Attributes(24),
            "rWWWWWWWWWWrrrrrrrrrrrrrrrrrWWWWWWWWWWWWWWWWWWWWrrrrrrrrrrrWWWWWWWWWWWWWrrrWWWrr");
  EXPECT_EQ(
      hw::testing::ScreenRowText(25),
      Cells("#<2400> <ANSI>  Sec<100>   <F7>=Chat (ESC end)#############<F10>=DOOR.SYS BBS###"));
  EXPECT_EQ(Attributes(25),
            "bcyyyycccyyyycccccccyyycccccccccyyyyyyyyyyyyyybbbbbbbbbbbbbccccccyyyyyyyyyyyybbb");
}

// No name: "No Name" for the rest of the session. Time already up: the minutes go negative.
TEST_F(StatusLine, EmptyNameMonoCaller) {
  Draw({"", "9600", "FALSE", "", "WILDCAT", -30});
  EXPECT_EQ(Caller(UserName), "No Name");
  EXPECT_EQ(
      hw::testing::ScreenRowText(24),
      Cells("#No Name####################Cyclescope Ver. 1.0e###########Time left -=>###-1###"));
  EXPECT_EQ(Attributes(24),
            "rWWWWWWWrrrrrrrrrrrrrrrrrrrrWWWWWWWWWWWWWWWWWWWWrrrrrrrrrrrWWWWWWWWWWWWWrrrWWrrr");
  EXPECT_EQ(
      hw::testing::ScreenRowText(25),
      Cells("#<9600> <MONO>  Sec<>   <F7>=Chat (ESC end)################<F10>=WILDCAT########"));
  EXPECT_EQ(Attributes(25),
            "bcyyyycccyyyyccccccccccccccccyyyyyyyyyyyyyybbbbbbbbbbbbbbbbccccccyyyyyyybbbbbbbb");
}

// A name far longer than the row stops before "Time left": row 24 keeps its other fields and
// its bar's last cells, row 25 shows none of it, and the caller's record keeps the whole name.
TEST_F(StatusLine, LongNameIsCutToItsField) {
  std::string name;
  while (name.size() < 3000) name += "Abcdefghij";
  Draw({name, "2400", "TRUE", "100", "DOOR.SYS BBS", 44 * 60});
  EXPECT_EQ(Caller(UserName), name);
  EXPECT_EQ(hw::testing::ScreenRowText(24),
            Cells("#" + name.substr(0, 27) + "Cyclescope Ver. 1.0e" + name.substr(47, 11) +
                  "Time left -=>### 44##"));
  EXPECT_EQ(Attributes(24), "r" + std::string(71, 'W') + "rrrWWWrr");
  EXPECT_EQ(
      hw::testing::ScreenRowText(25),
      Cells("#<2400> <ANSI>  Sec<100>   <F7>=Chat (ESC end)#############<F10>=DOOR.SYS BBS###"));
  EXPECT_EQ(Attributes(25),
            "bcyyyycccyyyycccccccyyycccccccccyyyyyyyyyyyyyybbbbbbbbbbbbbccccccyyyyyyyyyyyybbb");
}

// The status line leaves a window of rows 1..23, the cursor at its top left, and the scratch
// text empty; what scrolls there never touches rows 24 and 25.
TEST_F(StatusLine, LeavesTheWindowAboveItAndTheScratchEmpty) {
  Draw({"Sysop", "0", "TRUE", "N/A", "DOS", 44 * 60});
  EXPECT_EQ(Session.OutText, "");
  EXPECT_EQ(LocalCursorRow(), 1);
  EXPECT_EQ(LocalCursorColumn(), 1);
  const std::string row24 = hw::testing::ScreenRowText(24);
  const std::string row25 = hw::testing::ScreenRowText(25);
  for (int line = 0; line < 40; ++line) {
    LocalPrint("scrolling line " + std::to_string(line));
    LocalNewLine();
  }
  LocalClearWindow();
  EXPECT_EQ(hw::testing::ScreenRowText(24), row24);
  EXPECT_EQ(hw::testing::ScreenRowText(25), row25);
}

// A long name runs into the fields after it but never off the screen.
TEST_F(StatusLine, ALongSecurityLevelRunsOnWithinTheScreen) {
  Draw({"Sysop", "0", "TRUE", std::string(200, 'S'), "DOS", 60});
  const std::string row25 = hw::testing::ScreenRowText(25);
  EXPECT_EQ(row25.size(), 80u);
  EXPECT_EQ(row25.substr(0, 21), "\xdb<Local> <ANSI>  Sec<");
  EXPECT_EQ(row25.substr(65, 3), "DOS");  // written last, at its own column
}

}  // namespace
