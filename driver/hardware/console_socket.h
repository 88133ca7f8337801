// The sysop's way into a running door: the door's own Unix socket, and the sysop's tools on the
// other end of it (the list of running doors, a terminal relayed to a headless door as its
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

// A caller's door opens its socket, named after `node` and the process, under
// $XDG_RUNTIME_DIR/triwaves when that is this user's, else in TRIWAVES.run beside the door's
// files, and enters it in the user's register. Sockets left by doors that were killed are
// removed. Returns why none was opened (or why the door is not in the register), or nothing.
// OfferConsoleSocketWhenHeadless tries again where the first try failed.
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
