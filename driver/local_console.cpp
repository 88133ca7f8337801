// The sysop's side of the PC for the layers above the driver: the console services of the
// virtual PC under the names the door uses.
#include "driver/local_console.h"

#include <algorithm>

#include "driver/hardware/console.h"
#include "driver/hardware/pc_clock.h"
#include "driver/door_clock.h"
#include "driver/serial_port.h"

void LocalSetColour(int foreground, int background) { hw::ConsoleSetColour(foreground, background); }
void LocalPrint(const std::string& bytes) { hw::ConsoleWrite(bytes); }
void LocalNewLine() { hw::ConsoleNewLine(); }
void LocalSetWindow(int topRow, int bottomRow) { hw::ConsoleSetWindow(topRow, bottomRow); }
void LocalClearWindow() { hw::ConsoleClearWindow(); }
void LocalClearScreen() { hw::ConsoleClearScreen(); }
void LocalLocate(int row, int column) { hw::ConsoleLocate(row, column); }
void LocalEraseBack() { hw::ConsoleEraseBack(); }
int LocalCursorRow() { return hw::ConsoleRow(); }
int LocalCursorColumn() { return hw::ConsoleColumn(); }
void LocalShowCursor(bool visible) { hw::ConsoleShowCursor(visible); }

std::string LocalKeyPoll() { return hw::KeyboardPoll(); }
std::string LocalKeyRead() { return hw::KeyboardRead(); }
void ArmHotKey(std::uint8_t scanCode, bool armed) { hw::KeyboardTrap(scanCode, armed); }
bool TakeHotKey(std::uint8_t scanCode) { return hw::TakeTrappedKey(scanCode); }
bool HotKeyPending(std::uint8_t scanCode) { return hw::TrappedKeyPending(scanCode); }
bool LocalKeyboardPresent() { return hw::KeyboardPresent(); }
bool LocalReadLine(std::string& line) { return hw::ConsoleReadLine(line); }
LocalLineEnd LocalReadLineUntil(std::string& line, double until) {
  const double deadline = hw::MonotonicSeconds() + std::max(until - ClockSeconds(), 0.001);
  switch (hw::ConsoleReadLineUntil(line, deadline)) {
    case hw::LineReadEnd::Entered: return LocalLineEnd::Entered;
    case hw::LineReadEnd::NoKeyboard: return LocalLineEnd::NoKeyboard;
    case hw::LineReadEnd::StopKey: return LocalLineEnd::StopKey;
    case hw::LineReadEnd::Deadline: return LocalLineEnd::TimedOut;
  }
  return LocalLineEnd::NoKeyboard;
}
void WakeAtClock(double clockSeconds) {
  hw::KeyReadDeadline(hw::MonotonicSeconds() + (clockSeconds - ClockSeconds()));
}

// Slept in slices of at most a second, so a caller who hangs up during a pause (the closing
// banner's five seconds) is noticed within one: the pause ends early, and the carrier watch of
// the next prompt or counted line takes the door out.
void PauseSeconds(double seconds) {
  constexpr double kCarrierCheckSeconds = 1.0;
  const double until = hw::MonotonicSeconds() + seconds;
  for (double left = seconds; left > 0 && !CarrierLost(); left = until - hw::MonotonicSeconds()) {
    hw::IdleSeconds(left < kCarrierCheckSeconds ? left : kCarrierCheckSeconds);
  }
}
