// The sysop's side of the PC for the layers above the driver: the console's teletype output in a
// colour (a cursor, a text window that wraps at column 80 and scrolls), the keyboard as PC key
// strings with the two sysop hot keys trappable, the local logon's line input, and pauses that
// sleep instead of spinning. The virtual PC's console room implements these itself
// (driver/hardware/console/), the times of the door's clock turned into its own deadlines by the
// PC's clock (hw::MonotonicAtClock); the pause, which watches the carrier, is the driver's
// (local_console.cpp).
#pragma once

#include <cstdint>
#include <string>

// --- teletype output into the cells of the displayed page -----------------------------------
void LocalSetColour(int foreground, int background);  // PC indices 0..15; bg > 7 = bright bg
// Prints bytes at the cursor in the current colour. CR moves to column 1 of the next line; every
// other byte (LF, BS, BEL and NUL included) shows as its code page 437 glyph. Wraps after column
// 80 and scrolls the window when the cursor passes its bottom row.
void LocalPrint(const std::string& bytes);
void LocalNewLine();
void LocalSetWindow(int topRow, int bottomRow);  // 1-based rows, default 1..25
void LocalClearWindow();  // blank the window, cursor to its top left
void LocalClearScreen();  // blank all 25 rows, cursor to 1,1
void LocalLocate(int row, int column);  // 1-based; clamped to the screen
// The destructive backspace: back one cell (over a wrap to the row above, inside the window; a
// full row's pending wrap is undone first) and blank it. Nothing at the window's top left.
void LocalEraseBack();
int LocalCursorRow();
int LocalCursorColumn();
void LocalShowCursor(bool visible);

// --- keyboard ------------------------------------------------------------------------------
// One pending key string without waiting: "" when none, one byte for an ordinary key, or a NUL
// and the scan code for a function or cursor key. Never sleeps.
std::string LocalKeyPoll();
// Like LocalKeyPoll, but when nothing at all has happened since the previous empty read (no
// key, no interrupt, no line event) it first sleeps in poll(2) until something does or until the
// next time check is due. Waiting loops use this one, so a door at a prompt costs no CPU.
std::string LocalKeyRead();
// Armed keys (kScanF7, kScanF10) are taken out of the key stream as they arrive.
void ArmHotKey(std::uint8_t scanCode, bool armed);
// True once for every trapped press of that key not yet taken.
bool TakeHotKey(std::uint8_t scanCode);
// True while a trapped press of that key waits to be taken; takes nothing, never waits.
bool HotKeyPending(std::uint8_t scanCode);
// True when a sysop keyboard exists (a console tty is attached and not at end of file).
bool LocalKeyboardPresent();
// Plain line input of the local logon: local echo, backspace editing, ended by Enter. Returns
// false when there is no keyboard or it reached end of file.
bool LocalReadLine(std::string& line);
// The same with a prompt's limits: it also ends at the door's clock time `until` (ClockSeconds),
// or when the sysop presses F10 or Ctrl-C (the tty is raw: Ctrl-C is a key).
enum class LocalLineEnd { Entered, NoKeyboard, StopKey, TimedOut };
LocalLineEnd LocalReadLineUntil(std::string& line, double until);

// --- pauses -------------------------------------------------------------------------------
// Sleeps, serving the line and the keyboard; ends early when the carrier goes (the driver's).
void PauseSeconds(double seconds);
// The next sleep of a key read ends no later than this time of the door's clock (ClockSeconds):
// a key read without one sleeps until something happens, a minute at most.
void WakeAtClock(double clockSeconds);

constexpr std::uint8_t kScanF7 = 0x41;
constexpr std::uint8_t kScanF10 = 0x44;
