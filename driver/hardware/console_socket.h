// The sysop's way into a door that runs headless: the door's own Unix socket, and the sysop's
// tools on the other end of it (the list of running doors, a tty plugged in as the
// console). Only driver/ includes this.
#pragma once

#include <string>

namespace hw {

// What the list tells of the caller, read from the session whenever a tool asks.
struct DoorFacts {
  std::string callerName;
  long minutesLeft = 0;
  std::string board;  // the board an rlogin caller comes from, or ""
};
using DoorFactsReader = DoorFacts (*)();

// A door without a console opens its socket, named after `node` and the process, under
// $XDG_RUNTIME_DIR/triwaves when that is set, else in TRIWAVES.run beside the door's files.
// Sockets left by doors that were killed are removed. Returns why none was opened, or nothing.
// A door whose console goes away later opens it then (OfferConsoleSocketWhenHeadless).
std::string OpenConsoleSocket(const std::string& node, DoorFactsReader facts);
std::string OfferConsoleSocketWhenHeadless();
// The attached tool is told that the door ended; the socket is removed.
void CloseConsoleSocket();
void RemoveConsoleSocketSignalSafe();  // for a crash

// The sysop's tools; each returns the process's exit status.
int ListRunningDoors();
// `which`: a node number or a process id; empty for the only door running.
int AttachTtyToDoor(const std::string& which);

}  // namespace hw
