// A caller handed over by rlogin, as the driver sees it: the line speaks rlogin instead of
// telnet, the client's hand-over is waited for, and a refused caller is told why in plain text.
// Only driver/ includes this.
#pragma once

#include <string>

#include "driver/machine.h"

namespace hw {

// The hand-over's ends and fields are the session's (driver/machine.h), not the codec's.
// Sleeps in the machine loop (the door's clock, so TRIWAVES_CLOCK's rate shortens it) until the
// hand-over on COM port comNumber is over one way or another, at most `seconds`.
HandoverEnd AwaitHandover(int comNumber, double seconds, ::RloginHandover& handover);
// One line straight onto the wire, CR LF after it, before any port is opened for the caller.
void SayOnLine(int comNumber, const std::string& text);
// The caller's address as "192.0.2.7:50123" ("[2001:db8::7]:50123"), or "" when the line is no
// network socket.
std::string LinePeerName(int comNumber);

}  // namespace hw
