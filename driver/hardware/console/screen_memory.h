// The console half of the virtual PC lives in this folder: screen memory and the BIOS video facts,
// the teletype that prints into it, the renderer that mirrors it to the sysop's tty by diff,
// the keyboard and its key decoder, and the sysop's tty itself (raw mode, output that never
// blocks). This header is its centre: the displayed page as the console's own parts see it, the
// cells the teletype writes and the renderer mirrors, and the teletype's cursor. Internal to
// driver/hardware.
#pragma once

#include <array>
#include <cstdint>

#include "driver/hardware/video.h"

namespace hw {

constexpr int kPageBytes = kScreenColumns * kScreenRows * 2;  // character byte, attribute byte

// A copy of the page: the unit the renderer compares.
using ScreenCells = std::array<std::uint8_t, kPageBytes>;

struct CursorState {
  int row = 1, column = 1;  // 1-based
  bool visible = true;
};

std::uint8_t* DisplayedPage();  // the live cells of page 0
inline int CellOffset(int row, int column) {
  return ((row - 1) * kScreenColumns + (column - 1)) * 2;
}
ScreenCells CopyOfPage();
void BlankVideoMemory();  // power-on: every cell a blank in light grey on black

CursorState TeletypeCursor();
void ResetTeletype();

}  // namespace hw
