// The test controls of the console half: a machine without terminals, keys typed by the test,
// the screen read back, the manual clock.
#include <algorithm>
#include <cstdlib>

#include "driver/hardware/mainboard/pc_clock_control.h"
#include "driver/hardware/console/console_render.h"
#include "driver/hardware/console/console_tty.h"
#include "driver/hardware/console/keyboard_input.h"
#include "driver/hardware/line/line_hardware.h"
#include "driver/hardware/mainboard/poll_loop.h"
#include "driver/hardware/mainboard/power_switch.h"
#include "driver/hardware/console/screen_memory.h"
#include "driver/hardware/mainboard/signals.h"
#include "driver/hardware/testing/testing.h"

namespace hw::testing {

// The loop first, so that the line half, reset next, may register its sources afresh.
void ResetMachine() {
  RemoveSignalHandling();
  DetachConsoleTty();
  ResetPollLoop();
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
  KeyboardFeedTty(terminalBytes.data(), terminalBytes.size());
}

void PressKey(const std::string& pcKey) { KeyboardAcceptKey(pcKey); }

void DetachConsole() {
  DetachConsoleTty();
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

namespace {

class HookedEnd : public ProcessEnd {
 public:
  [[noreturn]] void End(int status) override {
    hook(status);
    std::abort();  // the hook must not return
  }
  ExitHook hook = nullptr;
};
HookedEnd gHookedEnd;

}  // namespace

namespace {

// Moves only when the test says, or by every sleep of the machine, which then never blocks.
class ManualTimebase : public Timebase {
 public:
  double Elapsed() override { return elapsed; }
  double Blocking(double) override { return 0; }
  void Slept(double seconds) override {
    if (seconds > 0) elapsed += seconds;
  }
  double elapsed = 0;
};
ManualTimebase gManualClock;

}  // namespace

void UseManualClock(const LocalTime& start) {
  gManualClock.elapsed = 0;
  StartClockOn(start, &gManualClock);
}

void AdvanceClock(double seconds) {
  if (seconds > 0) gManualClock.elapsed += seconds;
}

void SetExitHook(ExitHook hook) {
  gHookedEnd.hook = hook;
  SetProcessEnd(hook ? &gHookedEnd : nullptr);
}

}  // namespace hw::testing
