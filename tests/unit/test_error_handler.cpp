#include <gtest/gtest.h>

#include <memory>

#include <filesystem>
#include <string>
#include <vector>

#include "common/text_file.h"
#include "door_exit.h"
#include "file_size_limit.h"
#include "door_test_fixture.h"
#include "driver/hardware/testing/testing.h"
#include "scratch_directory.h"
#include "session/session_state.h"
#include "terminal/error_handler.h"

namespace {

const char kRecordTime[] = " on 03-15-1994 at 14:05:33\r\n";

class ErrorHandling : public door_test::DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    hw::testing::UseManualClock({1994, 3, 15, 14, 5, 33});
    InstallErrorHandler();
  }

  ScratchDirectory dir_;
};

// An operation that fails with the code for its first `failures` runs, then succeeds.
struct FailingOperation {
  int code;
  int failures;
  int runs = 0;
  int operator()() { return ++runs <= failures ? code : 0; }
};

TEST_F(ErrorHandling, ADeviceErrorIsRetriedOnTheLocalScreenOnly) {
  ConnectCaller();
  FailingOperation op{kErrDeviceIo, 1};
  Guarded([&] { return op(); });
  EXPECT_EQ(op.runs, 2);
  EXPECT_TRUE(ScreenShows("Error  57 in line  0"));
  EXPECT_TRUE(ScreenShows("Device Error Correction Attempt # 1"));
  EXPECT_EQ(Sent(), "");  // the caller sees nothing of a retried failure
  EXPECT_EQ(Session.LocalOnly, 0);
  EXPECT_EQ(Session.DeviceErrorAttempts, 1);
  EXPECT_FALSE(std::filesystem::exists("TRIWAVES.ERR"));
}

// The attempts are counted over the whole run: six errors in one operation leave three retries
// for every other operation, and the tenth is fatal wherever it happens.
TEST_F(ErrorHandling, NineDeviceErrorsAreRetriedAndTheTenthIsFatal) {
  ConnectCaller();
  FailingOperation first{kErrDeviceIo, 6};
  Guarded([&] { return first(); });
  EXPECT_EQ(first.runs, 7);
  EXPECT_EQ(Session.DeviceErrorAttempts, 6);

  FailingOperation second{kErrCommOverflow, 1000};
  EXPECT_EQ(ExitStatusOf([&] { Guarded([&] { return second(); }); }), 0);
  EXPECT_EQ(second.runs, 4);
  EXPECT_EQ(Session.DeviceErrorAttempts, 10);
  EXPECT_EQ(ReadFile("TRIWAVES.ERR"), std::string("Cyclescope ERROR 69 at line 0") + kRecordTime);
  EXPECT_TRUE(ScreenShows("Device Error Correction Attempt # 10"));
  EXPECT_TRUE(ScreenShows("I/O Error In Comm Port"));
  EXPECT_TRUE(ScreenShows("Closing the Cyclescope door . . ."));
  const std::string sent = Sent();  // the closing lines stay on the local screen
  EXPECT_EQ(sent.find("Error"), std::string::npos) << sent;
  EXPECT_EQ(sent.find("Closing"), std::string::npos) << sent;
}

TEST_F(ErrorHandling, OtherFailuresGoStraightToTheRecordAndTheClose) {
  for (int code : {kErrFileNotFound, kErrDiskFull, kErrPermissionDenied, kErrPathNotFound}) {
    hw::testing::ResetMachine();
    hw::testing::SetExitHook(door_test::ThrowOnExit);
    hw::testing::UseManualClock({1994, 3, 15, 14, 5, 33});
    ResetSessionState();
    InstallErrorHandler();
    std::filesystem::remove("TRIWAVES.ERR");
    FailingOperation op{code, 1000};
    EXPECT_EQ(ExitStatusOf([&] { Guarded([&] { return op(); }); }), 0) << code;
    EXPECT_EQ(op.runs, 1) << code;
    EXPECT_EQ(Session.DeviceErrorAttempts, 0) << code;
    EXPECT_EQ(ReadFile("TRIWAVES.ERR"),
              "Cyclescope ERROR " + std::to_string(code) + " at line 0" + kRecordTime);
    EXPECT_TRUE(ScreenShows("Error  " + std::to_string(code) + " in line  0")) << code;
    EXPECT_FALSE(ScreenShows("Device Error")) << code;
    EXPECT_TRUE(ScreenShows("Closing the Cyclescope door . . .")) << code;
    EXPECT_FALSE(ScreenShows("Cyclescope ERROR")) << code;  // logged, not shown as a message
  }
}

