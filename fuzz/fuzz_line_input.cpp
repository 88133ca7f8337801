// Answers under any keys: the input is split at 0xFF bytes into chunks that go, in turn, to the
// sysop's keyboard (each byte a key, 0 and the next byte a function key) and to the caller's line
// (one burst each time the door waits). Invariants after every prompt: the answer holds at most
// 253 typed characters (and then the CR of a full line), only bytes 32..127, no ";", no space at
// either end; queued type-ahead holds no ";" and ends in CR.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>

#include "driver/hardware/mainboard/poll_loop.h"
#include "driver/hardware/testing/testing.h"
#include "driver/serial_port.h"
#include "session/session_state.h"
#include "terminal/hot_keys.h"
#include "terminal/line_input.h"

namespace {

struct DoorExited {};
[[noreturn]] void ThrowOnExit(int) { throw DoorExited{}; }

std::deque<std::string> gBursts;
// The door only sleeps when it has read everything: then the next burst comes, and when none is
// left the sysop ends a chat (ESC) and sends the caller back (F10), so the run ends quickly.
void SendNextBurst(void*) {
  if (gBursts.empty()) {
    hw::testing::CallerSends(1, "\x11");  // XON: a caller who paused output lets it go on
    hw::testing::PressKey("\x1b");
    hw::testing::PressKey(std::string("\0\x44", 2));
    return;
  }
  hw::testing::CallerSends(1, gBursts.front());
  gBursts.pop_front();
}

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckAnswer(const std::string& answer) {
  std::string typed = answer;
  if (!typed.empty() && typed.back() == '\r') typed.pop_back();  // a full line
  Check(typed.size() <= 253);
  if (answer.size() > typed.size()) Check(typed.size() == 253);
  for (char c : typed) {
    auto b = static_cast<unsigned char>(c);
    Check(b >= 32 && b <= 127 && c != ';');
  }
  if (!answer.empty()) Check(answer.front() != ' ' && answer.back() != ' ');
}

void CheckTypeAhead(const std::string& typeAhead) {
  Check(typeAhead.find(';') == std::string::npos);
  if (!typeAhead.empty()) Check(typeAhead.back() == '\r');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  hw::testing::ResetMachine();
  ResetSessionState();
  hw::testing::UseManualClock({2026, 12, 23, 10, 0, 0});
  hw::testing::SetExitHook(ThrowOnExit);
  hw::testing::AttachMemoryWire(1);
  OpenPort(1, 0, 8, 0, 2400, 3);
  Session.LocalOnly = 0;
  Session.EndTime = 36000 + 3600;
  ArmHotKeys(true);
  hw::AddBeforeSleepHook(SendNextBurst, nullptr);
  gBursts.clear();

  std::string chunk;
  bool toKeyboard = true;
  auto deliver = [&] {
    if (toKeyboard) {
      for (std::size_t i = 0; i < chunk.size(); ++i) {
        if (chunk[i] == '\0' && i + 1 < chunk.size()) {
          hw::testing::PressKey(chunk.substr(i, 2));
          ++i;
        } else {
          hw::testing::PressKey(chunk.substr(i, 1));
        }
      }
    } else {
      gBursts.push_back(chunk);
    }
    chunk.clear();
    toKeyboard = !toKeyboard;
  };
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFF) deliver();
    else chunk += static_cast<char>(data[i]);
  }
  deliver();

  try {
    for (int prompt = 0; prompt < 4; ++prompt) {
      Session.OutText = "Q?";
      LineInput();
      CheckAnswer(Session.Answer);
      CheckTypeAhead(Session.TypeAhead);
    }
  } catch (const DoorExited&) {
    // F10, the idle limit or a chat's way out closed the door: not a fault.
  }
  ClosePort();
  return 0;
}
