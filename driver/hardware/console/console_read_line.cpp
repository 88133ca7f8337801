// The plain line input of the local logon: what DOS gives a program that reads a line from the
// keyboard. Local echo, Backspace, Enter; none of the door's own line editing or watchdogs.
#include <algorithm>

#include "driver/hardware/console.h"
#include "driver/hardware/console/keyboard_input.h"
#include "driver/hardware/pc_clock.h"
#include "driver/machine.h"
#include "driver/hardware/console/screen_memory.h"

namespace hw {
namespace {

constexpr std::size_t kLongestLine = 255;  // the DOS line buffer

bool Printable(const std::string& key) {
  return key.size() == 1 && static_cast<std::uint8_t>(key[0]) >= 32;
}

// The keys a sysop ends a wait with on a raw tty, where Ctrl-C sends no signal.
bool IsStopKey(const std::string& key) { return key == "\x03" || key == std::string("\0\x44", 2); }

}  // namespace

// Also gives up when the door is asked to end (SIGTERM, SIGINT): the logon then finds no
// keyboard and the door closes through its normal path instead of waiting for a name.
LocalLineEnd ConsoleReadLineUntil(std::string& line, double deadline) {
  line.clear();
  for (;;) {
    if (TerminationRequested() || KeyboardExhausted()) return LocalLineEnd::NoKeyboard;
    if (deadline > 0 && MonotonicSeconds() >= deadline) return LocalLineEnd::TimedOut;
    if (deadline > 0) KeyReadDeadline(deadline);
    std::string key = LocalKeyRead();
    if (key.empty()) {
      if (KeyboardExhausted() || TestKeyboardEmpty()) return LocalLineEnd::NoKeyboard;
    } else if (deadline > 0 && IsStopKey(key)) {
      return LocalLineEnd::StopKey;
    } else if (key == "\r") {
      LocalNewLine();
      return LocalLineEnd::Entered;
    } else if (key == "\x08") {
      if (!line.empty()) {
        line.pop_back();
        LocalEraseBack();
      }
    } else if (Printable(key) && line.size() < kLongestLine) {
      line += key;
      LocalPrint(key);
    }
  }
}

}  // namespace hw

// The services driver/local_console.h declares, on the room's own state above.
using namespace hw;

bool LocalReadLine(std::string& line) {
  return ConsoleReadLineUntil(line, 0) == LocalLineEnd::Entered;
}

// At least a moment from now: a deadline of 0 would be none.
LocalLineEnd LocalReadLineUntil(std::string& line, double until) {
  return ConsoleReadLineUntil(line, std::max(MonotonicAtClock(until), MonotonicSeconds() + 0.001));
}
