// The console services of the virtual PC: the teletype output that the door's local prints use
// (a cursor, a colour, a text window that wraps at column 80 and scrolls), the keyboard as PC key
// strings with the two sysop hot keys trappable, and the plain line input of the local logon.
// Only driver/ includes this.
#pragma once

#include <cstdint>
#include <string>

namespace hw {

// --- teletype output into the cells of the displayed page -----------------------------------
void ConsoleSetColour(int foreground, int background);  // PC indices 0..15; bg > 7 = bright bg
// Prints bytes at the cursor in the current colour. CR moves to column 1 of the next line; every
// other byte (LF, BS, BEL and NUL included) shows as its code page 437 glyph. Wraps after column
// 80 and scrolls the window when the cursor passes its bottom row.
void ConsoleWrite(const std::string& bytes);
void ConsoleNewLine();
void ConsoleSetWindow(int topRow, int bottomRow);  // 1-based rows, default 1..25
void ConsoleClearWindow();                         // blank the window, cursor to its top left
void ConsoleClearScreen();                         // blank all 25 rows, cursor to 1,1
void ConsoleLocate(int row, int column);           // 1-based; clamped to the screen
// The destructive backspace: back one cell (over a wrap to the row above, inside the window; a
// full row's pending wrap is undone first) and blank it. Nothing at the window's top left.
void ConsoleEraseBack();
int ConsoleRow();
int ConsoleColumn();
void ConsoleShowCursor(bool visible);

// --- keyboard ------------------------------------------------------------------------------
// One pending key string without waiting: "" when none, one byte for an ordinary key, or a NUL
// and the scan code for a function or cursor key. Never sleeps.
std::string KeyboardPoll();
// Like KeyboardPoll, but when nothing at all has happened since the previous empty read (no
// key, no interrupt, no line event) it first sleeps in poll(2) until something does or until the
// next time check is due. Waiting loops use this one, so a door at a prompt costs no CPU.
std::string KeyboardRead();
// Armed keys (scan code 0x41 = F7, 0x44 = F10) are taken out of the key stream as they arrive.
void KeyboardTrap(std::uint8_t scanCode, bool armed);
// True once for every trapped press of that key not yet taken.
bool TakeTrappedKey(std::uint8_t scanCode);
// True while a trapped press of that key waits to be taken; takes nothing and reads no device.
bool TrappedKeyPending(std::uint8_t scanCode);
// True when a sysop keyboard exists (a console tty is attached and not at end of file).
bool KeyboardPresent();
// Plain line input of the local logon: local echo, backspace editing, ended by Enter. Returns
// false when there is no keyboard or it reached end of file.
bool ConsoleReadLine(std::string& line);
// The same with the limits of a prompt: it also ends at the monotonic deadline, or when the
// sysop presses F10 or Ctrl-C (the tty is raw: Ctrl-C is a key). A deadline of 0 is none,
// and then those keys are ignored as by ConsoleReadLine.
enum class LineReadEnd { Entered, NoKeyboard, StopKey, Deadline };
LineReadEnd ConsoleReadLineUntil(std::string& line, double deadline);

// Sleeps for the given seconds in poll(2), still serving the line and the keyboard (interrupts
// are delivered; keys queue up).
void IdleSeconds(double seconds);
// The next sleep of the machine (a key read's) ends no later than this monotonic time.
void KeyReadDeadline(double monotonicSeconds);

// Draws what changed on the console tty now (the machine also does this before it sleeps
// and at a bounded rate while output flows).
void ConsoleRender();

}  // namespace hw
