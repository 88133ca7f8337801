// The console's teletype output into screen memory: wrapping, the scrolling window, clearing.
#include <gtest/gtest.h>

#include "driver/hardware/console.h"
#include "driver/hardware/testing/testing.h"

namespace {

std::string Padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

class ConsoleTeletype : public ::testing::Test {
 protected:
  void SetUp() override { hw::testing::ResetMachine(); }
};

TEST_F(ConsoleTeletype, WrapsAfterColumnEighty) {
  hw::ConsoleWrite(std::string(85, 'x'));
  EXPECT_EQ(hw::testing::ScreenRowText(1), std::string(80, 'x'));
  EXPECT_EQ(hw::testing::ScreenRowText(2), Padded("xxxxx"));
  EXPECT_EQ(hw::ConsoleRow(), 2);
  EXPECT_EQ(hw::ConsoleColumn(), 6);
}

TEST_F(ConsoleTeletype, FullLineThenNewLineTakesOneRow) {
  hw::ConsoleWrite(std::string(80, 'y') + "\r" + "z");
  EXPECT_EQ(hw::testing::ScreenRowText(2), Padded("z"));
  EXPECT_EQ(hw::testing::ScreenRowText(3), Padded(""));
}

TEST_F(ConsoleTeletype, CarriageReturnStartsTheNextLine) {
  hw::ConsoleLocate(5, 10);
  hw::ConsoleWrite("ab\rcd");
  EXPECT_EQ(hw::testing::ScreenRowText(5), Padded(std::string(9, ' ') + "ab"));
  EXPECT_EQ(hw::testing::ScreenRowText(6), Padded("cd"));
  EXPECT_EQ(hw::ConsoleColumn(), 3);
}

TEST_F(ConsoleTeletype, ControlBytesShowAsGlyphs) {
  hw::ConsoleWrite(std::string("\n\x08\x07\x00\x1b\xff", 6));
  EXPECT_EQ(hw::testing::ScreenRowText(1).substr(0, 6), std::string("\n\x08\x07\x00\x1b\xff", 6));
  EXPECT_EQ(hw::ConsoleColumn(), 7);
}

TEST_F(ConsoleTeletype, ScrollsInsideTheWindowOnly) {
  hw::ConsoleLocate(24, 1);
  hw::ConsoleWrite("status one");
  hw::ConsoleLocate(25, 1);
  hw::ConsoleWrite("status two");
  hw::ConsoleSetWindow(1, 23);
  hw::ConsoleLocate(1, 1);
  for (int i = 1; i <= 23; ++i) hw::ConsoleWrite("line " + std::to_string(i) + (i < 23 ? "\r" : ""));
  EXPECT_EQ(hw::testing::ScreenRowText(1), Padded("line 1"));
  hw::ConsoleNewLine();
  EXPECT_EQ(hw::testing::ScreenRowText(1), Padded("line 2"));
  EXPECT_EQ(hw::testing::ScreenRowText(22), Padded("line 23"));
  EXPECT_EQ(hw::testing::ScreenRowText(23), Padded(""));
  EXPECT_EQ(hw::testing::ScreenRowText(24), Padded("status one"));
  EXPECT_EQ(hw::testing::ScreenRowText(25), Padded("status two"));
  EXPECT_EQ(hw::ConsoleRow(), 23);
}

TEST_F(ConsoleTeletype, WrapOnTheWindowsLastCellWaitsForMoreOutput) {
  hw::ConsoleSetWindow(1, 23);
  hw::ConsoleLocate(23, 80);
  hw::ConsoleWrite("a");
  EXPECT_EQ(hw::testing::ScreenRowText(23).back(), 'a');  // not scrolled yet
  hw::ConsoleWrite("b");
  EXPECT_EQ(hw::testing::ScreenRowText(22).back(), 'a');
  EXPECT_EQ(hw::testing::ScreenRowText(23), Padded("b"));
}

TEST_F(ConsoleTeletype, ClearWindowKeepsTheStatusRowsClearScreenDoesNot) {
  hw::ConsoleLocate(24, 1);
  hw::ConsoleWrite("status");
  hw::ConsoleSetWindow(1, 23);
  hw::ConsoleLocate(3, 1);
  hw::ConsoleWrite("text");
  hw::ConsoleSetColour(15, 1);
  hw::ConsoleClearWindow();
  EXPECT_EQ(hw::testing::ScreenRowText(3), Padded(""));
  EXPECT_EQ(hw::testing::ScreenAttribute(3, 1), 0x1F);  // blanked in the current colour
  EXPECT_EQ(hw::testing::ScreenRowText(24), Padded("status"));
  EXPECT_EQ(hw::ConsoleRow(), 1);
  EXPECT_EQ(hw::ConsoleColumn(), 1);
  hw::ConsoleLocate(10, 10);
  hw::ConsoleClearScreen();
  EXPECT_EQ(hw::testing::ScreenRowText(24), Padded(""));
  EXPECT_EQ(hw::ConsoleRow(), 1);
}

TEST_F(ConsoleTeletype, ColoursBecomeAttributes) {
  struct Case { int fg, bg; std::uint8_t attribute; };
  for (Case c : {Case{7, 0, 0x07}, Case{15, 1, 0x1F}, Case{14, 4, 0x4E}, Case{0, 15, 0xF0}, Case{8, 7, 0x78}}) {
    hw::ConsoleLocate(1, 1);
    hw::ConsoleSetColour(c.fg, c.bg);
    hw::ConsoleWrite("x");
    EXPECT_EQ(hw::testing::ScreenAttribute(1, 1), c.attribute) << c.fg << " on " << c.bg;
  }
}

TEST_F(ConsoleTeletype, LocateIsClampedToTheScreen) {
  hw::ConsoleLocate(0, 99);
  EXPECT_EQ(hw::ConsoleRow(), 1);
  EXPECT_EQ(hw::ConsoleColumn(), 80);
  hw::ConsoleLocate(30, -4);
  EXPECT_EQ(hw::ConsoleRow(), 25);
  EXPECT_EQ(hw::ConsoleColumn(), 1);
}

TEST_F(ConsoleTeletype, EveryByteLeavesTheCursorOnTheScreen) {
  hw::ConsoleSetWindow(1, 23);
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  for (int i = 0; i < 20; ++i) hw::ConsoleWrite(all);
  EXPECT_GE(hw::ConsoleRow(), 1);
  EXPECT_LE(hw::ConsoleRow(), 23);
  EXPECT_GE(hw::ConsoleColumn(), 1);
  EXPECT_LE(hw::ConsoleColumn(), 80);
}

}  // namespace
