// The local logon's plain line input.
#include <gtest/gtest.h>

#include "driver/hardware/console.h"
#include "driver/hardware/testing/testing.h"

namespace {

class ConsoleReadLine : public ::testing::Test {
 protected:
  void SetUp() override {
    hw::testing::ResetMachine();
    hw::testing::UseManualClock({2026, 12, 23, 12, 0, 0});
  }
};

TEST_F(ConsoleReadLine, EchoesEditsAndEndsAtEnter) {
  LocalPrint("Name: ");
  hw::testing::TypeOnConsole("jo\x7fhn \x1b[A\x01\r");
  std::string line;
  ASSERT_TRUE(LocalReadLine(line));
  EXPECT_EQ(line, "jhn ");
  EXPECT_EQ(hw::testing::ScreenRowText(1).substr(0, 12), "Name: jhn   ");
  EXPECT_EQ(LocalCursorRow(), 2);
  EXPECT_EQ(LocalCursorColumn(), 1);
}

TEST_F(ConsoleReadLine, BackspaceOnEmptyLineDoesNothing) {
  LocalPrint(">");
  hw::testing::TypeOnConsole(
      "\x08\x08"
      "a\r");
  std::string line;
  ASSERT_TRUE(LocalReadLine(line));
  EXPECT_EQ(line, "a");
  EXPECT_EQ(hw::testing::ScreenRowText(1).substr(0, 3), ">a ");
}

TEST_F(ConsoleReadLine, BackspaceCrossesAWrappedLine) {
  LocalLocate(1, 79);
  hw::testing::TypeOnConsole("abc\x7f\x7f\x7fz\r");
  std::string line;
  ASSERT_TRUE(LocalReadLine(line));
  EXPECT_EQ(line, "z");
  EXPECT_EQ(hw::testing::ScreenRowText(1).substr(78), "z ");
  EXPECT_EQ(hw::testing::ScreenRowText(2).substr(0, 2), "  ");
}

TEST_F(ConsoleReadLine, FailsWithoutKeyboardOrWhenKeysRunOut) {
  std::string line = "old";
  hw::testing::TypeOnConsole("abc");
  EXPECT_FALSE(LocalReadLine(line));
  hw::testing::DetachConsole();
  EXPECT_FALSE(LocalReadLine(line));
}

// With a prompt's limits the sysop's F10 or Ctrl-C ends the read, and so does the deadline;
// without them those keys mean nothing, as before.
TEST_F(ConsoleReadLine, APromptsLimitsEndTheRead) {
  const struct {
    std::string typed;
    double deadline;
    LocalLineEnd end;
    std::string line;
  } cases[] = {
      {"ab\r", 1e9, LocalLineEnd::Entered, "ab"},
      {"ab\x1b[21~", 1e9, LocalLineEnd::StopKey, "ab"},
      {"ab\x03", 1e9, LocalLineEnd::StopKey, "ab"},
      {"ab\x1b[21~\x03"
       "c\r",
       0, LocalLineEnd::Entered, "abc"},
      {"", 1e-9, LocalLineEnd::TimedOut, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    hw::testing::ResetMachine();
    hw::testing::UseManualClock({2026, 12, 23, 12, 0, 0});
    hw::testing::TypeOnConsole(c.typed);
    std::string line;
    EXPECT_EQ(hw::ConsoleReadLineUntil(line, c.deadline), c.end);
    EXPECT_EQ(line, c.line);
  }
}

}  // namespace
