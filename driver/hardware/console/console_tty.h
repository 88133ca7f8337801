// The sysop's terminal behind the console: its descriptors, raw mode, size and output.
// Internal to driver/hardware.
#pragma once

#include <string>

#include "driver/hardware/console/screen_render.h"

namespace hw {

// Takes the terminal as the console: raw mode on its input (saved modes restored at detach),
// its keys into the keyboard. `ownFd`: the descriptor was opened for it and is closed at detach.
void AttachConsoleTerminal(int inputFd, int outputFd, bool ownFd);
// Restores the terminal's modes and lets it go; the screen stays in memory only. What the
// terminal has not taken after `drainSeconds` is dropped (one that takes nothing for a second
// is gone).
void DetachConsoleTerminal(double drainSeconds = 1.0);
// A sysop's terminal plugged into a door that runs headless (its descriptor is the console's
// from now on). It is let go again by the detach key or its hang-up; `unplugged` runs then, with
// the terminal restored and the door headless once more.
constexpr char kDetachKey = 0x1d;  // Ctrl-]: no key of the door's
void PlugInConsoleTerminal(int fd, void (*unplugged)());
// Lets a plugged-in terminal go as its detach key does (its sysop tool has gone).
void UnplugConsoleTerminal();
bool ConsoleTerminalAttached();
// The console's terminal has gone away (its window closed: the pty hung up).
bool ConsoleTerminalHungUp();
int ConsoleTerminalInputFd();   // -1 without a console
int ConsoleTerminalOutputFd();

TerminalSize ConsoleTerminalSize();
void RefreshConsoleTerminalSize();  // the size asked again; a new one redraws everything
// After SIGWINCH: everything redrawn even at the old size, since a terminal shrunk and grown
// back before the door looked has lost what it showed.
void ConsoleTerminalResized();
void ResumeConsoleTerminal();       // after SIGCONT: raw mode again, everything redrawn
// A console device that is not the door's controlling terminal sends no SIGWINCH: its size is
// asked again before every frame.
void WatchConsoleTerminalSize();

// Signal-safe: terminal modes back and colours, cursor and autowrap reset (for a crash).
void RestoreConsoleTerminalSignalSafe();

}  // namespace hw
