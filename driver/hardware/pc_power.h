// Power of the virtual PC: which terminal is the sysop's console when it starts, and the console
// beside a caller's line. Switching it off, termination requests and the standard descriptors
// are the services driver/machine.h declares. Only driver/ includes this.
#pragma once

#include <string>

#include "driver/machine.h"

namespace hw {

struct MachineSetup {
  bool localStart = false;  // command line empty or LOCAL: stdin/stdout is the sysop's console
  std::string title = "Cyclescope";  // names the door in the record a crash leaves in TRIWAVES.ERR
};

// Reads TRIWAVES_CONSOLE, TRIWAVES_LINE, TRIWAVES_TELNET, TRIWAVES_CHARSET, TRIWAVES_CLOCK,
// installs the signal handlers and attaches the console when it is already known.
// Returns why TRIWAVES_CONSOLE was refused (it names no terminal), or that another program (a
// shell) has that terminal's foreground; or nothing.
std::string PowerOn(const MachineSetup& setup);

// After the caller's line is connected: when that line is not stdin/stdout (TRIWAVES_LINE, else
// the drop file's hint, names another transport), a terminal on stdin/stdout is the sysop's
// console, unless one is attached already.
void AttachStdioConsoleBesideLine(const std::string& hint);

}  // namespace hw
