// Catching the door's way out in a test: the virtual PC's exit hook throws instead of ending the
// process, so a test can see that (and with which status) the door ended.
#pragma once

#include <string>

#include "driver/hardware/testing.h"

struct DoorExit {
  int status;
};

inline void ThrowDoorExit(int status) { throw DoorExit{status}; }

// Runs f; returns the exit status the door ended with, or -1 when f returned.
template <class F>
int ExitStatusOf(F f) {
  try {
    f();
  } catch (const DoorExit& exit) {
    return exit.status;
  }
  return -1;
}

// True when any row of the local screen holds the text.
inline bool ScreenShows(const std::string& text) {
  for (int row = 1; row <= 25; ++row) {
    if (hw::testing::ScreenRowText(row).find(text) != std::string::npos) return true;
  }
  return false;
}