TEST_F(ErrorHandling, RecordsAreAddedToTheLogAsTheSysopSpeltIt) {
  WriteFile("triwaves.err", "Tester Dropped Carrier on 03-14-1994 at 09:00:00\r\n");
  EXPECT_EQ(ExitStatusOf([] { ErrorHandler(kErrDiskFull); }), 0);
  EXPECT_EQ(ReadFile("triwaves.err"),
            std::string("Tester Dropped Carrier on 03-14-1994 at 09:00:00\r\n") +
                "Cyclescope ERROR 61 at line 0" + kRecordTime);
  EXPECT_EQ(FilesIn("."), std::vector<std::string>{"triwaves.err"});  // no second log made
}

// A record is one line: a text with line ends in it (a command line can hold one) must not
// split it. The text itself stays as the caller left it.
TEST_F(ErrorHandling, ALogRecordIsOneLineAndLeavesOutTextAlone) {
  Session.OutText = "C:\\DOOR\r\nSYS <=- Not found on 03-15-1994 at 14:05:33";
  AppendErrorLog(Session.BaseName);
  EXPECT_EQ(ReadFile("TRIWAVES.ERR"), "C:\\DOOR  SYS <=- Not found on 03-15-1994 at 14:05:33\r\n");
  EXPECT_EQ(Session.OutText, "C:\\DOOR\r\nSYS <=- Not found on 03-15-1994 at 14:05:33");
}

// The log cannot take the record (a directory in its place, a full disk): the record is kept
// elsewhere (stderr, the system log), the local screen says why, and the door still closes
// through its closing lines; a record written outside the handler does not end the door.
TEST_F(ErrorHandling, AnUnwritableLogNeitherLosesTheDoorsWayOutNorLoops) {
  WriteFile("TRIWAVES.ERR", "");
  const struct {
    const char* name;
    int code;
  } cases[] = {{"directory", kErrPathFileAccess}, {"full disk", kErrDiskFull}};
  for (const auto& c : cases) {
    hw::testing::ResetMachine();
    hw::testing::SetExitHook(door_test::ThrowOnExit);
    ResetSessionState();
    InstallErrorHandler();
    std::filesystem::remove("TRIWAVES.ERR");
    std::unique_ptr<FileSizeLimit> full;
    if (c.code == kErrPathFileAccess) {
      std::filesystem::create_directory("TRIWAVES.ERR");
    } else {
      full = std::make_unique<FileSizeLimit>(0);
    }
    EXPECT_EQ(ExitStatusOf([] { ErrorHandler(kErrFileNotFound); }), 0) << c.name;
    EXPECT_TRUE(ScreenShows("Error  " + std::to_string(c.code) + " in line  0")) << c.name;
    EXPECT_TRUE(ScreenShows("Closing the")) << c.name;

    const bool diskFull = full != nullptr;
    full.reset();  // the machine's reset gives SIGXFSZ back its default
    hw::testing::ResetMachine();
    if (diskFull) full = std::make_unique<FileSizeLimit>(0);
    hw::testing::SetExitHook(door_test::ThrowOnExit);
    InstallErrorHandler();
    Session.OutText = "Tester Dropped Carrier on 03-15-1994 at 14:05:33";
    EXPECT_EQ(ExitStatusOf([] { AppendErrorLog(Session.BaseName); }), -1) << c.name;
    EXPECT_TRUE(ScreenShows("Error  " + std::to_string(c.code) + " in line  0")) << c.name;
    full.reset();
    std::filesystem::remove_all("TRIWAVES.ERR");
  }
}

TEST_F(ErrorHandling, WithHandlingSwitchedOffAFailureEndsTheDoorAtOnce) {
  SwitchOffErrorHandling();
  EXPECT_FALSE(ErrorHandlingOn());
  EXPECT_EQ(ExitStatusOf([] { ErrorHandler(kErrDeviceIo); }), 0);
  EXPECT_EQ(Session.DeviceErrorAttempts, 0);
  EXPECT_FALSE(ScreenShows("Error"));
  EXPECT_FALSE(std::filesystem::exists("TRIWAVES.ERR"));
}

TEST_F(ErrorHandling, TouchFileCreatesOrLeavesAloneAndReportsWhatItCannotCreate) {
  WriteFile("DOOR.SYS", "COM1:\r\n");
  TouchFile("DOOR.SYS");
  TouchFile("CALLINFO.BBS");
  EXPECT_EQ(ReadFile("DOOR.SYS"), "COM1:\r\n");
  EXPECT_TRUE(std::filesystem::exists("CALLINFO.BBS"));
  EXPECT_EQ(ExitStatusOf([] { TouchFile("NODIR/DOOR.SYS"); }), 0);
  EXPECT_EQ(ReadFile("TRIWAVES.ERR"),
            "Cyclescope ERROR 76 at line 0 on 03-15-1994 at 14:05:33\r\n");
  EXPECT_TRUE(ScreenShows("NODIR/DOOR.SYS: No such file or directory"));
}

}  // namespace
