// ScreenWriter: cells straight into the displayed page, the BIOS facts behind them, the
// opening-box effect and the delay. The console's cursor and colours are never touched.
#include "driver/screen_writer.h"

#include <algorithm>
#include <cstddef>

#include "driver/hardware/hardware.h"
#include "driver/hardware/video.h"
#include "driver/local_console.h"

namespace {

constexpr int kMonoMode = 7;
constexpr std::uint16_t kMonoSegment = 0xB000;
constexpr std::uint16_t kColourSegment = 0xB800;
constexpr std::uint16_t kMonoStatusPort = 0x3BA;
constexpr std::uint16_t kColourStatusPort = 0x3DA;
constexpr std::uint8_t kRowsPreset = 24;  // DL left as it was by a BIOS without 1130h
constexpr std::uint8_t kNoEgaAnswer = 0x10;  // BL unchanged by a BIOS without function 12h
constexpr std::size_t kVideoBytes = 0x8000;  // the 32 KiB behind either segment
constexpr double kTickSeconds = 65536.0 / 1193182.0;
constexpr double kDelayUnitSeconds = kTickSeconds / 44;  // about 1.25 ms

VideoDescription gVideo;

int Clamp(int value, int low, int high) { return std::max(low, std::min(value, high)); }

// SnowWait is kept as the BIOS answers it, but no store waits for a retrace: the virtual PC's
// card is a VGA, which shows no snow, and it answers so.
void StoreCell(std::uint8_t* cell, std::uint8_t character, std::uint8_t attribute) {
  cell[0] = character;
  cell[1] = attribute;
}

}  // namespace

const VideoDescription& VideoInfo() {
  const hw::BiosVideoState state = hw::BiosGetVideoState();
  if (state.mode == kMonoMode) {
    gVideo.mode = kMonoMode;
    gVideo.segment = kMonoSegment;
    gVideo.statusPort = kMonoStatusPort;
    gVideo.columns = 80;
    gVideo.rows = 25;
    return gVideo;
  }
  gVideo.segment = kColourSegment;
  gVideo.statusPort = kColourStatusPort;
  gVideo.mode = state.mode;
  gVideo.columns = std::max<int>(state.columns, 1);  // a zero would leave no cell to write
  gVideo.page = state.page;
  gVideo.rows = hw::BiosCharGenRows(kRowsPreset) + 1;
  if (hw::BiosEgaInfo(kNoEgaAnswer) == kNoEgaAnswer) gVideo.SnowWait = 1;
  return gVideo;
}

// Clipped to the screen, wrapped at the row's end, cut at the last cell; and never past the
// video memory, whatever rows, columns and page offset the BIOS reports.
void WriteAt(int row, int column, const std::string& text, int attribute) {
  VideoInfo();
  const int rowIndex = row < 1 ? 0 : std::min(row, gVideo.rows) - 1;
  const int columnIndex = column < 1 ? 0 : std::min(column, gVideo.columns) - 1;
  if (text.empty()) return;
  std::uint8_t* const memory = hw::VideoMemory(gVideo.segment);
  const std::size_t pageOffset = hw::BiosPageOffset();
  const std::size_t lastCell = static_cast<std::size_t>(gVideo.rows) * gVideo.columns;
  std::size_t cell = static_cast<std::size_t>(rowIndex) * gVideo.columns + columnIndex;
  const auto attributeByte = static_cast<std::uint8_t>(attribute & 0xFF);
  for (const char c : text) {
    const std::size_t offset = pageOffset + cell * 2;
    if (cell >= lastCell || offset + 1 >= kVideoBytes) break;
    StoreCell(memory + offset, static_cast<std::uint8_t>(c), attributeByte);
    ++cell;
  }
}

// The box opens from the centre: a row up and down and three columns out each step, each step
// blanked by the BIOS and followed by the delay.
void ExplodeWindow(int top, int left, int bottom, int right, int attribute, int delayUnits) {
  VideoInfo();
  top = std::max(top, 1) - 1;
  left = std::max(left, 1) - 1;
  bottom = std::min(bottom - 1, gVideo.rows - 1);
  right = std::min(right - 1, gVideo.columns - 1);
  if (top >= bottom || left >= right) return;
  int boxTop = (top + bottom) / 2;
  int boxBottom = boxTop;
  int boxLeft = (left + right) / 2;
  int boxRight = boxLeft;
  const auto units = static_cast<std::uint16_t>(Clamp(delayUnits, 1, 0xFFFF));
  const auto attributeByte = static_cast<std::uint8_t>(attribute & 0xFF);
  do {
    if (boxTop > top) --boxTop;
    if (boxBottom < bottom) ++boxBottom;
    boxLeft = std::max(boxLeft - 3, left);
    boxRight = std::min(boxRight + 3, right);
    hw::BiosClearWindow(boxTop, boxLeft, boxBottom, boxRight, attributeByte);
    Delay(units);
  } while (boxTop != top || boxBottom != bottom || boxLeft != left || boxRight != right);
}

// Clock-based instead of a calibrated loop: a counted loop's turns per tick no longer fit the
// 16 bits the unit arithmetic allows, and a spinning door would take a whole core.
void Delay(std::uint16_t units) {
  if (units == 0) return;
  PauseSeconds(units * kDelayUnitSeconds);
}
