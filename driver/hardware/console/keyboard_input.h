// The keyboard's inputs inside the machine: where its keys come from, the bytes of the console
// tty, and its part in the machine's sleep. Internal to driver/hardware.
#pragma once

#include <cstddef>
#include <string>

namespace hw {

enum class KeyboardSource {
  TestKeys,  // the unit tests' keyboard: keys arrive only through hw::testing
  Tty,  // the console tty's input
  None,  // no sysop keyboard at all
};
void SetKeyboardSource(KeyboardSource source);
void ResetKeyboard(KeyboardSource source);  // empty queue, no traps, decoder at rest

void KeyboardFeedTty(const char* bytes, std::size_t count);  // from the console tty
void KeyboardReachedEnd();  // the tty went away
void KeyboardAcceptKey(const std::string& pcKey);  // trap or queue one key

// No key queued and none can come: the tty ended or there is no keyboard.
bool KeyboardExhausted();
// The tests' keyboard has run out of typed keys (a line read then ends as at end of file).
bool TestKeyboardEmpty();

// The machine loop's calls around a sleep: wake in time to settle a lone Esc, then settle it.
void KeyboardBeforeSleep();
void KeyboardAfterWake();

}  // namespace hw
