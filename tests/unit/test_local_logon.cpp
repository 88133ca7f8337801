// The sysop's logon at the console: the name prompt, the local defaults, and a console that
// cannot answer.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "door_test_fixture.h"
#include "driver/hardware/testing/testing.h"
#include "session/local_logon.h"
#include "session/session_state.h"

namespace {

namespace fs = std::filesystem;

class LocalLogonTest : public door_test::DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    Session.LocalOnly = 1;
  }
  void TearDown() override { DoorTest::TearDown(); }
  static int PromptsOnScreen() {
    int prompts = 0;
    for (int row = 1; row <= 25; ++row)
      if (hw::testing::ScreenRowText(row).find("Enter your name -=> ") != std::string::npos)
        ++prompts;
    return prompts;
  }
  ScratchDirectory scratch_;
};

TEST_F(LocalLogonTest, EmptyLineAsksAgainAndTheNameIsKeptAsTyped) {
  hw::testing::TypeOnConsole("\r");
  hw::testing::TypeOnConsole("  sYSOP   sam \r");
  LocalLogon();

  EXPECT_EQ(PromptsOnScreen(), 2);
  EXPECT_EQ(hw::testing::ScreenRowText(1).substr(0, 20), "Local Mode Selected:");
  EXPECT_EQ(Caller(UserName), "  sYSOP   sam ");
  EXPECT_EQ(Caller(AnsiFlag), "TRUE");
  EXPECT_EQ(Caller(ConnectBaud), "0");
  EXPECT_EQ(Caller(MinutesLeft), "999");
  EXPECT_EQ(Caller(SecurityLevel), "N/A");
  EXPECT_EQ(Setting(BbsName), "DOS");
  EXPECT_EQ(Setting(DropKind), "DOS");
  EXPECT_EQ(Session.LocalOnly, 1);
}

TEST_F(LocalLogonTest, NameOfSpacesIsAccepted) {
  hw::testing::TypeOnConsole("   \r");
  LocalLogon();
  EXPECT_EQ(PromptsOnScreen(), 1);
  EXPECT_EQ(Caller(UserName), "   ");
}

// Without a keyboard, or once its input has ended, nobody can ever answer the prompt.
TEST_F(LocalLogonTest, NoKeyboardOrEndOfInputEndsTheDoorWithALogLine) {
  for (bool detached : {true, false}) {
    SCOPED_TRACE(detached ? "no keyboard" : "end of input after an empty line");
    hw::testing::ResetMachine();
    hw::testing::UseManualClock({2026, 12, 23, 10, 0, 0});
    hw::testing::SetExitHook(door_test::ThrowOnExit);
    std::filesystem::remove("TRIWAVES.ERR");
    if (detached) hw::testing::DetachConsole();
    else hw::testing::TypeOnConsole("\r");

    EXPECT_THROW(LocalLogon(), door_test::DoorExited);

    std::ifstream in("TRIWAVES.ERR", std::ios::binary);
    std::ostringstream log;
    log << in.rdbuf();
    EXPECT_EQ(log.str(), "Local logon: no keyboard on 12-23-2026 at 10:00:00\r\n");
    EXPECT_EQ(Caller(UserName), "");
  }
}

}  // namespace
