// The console under any input: bytes typed on the sysop's terminal, bytes printed, cursor and
// window moves, frames drawn for terminals of any size. Invariants: every key is one byte or a
// NUL and a scan code; the cursor stays on the screen; a frame holds nothing but printable
// characters and the renderer's own CSI sequences, with every cursor move inside the terminal.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "driver/hardware/console.h"
#include "driver/hardware/console/screen_render.h"
#include "driver/hardware/testing/testing.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckFrame(const std::string& out, hw::TtySize size) {
  for (std::size_t i = 0; i < out.size();) {
    auto b = static_cast<unsigned char>(out[i]);
    if (b == 0x1B) {
      Check(i + 1 < out.size() && out[i + 1] == '[');
      std::size_t j = i + 2;
      if (j < out.size() && out[j] == '?') ++j;
      int numbers[2] = {0, 0}, count = 0;
      while (j < out.size() && ((out[j] >= '0' && out[j] <= '9') || out[j] == ';')) {
        if (out[j] == ';') ++count;
        else if (count < 2) numbers[count] = numbers[count] * 10 + (out[j] - '0');
        ++j;
      }
      Check(j < out.size());
      const char final = out[j];
      Check(final == 'H' || final == 'm' || final == 'J' || final == 'h' || final == 'l');
      if (final == 'H')
        Check(numbers[0] >= 1 && numbers[0] <= size.rows && numbers[1] >= 1 &&
              numbers[1] <= size.columns);
      i = j + 1;
      continue;
    }
    const std::size_t length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
    Check(length > 0 && i + length <= out.size());
    char32_t cp = length == 1 ? b : (b & (0x7F >> length));
    for (std::size_t k = 1; k < length; ++k) {
      Check((static_cast<unsigned char>(out[i + k]) & 0xC0) == 0x80);
      cp = (cp << 6) | (out[i + k] & 0x3F);
    }
    Check(cp >= 0x20 && cp != 0x7F && !(cp >= 0x80 && cp < 0xA0));
    i += length;
  }
}

void CheckKeys() {
  for (std::string key = LocalKeyPoll(); !key.empty(); key = LocalKeyPoll()) {
    Check(key.size() == 1 || (key.size() == 2 && key[0] == '\0'));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  hw::testing::ResetMachine();
  hw::testing::UseManualClock({2026, 12, 23, 12, 0, 0});
  std::optional<hw::ScreenFrame> shown;
  for (std::size_t at = 0; at + 1 < size;) {
    const int op = data[at] & 3;
    const std::size_t n = std::min<std::size_t>(1 + (data[at] >> 2), size - at - 1);
    const std::string chunk(reinterpret_cast<const char*>(data + at + 1), n);
    at += 1 + n;
    auto byte = [&](std::size_t i) {
      return i < chunk.size() ? static_cast<std::uint8_t>(chunk[i]) : 0;
    };
    if (op == 0) {
      hw::testing::TypeOnConsole(chunk);
      hw::testing::AdvanceClock(byte(0) / 1000.0);
      CheckKeys();
    } else if (op == 1) {
      LocalSetColour(byte(0) & 15, byte(0) >> 4);
      LocalPrint(chunk);
    } else if (op == 2) {
      LocalSetWindow(byte(0) % 30 - 2, byte(1) % 30 - 2);
      LocalLocate(byte(2) % 30 - 2, byte(3) % 90 - 5);
      if (byte(4) & 1) LocalClearWindow();
      LocalShowCursor(byte(5) & 1);
    } else {
      const hw::TtySize terminal{1 + byte(0) % 40, 1 + byte(1) % 100};
      hw::ScreenFrame frame;
      for (int row = 1; row <= hw::kScreenRows; ++row) {
        const std::string text = hw::testing::ScreenRowText(row);
        for (int column = 1; column <= hw::kScreenColumns; ++column) {
          frame.cells[hw::CellOffset(row, column)] = static_cast<std::uint8_t>(text[column - 1]);
          frame.cells[hw::CellOffset(row, column) + 1] = hw::testing::ScreenAttribute(row, column);
        }
      }
      frame.cursor = {LocalCursorRow(), LocalCursorColumn(), (byte(2) & 1) != 0};
      CheckFrame(hw::RenderFrame(byte(3) & 1 && shown ? &*shown : nullptr, frame, terminal),
                 terminal);
      shown = frame;
    }
    Check(LocalCursorRow() >= 1 && LocalCursorRow() <= hw::kScreenRows);
    Check(LocalCursorColumn() >= 1 && LocalCursorColumn() <= hw::kScreenColumns);
  }
  return 0;
}
