#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "driver/door_clock.h"
#include "driver/hardware/testing/testing.h"
#include "driver/hardware/video.h"
#include "driver/local_console.h"
#include "driver/screen_writer.h"

namespace {

constexpr std::size_t kVideoBytes = 0x8000;
// One delay unit is a 44th of the BIOS timer tick (65536 / 1193182 s).
constexpr double kUnitSeconds = 65536.0 / 1193182.0 / 44.0;

class ScreenWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    hw::testing::ResetMachine();
    hw::testing::UseManualClock({2026, 12, 23, 10, 0, 0});
  }
  void TearDown() override { hw::testing::ResetMachine(); }

  static std::vector<std::uint8_t> Memory() {
    const std::uint8_t* memory = hw::VideoMemory(0xB800);
    return std::vector<std::uint8_t>(memory, memory + kVideoBytes);
  }
};

TEST_F(ScreenWriter, TheVirtualPcIsAColourEgaScreen) {
  const VideoDescription& video = VideoInfo();
  EXPECT_EQ(video.mode, 3);
  EXPECT_EQ(video.segment, 0xB800);
  EXPECT_EQ(video.statusPort, 0x3DA);
  EXPECT_EQ(video.columns, 80);
  EXPECT_EQ(video.rows, 25);
  EXPECT_EQ(video.page, 0);
  EXPECT_EQ(video.SnowWait, 0);  // an EGA/VGA BIOS answers, so no retrace wait
}

struct WriteCase {
  const char* name;
  int row, column;
  std::string text;
  int attribute;
  std::map<std::size_t, char> cells;  // byte offset of the page -> character; nothing else changes
};

TEST_F(ScreenWriter, WriteAtOffsetsAndClipping) {
  const WriteCase cases[] = {
      {"row 25, column 1", 25, 1, "abc", 0x4F, {{3840, 'a'}, {3842, 'b'}, {3844, 'c'}}},
      {"row 1, column 1", 1, 1, "x", 0x4F, {{0, 'x'}}},
      {"row 0 writes on row 1", 0, 5, "x", 0x4F, {{8, 'x'}}},
      {"a negative row writes on row 1", -7, 1, "x", 0x4F, {{0, 'x'}}},
      {"row 26 writes on row 25", 26, 1, "x", 0x4F, {{3840, 'x'}}},
      {"column 0 writes from column 1", 3, 0, "x", 0x4F, {{320, 'x'}}},
      {"column 81 writes from 80 and wraps", 1, 81, "ab", 0x4F, {{158, 'a'}, {160, 'b'}}},
      {"the end of a row wraps to the next",
       12,
       79,
       "abcd",
       0x4F,
       {{1916, 'a'}, {1918, 'b'}, {1920, 'c'}, {1922, 'd'}}},
      {"cut at the last cell", 25, 79, "abcd", 0x4F, {{3996, 'a'}, {3998, 'b'}}},
      {"huge row and column", 1 << 30, 1 << 30, "xy", 0x4F, {{3998, 'x'}}},
      {"empty text", 10, 10, "", 0x4F, {}},
      {"only the attribute's low byte", 2, 1, "z", 0x14F, {{160, 'z'}}},
  };
  for (const WriteCase& c : cases) {
    hw::testing::ResetMachine();
    LocalLocate(5, 7);
    const std::vector<std::uint8_t> before = Memory();
    WriteAt(c.row, c.column, c.text, c.attribute);
    const std::vector<std::uint8_t> after = Memory();
    for (std::size_t offset = 0; offset < kVideoBytes; offset += 2) {
      const auto cell = c.cells.find(offset);
      if (cell == c.cells.end()) {
        EXPECT_EQ(after[offset], before[offset]) << c.name << " at " << offset;
        EXPECT_EQ(after[offset + 1], before[offset + 1]) << c.name << " at " << offset;
      } else {
        EXPECT_EQ(after[offset], static_cast<std::uint8_t>(cell->second)) << c.name;
        EXPECT_EQ(after[offset + 1], 0x4F) << c.name << " at " << offset;
      }
    }
    EXPECT_EQ(LocalCursorRow(), 5) << c.name;
    EXPECT_EQ(LocalCursorColumn(), 7) << c.name;
  }
}

TEST_F(ScreenWriter, WriteAtShowsOnTheScreenAsCharacterAndAttribute) {
  WriteAt(13, 10, std::string("\xdb\x1b[2J", 5), 79);
  EXPECT_EQ(hw::testing::ScreenRowText(13).substr(9, 5), std::string("\xdb\x1b[2J", 5));
  for (int column = 10; column <= 14; ++column) {
    EXPECT_EQ(hw::testing::ScreenAttribute(13, column), 79);
  }
  EXPECT_EQ(hw::testing::ScreenAttribute(13, 15), hw::testing::ScreenAttribute(12, 15));
}

TEST_F(ScreenWriter, DelaySleepsItsUnitsOnTheClock) {
  const double start = ClockSeconds();
  Delay(0);
  EXPECT_EQ(ClockSeconds(), start);
  Delay(800);
  EXPECT_NEAR(ClockSeconds() - start, 800 * kUnitSeconds, kUnitSeconds);
}

// A full-screen box opens in 14 steps (rows done after 12, columns after 14), each followed by
// one delay, and ends covering the whole screen.
TEST_F(ScreenWriter, ExplodeWindowOpensTheBoxStepByStep) {
  const double start = ClockSeconds();
  ExplodeWindow(1, 1, 25, 80, 0x1E, 100);
  EXPECT_NEAR(ClockSeconds() - start, 14 * 100 * kUnitSeconds, kUnitSeconds);
  for (int row = 1; row <= 25; ++row) {
    for (int column : {1, 40, 80}) EXPECT_EQ(hw::testing::ScreenAttribute(row, column), 0x1E);
  }

  hw::testing::ResetMachine();
  hw::testing::UseManualClock({2026, 12, 23, 10, 0, 0});
  const std::vector<std::uint8_t> before = Memory();
  const double again = ClockSeconds();
  ExplodeWindow(5, 1, 5, 80, 0x1E, 100);  // top equal to bottom: nothing
  ExplodeWindow(1, 9, 25, 9, 0x1E, 100);  // left equal to right: nothing
  EXPECT_EQ(ClockSeconds(), again);
  EXPECT_EQ(Memory(), before);
}

TEST_F(ScreenWriter, ExplodeWindowStaysInsideItsCorners) {
  ExplodeWindow(3, 10, 8, 30, 0x47, 0);  // a delay of 0 still waits one unit a step
  EXPECT_EQ(hw::testing::ScreenAttribute(3, 10), 0x47);
  EXPECT_EQ(hw::testing::ScreenAttribute(8, 30), 0x47);
  EXPECT_NE(hw::testing::ScreenAttribute(2, 10), 0x47);
  EXPECT_NE(hw::testing::ScreenAttribute(9, 30), 0x47);
  EXPECT_NE(hw::testing::ScreenAttribute(3, 9), 0x47);
  EXPECT_NE(hw::testing::ScreenAttribute(8, 31), 0x47);
}

}  // namespace
