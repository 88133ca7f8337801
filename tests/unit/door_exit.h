// Seeing the door end inside a test: with door_test::ThrowOnExit as the exit hook, the way out
// throws instead of ending the process.
#pragma once

#include <string>

#include "driver/hardware/testing/testing.h"

namespace door_test {

struct DoorExited {
  int status;
};

[[noreturn]] inline void ThrowOnExit(int status) { throw DoorExited{status}; }

}  // namespace door_test

// Runs f; returns the exit status the door ended with, or -1 when f returned.
template <class F>
int ExitStatusOf(F f) {
  try {
    f();
  } catch (const door_test::DoorExited& exit) { return exit.status; }
  return -1;
}

// True when any row of the local screen holds the text.
inline bool ScreenShows(const std::string& text) {
  for (int row = 1; row <= 25; ++row) {
    if (hw::testing::ScreenRowText(row).find(text) != std::string::npos) return true;
  }
  return false;
}
