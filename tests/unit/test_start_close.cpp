#include <fstream>
#include <string>
#include <vector>

#include "door_test_fixture.h"
#include "driver/local_console.h"
#include "driver/serial_port.h"
#include "session/closing.h"
#include "session/start_session.h"
#include "terminal/colour_output.h"

namespace {

using door_test::DoorExited;
using door_test::DoorTest;

const std::string kEsc = "\x1b";
std::string Sgr(const char* attr) { return kEsc + "[" + attr + "m"; }

class Closing : public DoorTest {};

TEST_F(Closing, CloseDoorPrintsTheClosingLinesInTheirColours) {
  ConnectCaller("TRUE");
  Setting(BbsName) = "NIGHT OWL";
  EXPECT_EQ(ExitStatusOf([] { CloseDoor(Session.Title); }), 0);
  const std::string nl = "\n\r" + Sgr("1;37;40");
  const std::string expected = nl + Sgr("1;36;40") + "Closing the " + Sgr("1;32;40") +
                               "Cyclescope" + Sgr("1;36;40") + " door . . ." + nl + Sgr("1;35;40") +
                               "Returning to " + Sgr("1;31;40") + "NIGHT OWL." + nl +
                               Sgr("1;32;40") + "Please wait for the BBS to reload . . ." + nl;
  EXPECT_EQ(Sent().substr(0, expected.size()), expected);
  EXPECT_EQ(Session.Title, "Cyclescope");
}

TEST_F(Closing, WithoutABbsNameTheFullStopFollowsDirectly) {
  ConnectCaller("FALSE");
  EXPECT_EQ(ExitStatusOf([] { CloseDoor(Session.Title); }), 0);
  EXPECT_NE(Sent().find("\n\rReturning to .\n\r"), std::string::npos);
}

TEST_F(Closing, ALocalSessionSendsNothing) {
  ConnectCaller("TRUE");
  Session.LocalOnly = 1;
  EXPECT_EQ(ExitStatusOf([] { CloseDoor(Session.Title); }), 0);
  EXPECT_EQ(Sent(), "");
}

TEST_F(Closing, ShutdownClosesOnlyThePortThisRunOpenedForItsCaller) {
  ConnectCaller("FALSE");
  Session.PortOpenedForCaller = true;
  EXPECT_EQ(ExitStatusOf([] { Shutdown(Session.OutText); }), 0);
  EXPECT_FALSE(SerialPortFields().PortOpen);
  EXPECT_FALSE(Session.PortOpenedForCaller);

  ConnectCaller("FALSE");  // open, but not by start-up for a caller
  EXPECT_EQ(ExitStatusOf([] { Shutdown(Session.OutText); }), 0);
  EXPECT_TRUE(SerialPortFields().PortOpen);
}

// The port is closed first, and the message still reaches the caller after the closing prefix,
// in bright white when the caller has ANSI.
TEST_F(Closing, ShutdownSendsItsMessageAfterClosingThePort) {
  for (const char* ansi : {"TRUE", "FALSE"}) {
    SCOPED_TRACE(ansi);
    TearDown();
    SetUp();
    ConnectCaller(ansi);
    Session.PortOpenedForCaller = true;
    EXPECT_EQ(ExitStatusOf([] {
                Session.OutText = "Bye";
                Shutdown(Session.OutText);
              }),
              0);
    EXPECT_FALSE(SerialPortFields().PortOpen);
    EXPECT_EQ(Sent(), kEsc + "[5;l" + (std::string(ansi) == "TRUE" ? Sgr("1;37;40") : "") + "Bye");
  }
}

TEST_F(Closing, ShutdownLeavesTheSysopsScreenWhiteOnBlackAtColumnOne) {
  Session.LocalOnly = 1;
  LocalSetWindow(1, 23);
  LocalLocate(10, 30);
  EXPECT_EQ(ExitStatusOf([] {
              Session.OutText = "Bye";
              Shutdown(Session.OutText);
            }),
            0);
  EXPECT_EQ(hw::testing::ScreenRowText(10).substr(0, 3), "Bye");
  EXPECT_EQ(hw::testing::ScreenAttribute(10, 1), 15);  // the message in bright white
  LocalPrint("z");
  EXPECT_EQ(hw::testing::ScreenAttribute(10, 4), 7);
  // The whole screen is the window again: a line at the bottom row does not scroll row 1.
  LocalLocate(1, 1);
  LocalPrint("top");
  LocalLocate(25, 1);
  LocalPrint("bottom");
  EXPECT_EQ(hw::testing::ScreenRowText(25).substr(0, 6), "bottom");
  EXPECT_EQ(hw::testing::ScreenRowText(1).substr(0, 3), "top");
}

class StartUp : public DoorTest {
 protected:
  door_test::InTempDirectory dir_;
  // An SFDOORS.DAT: its lines are already in the caller record's slot layout.
  static void WriteDropFile(const std::vector<std::pair<int, std::string>>& lines) {
    std::vector<std::string> file(31);
    for (const auto& [n, text] : lines) file[static_cast<std::size_t>(n - 1)] = text;
    std::ofstream out("SFDOORS.DAT", std::ios::binary);
    for (const auto& line : file) out << line << "\r\n";
  }
};

TEST_F(StartUp, SetEndTimeLeavesAMinuteInHand) {
  Caller(MinutesLeft) = "30";
  SetEndTime();
  EXPECT_EQ(Session.EndTime, 37740);  // 10:29:00
  Caller(MinutesLeft) = "0";
  SetEndTime();
  EXPECT_EQ(Session.EndTime, 35940);  // a minute in the past
}

TEST_F(StartUp, ARemoteCallerGetsTheLockedRateTheirNameAndTheirTime) {
  hw::testing::AttachMemoryWire(1);
  WriteDropFile({{2, "jOHN   smith"},
                 {5, "2400"},
                 {6, "7"},
                 {7, "45"},
                 {10, "TRUE"},
                 {11, "20"},
                 {20, "19200"}});
  Setting(DropPath) = "SFDOORS.DAT";
  Setting(DoorTime) = "60";
  StartSession(Session.LocalOnly);
  EXPECT_EQ(Session.LocalOnly, 0);
  EXPECT_EQ(Caller(PortRate), "19200");
  EXPECT_EQ(Caller(UserName), "John Smith");
  EXPECT_TRUE(Session.PortOpenedForCaller);
  EXPECT_EQ(SerialPortFields().CarrierMode, 1);
  EXPECT_EQ(SerialPortFields().RtsCtsFlow, 1);
  EXPECT_TRUE(hw::testing::LineDeviceHardwareFlow(1)) << "the line honours CTS as the driver does";
  EXPECT_EQ(Session.EndTime, 36000 + 44 * 60);
  // COM 7 is no UART of the PC: the caller is reached on COM1.
  PrintYellow("hello");
  EXPECT_NE(Sent().find("hello"), std::string::npos);
}

TEST_F(StartUp, ARateNotAboveTwentyFourHundredOpensAtTheConnectSpeed) {
  hw::testing::AttachMemoryWire(2);
  WriteDropFile({{2, "a b"}, {5, "14400"}, {6, "2"}, {7, "10"}, {10, "FALSE"}, {20, "2400"}});
  Setting(DropPath) = "SFDOORS.DAT";
  Setting(DoorTime) = "60";
  StartSession(Session.LocalOnly);
  EXPECT_EQ(Caller(PortRate), "14400");
  EXPECT_EQ(Caller(UserName), "A B");
}

}  // namespace
