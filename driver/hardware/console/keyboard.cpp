// The keyboard of the virtual PC: a queue of PC key strings filled from the console tty
// (through the key decoder) or by the tests, with the sysop's hot keys trapped on the way in.
#include <array>
#include <deque>
#include <vector>

#include "driver/hardware/pc_clock.h"
#include "driver/hardware/mainboard/pc_clock_control.h"
#include "driver/hardware/console.h"
#include "driver/hardware/console/key_decoder.h"
#include "driver/hardware/console/keyboard_input.h"
#include "driver/hardware/mainboard/poll_loop.h"

namespace hw {
namespace {

// Simplification: the BIOS buffer holds 15 keys; this one holds a whole pasted answer. Keys
// beyond it are dropped, as a full BIOS buffer drops them.
constexpr std::size_t kQueueLimit = 1024;

// Without anything to do, the door still wakes this often for its time checks. They are all
// seconds-grained (the status line's minutes, the idle warning and limit, the time limit); a lone
// Esc has its own deadline, and keys and line events end the sleep at once.
// A key read with no deadline of its own still looks around this often.
constexpr double kIdleWake = 60.0;

struct Keyboard {
  KeyboardSource source = KeyboardSource::TestKeys;
  bool endOfInput = false;
  std::deque<std::string> queue;
  KeyDecoder decoder;
  std::array<bool, 256> armed{};
  std::array<int, 256> trapped{};
};
Keyboard gKeyboard;

double KeyClock() { return KeyTimingSeconds(); }

void AcceptAll(const std::vector<std::string>& keys) {
  for (const auto& key : keys) KeyboardAcceptKey(key);
}

void SettleLoneEscape() {
  std::vector<std::string> keys;
  gKeyboard.decoder.Expire(KeyClock(), keys);
  AcceptAll(keys);
}

constexpr double kHotKeyPollInterval = 0.005;
// Prints come far faster than the poll interval while output flows: the clock is read on every
// 32nd only, so a print costs no clock reading of its own.
constexpr unsigned kCallsPerClockReading = 32;

void PollDevicesSoon() {
  static double lastPoll = 0;
  static unsigned calls = 0;
  if (++calls % kCallsPerClockReading != 0) return;
  const double now = RealSeconds();
  if (now - lastPoll < kHotKeyPollInterval) return;
  lastPoll = now;
  PollDevicesNow();
}

std::string TakeQueued() {
  if (gKeyboard.queue.empty()) return {};
  std::string key = std::move(gKeyboard.queue.front());
  gKeyboard.queue.pop_front();
  return key;
}

}  // namespace

void SetKeyboardSource(KeyboardSource source) {
  gKeyboard.source = source;
  gKeyboard.endOfInput = false;
}

void ResetKeyboard(KeyboardSource source) {
  gKeyboard = Keyboard{};
  gKeyboard.source = source;
}

void KeyboardFeedTty(const char* bytes, std::size_t count) {
  std::vector<std::string> keys;
  const double now = KeyClock();
  for (std::size_t i = 0; i < count; ++i)
    gKeyboard.decoder.Feed(static_cast<std::uint8_t>(bytes[i]), now, keys);
  AcceptAll(keys);
  NoteActivity();
}

void KeyboardReachedEnd() {
  gKeyboard.endOfInput = true;
  NoteActivity();
}

void KeyboardAcceptKey(const std::string& pcKey) {
  if (pcKey.size() == 2 && pcKey[0] == '\0' &&
      gKeyboard.armed[static_cast<std::uint8_t>(pcKey[1])]) {
    ++gKeyboard.trapped[static_cast<std::uint8_t>(pcKey[1])];
  } else if (!pcKey.empty() && gKeyboard.queue.size() < kQueueLimit) {
    gKeyboard.queue.push_back(pcKey);
  }
  NoteActivity();
}

void KeyboardBeforeSleep() {
  if (double deadline = gKeyboard.decoder.Deadline(); deadline > 0) {
    WakeNoLaterThan(MonotonicSeconds() + (deadline - KeyClock()) * ClockRate());
  }
}

void KeyboardAfterWake() { SettleLoneEscape(); }

// Keys already queued stay readable after the tty is gone; only then does the keyboard
// count as ended for a line read.
bool KeyboardExhausted() { return gKeyboard.queue.empty() && !LocalKeyboardPresent(); }

bool TestKeyboardEmpty() {
  return gKeyboard.source == KeyboardSource::TestKeys && gKeyboard.queue.empty();
}

void KeyReadDeadline(double monotonicSeconds) { WakeNoLaterThan(monotonicSeconds); }

void IdleSeconds(double seconds) {
  const double end = MonotonicSeconds() + seconds;
  for (double left = seconds; left > 0; left = end - MonotonicSeconds()) MachineSleep(left);
}

}  // namespace hw

// The services driver/local_console.h declares, on the room's own state above.
using namespace hw;

std::string LocalKeyPoll() {
  if (gKeyboard.queue.empty()) {
    PollDevicesNow();
    SettleLoneEscape();
  }
  return TakeQueued();
}

std::string LocalKeyRead() {
  std::string key = LocalKeyPoll();
  if (!key.empty() || TakeActivity()) return key;
  MachineSleepUntilDeadline(kIdleWake);
  return TakeQueued();
}

void ArmHotKey(std::uint8_t scanCode, bool armed) { gKeyboard.armed[scanCode] = armed; }

// The door asks for its hot keys at every print, also in output that never waits; the
// tty is read at a bounded rate then, so a hot key lands within a few milliseconds.
bool TakeHotKey(std::uint8_t scanCode) {
  if (gKeyboard.trapped[scanCode] == 0) PollDevicesSoon();
  if (gKeyboard.trapped[scanCode] == 0) return false;
  --gKeyboard.trapped[scanCode];
  return true;
}

bool HotKeyPending(std::uint8_t scanCode) { return gKeyboard.trapped[scanCode] > 0; }

bool LocalKeyboardPresent() {
  switch (gKeyboard.source) {
    case KeyboardSource::TestKeys: return true;
    case KeyboardSource::Tty: return !gKeyboard.endOfInput;
    case KeyboardSource::None: return false;
  }
  return false;
}

void WakeAtClock(double clockSeconds) { KeyReadDeadline(MonotonicAtClock(clockSeconds)); }
