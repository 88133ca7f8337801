// ScreenWriter: text with an attribute straight into the displayed page's cells, without moving
// the cursor, scrolling or sending anything to the caller; plus the opening-box effect and a
// delay. Used for the status line and the row-13 notices.
#pragma once

#include <cstdint>
#include <string>

struct VideoDescription {
  int mode = 7;
  std::uint16_t segment = 0xB000;
  std::uint16_t statusPort = 0x3BA;
  int columns = 80;
  int rows = 25;
  int page = 0;
  int SnowWait = 0;
};

// Refreshes and returns the screen description (kept between calls).
const VideoDescription& VideoInfo();
void WriteAt(int row, int column, const std::string& text, int attribute);
void ExplodeWindow(int top, int left, int bottom, int right, int attribute, int delayUnits);
void Delay(std::uint16_t units);  // one unit is about 1.25 ms
