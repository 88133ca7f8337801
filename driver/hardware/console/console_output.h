// The console tty's output side: a descriptor of its own that never blocks the door, so a
// stalled sysop tty (a frozen remote session) cannot hold up the caller's line.
// Internal to driver/hardware.
#pragma once

#include <string>

namespace hw {

// Opens a private non-blocking description of the tty behind `fd` (or uses `fd` itself
// when it is not a tty). Returns the descriptor used.
int OpenConsoleOutput(int fd);
// Sends what is still queued, waiting at most `seconds`, and closes.
void CloseConsoleOutput(double seconds);
void DrainConsoleOutput(double seconds);

// Writes now, or queues what the tty cannot take yet (sent as it drains). False when the
// tty is gone.
bool WriteToConsoleTty(const std::string& bytes);
bool ConsoleOutputBacklogged();

}  // namespace hw
