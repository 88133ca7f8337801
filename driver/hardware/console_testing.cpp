// The test controls of the console half: a machine without terminals, keys typed by the test,
// the screen read back, the manual clock.
#include <algorithm>

#include "driver/hardware/clock_control.h"
#include "driver/hardware/console_render.h"
#include "driver/hardware/console_terminal.h"
#include "driver/hardware/keyboard_input.h"
#include "driver/hardware/line_hardware.h"
#include "driver/hardware/machine_loop.h"
#include "driver/hardware/machine_power.h"
#include "driver/hardware/screen_memory.h"
#include "driver/hardware/signals.h"
#include "driver/hardware/testing.h"

namespace hw::testing {

// The loop first, so that the line half, reset next, may register its sources afresh.
void ResetMachine() {
  RemoveSignalHandling();
  DetachConsoleTerminal();
  ResetMachineLoop();
  ResetClocks();
  BlankVideoMemory();
  ResetTeletype();
  ResetRenderer();
  ResetKeyboard(KeyboardSource::TestKeys);
  ClearTerminationSignal();
  ResetPower();
  ResetLineHardware();
}

void TypeOnConsole(const std::string& terminalBytes) {
  KeyboardFeedTerminal(terminalBytes.data(), terminalBytes.size());
}

void PressKey(const std::string& pcKey) { KeyboardAcceptKey(pcKey); }

void DetachConsole() {
  DetachConsoleTerminal();
  ResetKeyboard(KeyboardSource::None);
}

std::string ScreenRowText(int row) {
  row = std::clamp(row, 1, kScreenRows);
  std::string text;
  for (int column = 1; column <= kScreenColumns; ++column) {
    text += static_cast<char>(DisplayedPage()[CellOffset(row, column)]);
  }
  return text;
}

std::uint8_t ScreenAttribute(int row, int column) {
  row = std::clamp(row, 1, kScreenRows);
  column = std::clamp(column, 1, kScreenColumns);
  return DisplayedPage()[CellOffset(row, column) + 1];
}

void UseManualClock(const LocalTime& start) { StartManualClock(start); }
void AdvanceClock(double seconds) { AdvanceManualClock(seconds); }

}  // namespace hw::testing
