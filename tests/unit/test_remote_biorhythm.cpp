// The biorhythm screens as a caller on the line receives them: LF CR line breaks, colour codes
// for an ANSI caller, the month prompt rubbed out with BS space BS, the code page 437 bytes of
// the graph, and the 365-day limit.
#include <string>
#include <vector>

#include "biorhythm/graph.h"
#include "biorhythm_fixture.h"
#include "door_test_fixture.h"
#include "driver/serial_port.h"

namespace {

class RemoteGraph : public BiorhythmScreen {
 protected:
  void Connect(const std::string& ansiFlag) {
    hw::testing::AttachMemoryWire(1);
    OpenPort(1, 0, 8, 0, 2400, 3);
    Session.LocalOnly = 0;
    Caller(AnsiFlag) = ansiFlag;
    hw::testing::TakeSentBytes(1);
  }
  void TearDown() override {
    door_test::PendingSteps().clear();
    ClosePort();
    BiorhythmScreen::TearDown();
  }
  static std::string Sent() { return hw::testing::TakeSentBytes(1); }
};

std::string Repeat(const std::string& piece, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += piece;
  return all;
}

TEST_F(RemoteGraph, PlainCallerGetsTheScaleAndARowAsBytes) {
  Connect("FALSE");
  GraphDates dates;
  dates.start = {8, 1, 1994};
  dates.reference = {3, 4, 1962};
  dates.age = 11838;
  dates.referenceWeekday = 4;  // Sunday
  GraphRows(dates, 1, true);
  const std::string expected =
      "       DATE           (-)" + std::string(23, ' ') + "(0)" + std::string(22, ' ') + "(+)" +
      "\n\r" + std::string(49, '\xC4') + "\xC2" + std::string(26, '\xC4') + "\n\r" +
      "Aug   1, 1994  Mon      *P" + std::string(23, ' ') + "\xB3" + "\n\r";
  EXPECT_EQ(Sent(), expected);
}

TEST_F(RemoteGraph, AnsiCallerIsHeldTo365DaysAndSeesThePromptRubbedOut) {
  Connect("TRUE");
  door_test::CallerSendsWhenDoorWaits(
      {"n\r", "8;1;1994\r", "3;4;1962\r", "400\r", "\r", "\r", "q", "\r"});
  BiorhythmGraph();
  const std::string sent = Sent();
  const std::string esc = "\x1b[";
  EXPECT_NE(sent.find(esc + "1;36;40mSorry you are limited to 365 days because of time"),
            std::string::npos);
  // Each line break reaches the caller ahead of the next text, in bright white.
  const std::string lineBreak = "\n\r" + esc + "1;37;40m";
  EXPECT_NE(sent.find(lineBreak + esc + "1;32;40mAnd ending on -=> " + esc + "1;33;40mJuly" + esc +
                      "1;33;40m 31 1995" + lineBreak + lineBreak),
            std::string::npos);
  EXPECT_NE(sent.find(esc + "1;31;40m<pause>...<N>onstop...<Q>uit..." + Repeat("\b \b", 31)),
            std::string::npos);
  EXPECT_NE(sent.find(lineBreak + esc + "1;37;40mDo Another (y/N) "), std::string::npos);
  EXPECT_EQ(sent.find("Aug   1, 1994"), std::string::npos);  // Q came before the first row
  EXPECT_TRUE(door_test::PendingSteps().empty());
}

}  // namespace
