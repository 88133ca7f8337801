// A local session on the virtual PC for the biorhythm screens: the text window of rows 1 to 23
// that the status line leaves, a manual clock on 23 December 2026 at noon, keys typed ahead by
// the test, and the door's exit caught as an exception.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "driver/hardware/testing/testing.h"
#include "tests/unit/door_exit.h"
#include "driver/local_console.h"
#include "session/session_state.h"

using door_test::DoorExited;

class BiorhythmScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    hw::testing::ResetMachine();
    ResetSessionState();
    hw::testing::UseManualClock({2026, 12, 23, 12, 0, 0});
    hw::testing::SetExitHook(door_test::ThrowOnExit);
    LocalSetWindow(1, 23);
    Session.LocalOnly = 1;
    Session.EndTime = 43200 + 4 * 3600;  // noon plus four hours: no time notice gets in the way
    Caller(UserName) = "Jane Doe";
    Setting(BbsName) = "TEST BBS";
  }
  void TearDown() override { hw::testing::ResetMachine(); }

  // Keys as the sysop types them; "\r" is Enter.
  static void Type(const std::string& keys) { hw::testing::TypeOnConsole(keys); }

  // A screen row without its trailing blanks.
  static std::string Row(int row) {
    std::string text = hw::testing::ScreenRowText(row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  static std::vector<std::string> Rows(int first, int last) {
    std::vector<std::string> rows;
    for (int row = first; row <= last; ++row) rows.push_back(Row(row));
    return rows;
  }
  static std::uint8_t Attr(int row, int column) {
    return hw::testing::ScreenAttribute(row, column);
  }
  // Nothing typed is left over: every prompt took exactly the keys meant for it.
  static bool KeysAllTaken() { return LocalKeyPoll().empty(); }
};

// PC attributes (background * 16 + foreground) of the door's colours.
constexpr std::uint8_t kWhiteAttr = 0x0F, kYellowAttr = 0x0E, kGreenAttr = 0x0A, kCyanAttr = 0x0B,
                       kBlueAttr = 0x09, kMagentaAttr = 0x0D, kRedAttr = 0x0C,
                       kWhiteOnBlueAttr = 0x1F, kCyanOnBlueAttr = 0x1B;
