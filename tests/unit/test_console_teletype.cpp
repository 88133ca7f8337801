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
  LocalPrint(std::string(85, 'x'));
  EXPECT_EQ(hw::testing::ScreenRowText(1), std::string(80, 'x'));
  EXPECT_EQ(hw::testing::ScreenRowText(2), Padded("xxxxx"));
  EXPECT_EQ(LocalCursorRow(), 2);
  EXPECT_EQ(LocalCursorColumn(), 6);
}

TEST_F(ConsoleTeletype, FullLineThenNewLineTakesOneRow) {
  LocalPrint(std::string(80, 'y') + "\r" + "z");
  EXPECT_EQ(hw::testing::ScreenRowText(2), Padded("z"));
  EXPECT_EQ(hw::testing::ScreenRowText(3), Padded(""));
}

TEST_F(ConsoleTeletype, CarriageReturnStartsTheNextLine) {
  LocalLocate(5, 10);
  LocalPrint("ab\rcd");
  EXPECT_EQ(hw::testing::ScreenRowText(5), Padded(std::string(9, ' ') + "ab"));
  EXPECT_EQ(hw::testing::ScreenRowText(6), Padded("cd"));
  EXPECT_EQ(LocalCursorColumn(), 3);
}

TEST_F(ConsoleTeletype, ControlBytesShowAsGlyphs) {
  LocalPrint(std::string("\n\x08\x07\x00\x1b\xff", 6));
  EXPECT_EQ(hw::testing::ScreenRowText(1).substr(0, 6), std::string("\n\x08\x07\x00\x1b\xff", 6));
  EXPECT_EQ(LocalCursorColumn(), 7);
}

TEST_F(ConsoleTeletype, ScrollsInsideTheWindowOnly) {
  LocalLocate(24, 1);
  LocalPrint("status one");
  LocalLocate(25, 1);
  LocalPrint("status two");
  LocalSetWindow(1, 23);
  LocalLocate(1, 1);
  for (int i = 1; i <= 23; ++i) LocalPrint("line " + std::to_string(i) + (i < 23 ? "\r" : ""));
  EXPECT_EQ(hw::testing::ScreenRowText(1), Padded("line 1"));
  LocalNewLine();
  EXPECT_EQ(hw::testing::ScreenRowText(1), Padded("line 2"));
  EXPECT_EQ(hw::testing::ScreenRowText(22), Padded("line 23"));
  EXPECT_EQ(hw::testing::ScreenRowText(23), Padded(""));
  EXPECT_EQ(hw::testing::ScreenRowText(24), Padded("status one"));
  EXPECT_EQ(hw::testing::ScreenRowText(25), Padded("status two"));
  EXPECT_EQ(LocalCursorRow(), 23);
}

TEST_F(ConsoleTeletype, WrapOnTheWindowsLastCellWaitsForMoreOutput) {
  LocalSetWindow(1, 23);
  LocalLocate(23, 80);
  LocalPrint("a");
  EXPECT_EQ(hw::testing::ScreenRowText(23).back(), 'a');  // not scrolled yet
  LocalPrint("b");
  EXPECT_EQ(hw::testing::ScreenRowText(22).back(), 'a');
  EXPECT_EQ(hw::testing::ScreenRowText(23), Padded("b"));
}

TEST_F(ConsoleTeletype, ClearWindowKeepsTheStatusRowsClearScreenDoesNot) {
  LocalLocate(24, 1);
  LocalPrint("status");
  LocalSetWindow(1, 23);
  LocalLocate(3, 1);
  LocalPrint("text");
  LocalSetColour(15, 1);
  LocalClearWindow();
  EXPECT_EQ(hw::testing::ScreenRowText(3), Padded(""));
  EXPECT_EQ(hw::testing::ScreenAttribute(3, 1), 0x1F);  // blanked in the current colour
  EXPECT_EQ(hw::testing::ScreenRowText(24), Padded("status"));
  EXPECT_EQ(LocalCursorRow(), 1);
  EXPECT_EQ(LocalCursorColumn(), 1);
  LocalLocate(10, 10);
  LocalClearScreen();
  EXPECT_EQ(hw::testing::ScreenRowText(24), Padded(""));
  EXPECT_EQ(LocalCursorRow(), 1);
}

TEST_F(ConsoleTeletype, ColoursBecomeAttributes) {
  struct Case {
    int fg, bg;
    std::uint8_t attribute;
  };
  for (Case c : {Case{7, 0, 0x07}, Case{15, 1, 0x1F}, Case{14, 4, 0x4E}, Case{0, 15, 0xF0},
                 Case{8, 7, 0x78}}) {
    LocalLocate(1, 1);
    LocalSetColour(c.fg, c.bg);
    LocalPrint("x");
    EXPECT_EQ(hw::testing::ScreenAttribute(1, 1), c.attribute) << c.fg << " on " << c.bg;
  }
}

TEST_F(ConsoleTeletype, LocateIsClampedToTheScreen) {
  LocalLocate(0, 99);
  EXPECT_EQ(LocalCursorRow(), 1);
  EXPECT_EQ(LocalCursorColumn(), 80);
  LocalLocate(30, -4);
  EXPECT_EQ(LocalCursorRow(), 25);
  EXPECT_EQ(LocalCursorColumn(), 1);
}

TEST_F(ConsoleTeletype, EveryByteLeavesTheCursorOnTheScreen) {
  LocalSetWindow(1, 23);
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  for (int i = 0; i < 20; ++i) LocalPrint(all);
  EXPECT_GE(LocalCursorRow(), 1);
  EXPECT_LE(LocalCursorRow(), 23);
  EXPECT_GE(LocalCursorColumn(), 1);
  EXPECT_LE(LocalCursorColumn(), 80);
}

}  // namespace
