// The sysop's socket's lifetime as the rest of the virtual PC sees it: offered again when the
// console's tty goes, closed at power-off, removed at a crash. The service itself (the socket offered once the
// caller is known, --list and --attach) is declared in driver/sysop_socket.h. Only driver/
// includes this.
#pragma once

#include <string>

namespace hw {

// Opens the socket where OfferSysopSocket's first try failed, or after the console's tty went;
// returns why none was opened, or nothing.
std::string OfferSysopSocketWhenHeadless();
// The attached tool is told that the door ended; the socket is removed.
void CloseSysopSocket();
void RemoveSysopSocketSignalSafe();  // for a crash

}  // namespace hw
