// The sysop's tty behind the console: its descriptors, raw mode, size and output.
// Internal to driver/hardware.
#pragma once

#include <string>

#include "driver/hardware/console/screen_render.h"

namespace hw {

// Takes the tty as the console: raw mode on its input (saved modes restored at detach),
// its keys into the keyboard. `ownFd`: the descriptor was opened for it and is closed at detach.
void AttachConsoleTty(int inputFd, int outputFd, bool ownFd);
// Restores the tty's modes and lets it go; the screen stays in memory only. What the
// tty has not taken after `drainSeconds` is dropped (one that takes nothing for a second
// is gone).
void DetachConsoleTty(double drainSeconds = 1.0);
// A sysop's tty plugged into a door that runs headless (its descriptor is the console's
// from now on). It is let go again by the detach key or its hang-up; `unplugged` runs then, with
// the tty restored and the door headless once more.
constexpr char kDetachKey = 0x1d;  // Ctrl-]: no key of the door's
void PlugInConsoleTty(int fd, void (*unplugged)());
// Lets a plugged-in tty go as its detach key does (its sysop tool has gone).
void UnplugConsoleTty();
bool ConsoleTtyAttached();
bool ConsoleTtyPluggedIn();  // the console is a tool's, plugged in late
// The console's tty has gone away (its window closed: the pty hung up).
bool ConsoleTtyHungUp();
// Lets a console tty that hung up go, remembers that it did, and offers the door's socket.
void ConsoleTtyGone();
// The console's tty went away by a hang-up at most `seconds` ago.
bool ConsoleTtyWentAwayWithin(double seconds);
// The console is the door's controlling terminal (the door was started from a shell in it).
bool ConsoleTtyIsControlling();
// Waits up to `seconds` for the console's tty to hang up; true when it did.
bool ConsoleTtyHangsUpWithin(double seconds);
int ConsoleTtyInputFd();  // -1 without a console
int ConsoleTtyOutputFd();

TtySize ConsoleTtySize();
void RefreshConsoleTtySize();  // the size asked again; a new one redraws everything
// After SIGWINCH: everything redrawn even at the old size, since a tty shrunk and grown
// back before the door looked has lost what it showed.
void ConsoleTtyResized();
void ResumeConsoleTty();  // after SIGCONT: raw mode again, everything redrawn
// A console device that is not the door's controlling tty sends no SIGWINCH: its size is
// asked again before every frame.
void WatchConsoleTtySize();

// Signal-safe: tty modes back and colours, cursor and autowrap reset (for a crash).
void RestoreConsoleTtySignalSafe();

}  // namespace hw
