// The sysop's side of the PC as the layers above the driver see it: local teletype output in a
// colour, the text window, the cursor, the keyboard with its hot-key traps, the local logon's
// line input, and pauses that sleep instead of spinning.
#pragma once

#include <cstdint>
#include <string>

void LocalSetColour(int foreground, int background);
void LocalPrint(const std::string& bytes);  // CR = new line; other bytes show as their glyphs
void LocalNewLine();
void LocalSetWindow(int topRow, int bottomRow);
void LocalClearWindow();
void LocalClearScreen();
void LocalLocate(int row, int column);
void LocalEraseBack();  // back one cell, over a wrap to the row above, and blank it
int LocalCursorRow();
int LocalCursorColumn();
void LocalShowCursor(bool visible);

std::string LocalKeyPoll();  // never waits
std::string LocalKeyRead();  // sleeps when nothing has happened since the last empty read
void ArmHotKey(std::uint8_t scanCode, bool armed);
bool TakeHotKey(std::uint8_t scanCode);
bool HotKeyPending(std::uint8_t scanCode);  // a press waits to be taken; takes nothing, never waits
bool LocalKeyboardPresent();
bool LocalReadLine(std::string& line);  // false: no keyboard or end of file
// The same with a prompt's limits: it also ends at the door's clock time `until`, or when the
// sysop presses F10 or Ctrl-C.
enum class LocalLineEnd { Entered, NoKeyboard, StopKey, TimedOut };
LocalLineEnd LocalReadLineUntil(std::string& line, double until);
void PauseSeconds(double seconds);      // sleeps, serving the line and the keyboard
// The next sleep of a key read ends no later than this time of the door's clock (ClockSeconds):
// a key read without one sleeps until something happens, a minute at most.
void WakeAtClock(double clockSeconds);

constexpr std::uint8_t kScanF7 = 0x41;
constexpr std::uint8_t kScanF10 = 0x44;
