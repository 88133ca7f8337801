// The plain line input of the local logon: what DOS gives a program that reads a line from the
// keyboard. Local echo, Backspace, Enter; none of the door's own line editing or watchdogs.
#include "driver/hardware/console.h"
#include "driver/hardware/console/keyboard_input.h"
#include "driver/hardware/pc_power.h"
#include "driver/hardware/console/screen_memory.h"

namespace hw {
namespace {

constexpr std::size_t kLongestLine = 255;  // the DOS line buffer

bool Printable(const std::string& key) {
  return key.size() == 1 && static_cast<std::uint8_t>(key[0]) >= 32;
}

}  // namespace

// Also gives up when the door is asked to end (SIGTERM, SIGINT): the logon then finds no
// keyboard and the door closes through its normal path instead of waiting for a name.
bool ConsoleReadLine(std::string& line) {
  line.clear();
  for (;;) {
    if (TerminationRequested() || KeyboardExhausted()) return false;
    std::string key = KeyboardRead();
    if (key.empty()) {
      if (KeyboardExhausted() || TestKeyboardEmpty()) return false;
    } else if (key == "\r") {
      ConsoleNewLine();
      return true;
    } else if (key == "\x08") {
      if (!line.empty()) {
        line.pop_back();
        TeletypeEraseBack();
      }
    } else if (Printable(key) && line.size() < kLongestLine) {
      line += key;
      ConsoleWrite(key);
    }
  }
}

}  // namespace hw
