// A caller who hangs up: the carrier watch's notice, log line and local output, and the door
// ending from every kind of wait.
#include <string>

#include "driver/door_clock.h"
#include "terminal/colour_output.h"
#include "terminal/error_handler.h"
#include "terminal/line_input.h"
#include "terminal/sysop_interventions.h"
#include "terminal/watchdogs.h"
#include "tests/unit/caller_fixture.h"

namespace {

class CarrierWatchTest : public CallerFixture {
 protected:
  void HangUp() {
    hw::testing::DropCarrier(1);
    for (int pass = 0; pass < 2000 && !CarrierLost(); ++pass) PauseSeconds(0.001);
    ASSERT_TRUE(CarrierLost());
  }
  static constexpr const char* kLogLine =
      "John Smith Dropped Carrier on 12-23-2026 at 10:00:00\r\n";
};

TEST_F(CarrierWatchTest, DropShowsTheNoticeLogsAndGoesLocal) {
  ConnectCaller(true);
  Setting(BbsName) = "SUNNY SIDE";  // 10 characters
  PrintBrightWhite("earlier output");
  Sent();
  HangUp();

  CarrierWatch();

  EXPECT_EQ(Session.LocalOnly, 1);
  EXPECT_EQ(Session.SessionEnding, 1);
  EXPECT_FALSE(SerialPortFields().PortOpen);
  EXPECT_EQ(Row(1), "");  // the text window was cleared
  EXPECT_EQ(Row(13), std::string(19, ' ') + " Carrier Dropped - Returning to SUNNY SIDE");
  for (int column = 20; column <= 62; ++column)
    ASSERT_EQ(hw::testing::ScreenAttribute(13, column), 79) << column;
  EXPECT_NE(hw::testing::ScreenAttribute(13, 63), 79);
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(ErrorLog(), kLogLine);
  EXPECT_EQ(Session.OutText, "");

  CarrierWatch();  // local from now on: no second notice or record
  EXPECT_EQ(ErrorLog(), kLogLine);
}

TEST_F(CarrierWatchTest, LongBbsNameStartsTheNoticeAtColumnOne) {
  ConnectCaller(false);
  Setting(BbsName) = std::string(60, 'N');
  HangUp();
  CarrierWatch();
  EXPECT_EQ(hw::testing::ScreenRowText(13).substr(0, 33), " Carrier Dropped - Returning to N");
}

TEST_F(CarrierWatchTest, CarrierPresentClearsSessionEnding) {
  ConnectCaller(true);
  Session.SessionEnding = 1;
  CarrierWatch();
  EXPECT_EQ(Session.SessionEnding, 0);
  EXPECT_EQ(Session.LocalOnly, 0);
  EXPECT_TRUE(SerialPortFields().PortOpen);
}

TEST_F(CarrierWatchTest, LocalOutputChangesNothing) {
  ConnectCaller(true);
  HangUp();
  PrintBrightWhite("kept");
  Session.LocalOnly = 1;  // as while the error handler reports
  for (float ending : {0.0f, 1.0f}) {
    Session.SessionEnding = ending;
    CarrierWatch();
    EXPECT_EQ(Session.SessionEnding, ending);
    EXPECT_EQ(Session.LocalOnly, 1);
  }
  Session.SessionEnding = 0;
  CarrierCheck();
  EXPECT_EQ(Session.SessionEnding, 0);
  EXPECT_TRUE(SerialPortFields().PortOpen);
  EXPECT_EQ(Row(1), "kept");
  EXPECT_FALSE(std::filesystem::exists("TRIWAVES.ERR"));
}

// Each kind of wait the door can be in when the caller hangs up.
TEST_F(CarrierWatchTest, HangUpEndsTheDoorFromEveryWait) {
  struct Wait {
    const char* name;
    void (*run)();
  };
  const Wait waits[] = {
      {"a prompt", [] { LineInput(); }},
      {"a key wait", [] { WaitKey(); }},
      {"a page pause", [] { PagePause(); }},
      {"a non-stop listing",
       [] {
         for (int line = 0; line < 5; ++line) {
           Session.OutText = "a graph row";
           PagedNewLine();
         }
       }},
      {"the carrier check", [] { CarrierCheck(); }},
  };
  for (const Wait& wait : waits) {
    SCOPED_TRACE(wait.name);
    TearDown();
    SetUp();
    InstallErrorHandler();
    ConnectCaller(false);
    Setting(BbsName) = "SUNNY SIDE";
    Session.EndTime = static_cast<float>(ClockSeconds() + 3600);
    HangUp();

    int status = -1;
    try {
      wait.run();
    } catch (const DoorExited& exited) { status = exited.status; }

    EXPECT_EQ(status, 0);
    EXPECT_FALSE(SerialPortFields().PortOpen);
    EXPECT_NE(ErrorLog().find("John Smith Dropped Carrier on 12-23-2026 at "), std::string::npos);
    EXPECT_EQ(Row(13), std::string(19, ' ') + " Carrier Dropped - Returning to SUNNY SIDE");
    // The line is gone: neither the closing lines nor the closing prefix are sent into it.
    const std::string sent = Sent();
    EXPECT_EQ(sent.find("Closing the"), std::string::npos);
    EXPECT_EQ(sent.find("\x1b[5;l"), std::string::npos);
  }
}

// The listing's carrier watch (in the minutes tick) finds the drop and makes output local; the
// line's carrier check must still end the door instead of letting the listing run on.
TEST_F(CarrierWatchTest, DropFoundByTheMinutesTickStillEndsTheListing) {
  ConnectCaller(false);
  Session.EndTime = static_cast<float>(ClockSeconds() + 3600);
  HangUp();
  TimeLeftTick(Session.EndTime);
  ASSERT_EQ(Session.LocalOnly, 1);
  EXPECT_THROW(CarrierCheck(), DoorExited);
}

// A sysop who has walked away from a chat must not hold the node: the hang-up ends the chat and
// the door through the carrier path, with no key pressed.
TEST_F(CarrierWatchTest, HangUpDuringChatEndsItAndTheDoor) {
  ConnectCaller(false);
  Session.EndTime = static_cast<float>(ClockSeconds() + 3600);
  InstallErrorHandler();
  HangUp();
  std::string pending;
  EXPECT_THROW(SysopChat(pending), DoorExited);
  EXPECT_FALSE(ErrorHandlingOn());
  EXPECT_NE(ErrorLog().find("Dropped Carrier"), std::string::npos);
}

}  // namespace
