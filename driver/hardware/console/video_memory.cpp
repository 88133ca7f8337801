// The video adapter of the virtual PC: 32 KiB of text-mode memory and the BIOS facts the screen
// writer asks for. The adapter is a VGA in mode 3 (80 x 25 colour, page 0), so no retrace wait is
// ever needed.
#include <algorithm>
#include <cstring>

#include "driver/hardware/pc_clock.h"
#include "driver/hardware/mainboard/pc_clock_control.h"
#include "driver/hardware/console/screen_memory.h"
#include "driver/hardware/video.h"

namespace hw {
namespace {

constexpr std::size_t kVideoBytes = 0x8000;
std::uint8_t gVideo[kVideoBytes];

constexpr double kTicksPerSecond = 1193182.0 / 65536.0;
constexpr std::uint32_t kTicksPerDay = 0x1800B0;  // the BIOS wraps the count at midnight

}  // namespace

BiosVideoState BiosGetVideoState() { return {3, kScreenColumns, 0}; }
std::uint8_t BiosCharGenRows(std::uint8_t) { return kScreenRows - 1; }
std::uint8_t BiosEgaInfo(std::uint8_t) { return 0x03; }  // 256 KiB on an EGA/VGA: not 10h
std::uint16_t BiosPageOffset() { return 0; }

std::uint32_t BiosTickCount() {
  double ticks = ClockSeconds() * kTicksPerSecond;
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ticks) % kTicksPerDay);
}

// Simplification: one adapter answers at both 0xB800 and 0xB000, so a writer that still takes
// the page for a monochrome one writes the cells on display all the same.
std::uint8_t* VideoMemory(std::uint16_t) { return gVideo; }
std::uint8_t* DisplayedPage() { return gVideo + BiosPageOffset(); }

ScreenCells CopyOfPage() {
  ScreenCells cells;
  std::memcpy(cells.data(), DisplayedPage(), cells.size());
  return cells;
}

void BiosClearWindow(int top, int left, int bottom, int right, std::uint8_t attribute) {
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, kScreenRows - 1);
  right = std::min(right, kScreenColumns - 1);
  if (left > right) return;
  // One blank row in the attribute, copied into each row of the window: a scroll clears a row
  // for every line the graph prints.
  std::uint8_t blanks[kScreenColumns * 2];
  for (int column = 0; column < kScreenColumns; ++column) {
    blanks[column * 2] = ' ';
    blanks[column * 2 + 1] = attribute;
  }
  const std::size_t bytes = static_cast<std::size_t>(right - left + 1) * 2;
  for (int row = top; row <= bottom; ++row)
    std::memcpy(DisplayedPage() + CellOffset(row + 1, left + 1), blanks, bytes);
}

void BlankVideoMemory() {
  for (std::size_t i = 0; i < kVideoBytes; i += 2) {
    gVideo[i] = ' ';
    gVideo[i + 1] = 0x07;
  }
}

}  // namespace hw
